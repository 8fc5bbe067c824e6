#pragma once
// Reads the hand-edited place files the way they have always been read:
// line by line, with forgiving number parsing, and Ctrl-Z as an end marker.
// The rules apply to the file's characters, decoded when it is opened
// (TextDecoding.h); texts come out as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PlaceReader {
public:
    // Reads the whole file and closes it. Throws LoadError with the message
    // for why it cannot be opened or read.
    explicit PlaceReader(const std::string& path);

    // True at the physical end of the file or in front of a Ctrl-Z.
    bool AtEnd();
    // True when nothing but white space (codes 0 to 32) is left before the end,
    // so a stray blank line at the bottom of a file is not taken for a place.
    // Nothing is consumed.
    bool OnlyBlanksLeft();

    // The rest of the current line, at most `limit` characters of it (never
    // part of one); the line is then left whole. A CR that does not end a
    // line is dropped.
    std::string ReadText(std::size_t limit);
    void SkipLine();
    // A whole number from the next non-blank characters; the rest of its
    // line is ignored. Returns 0 at the end of the file.
    int32_t ReadNumber();

private:
    static constexpr int kEnd = -1;
    int Peek();
    void Advance() { ++pos_; }
    std::string ReadUpToLineEnd(std::size_t limit);

    std::u32string text_;
    std::size_t pos_ = 0;
};

// Parses one whitespace-free token as the place files write numbers: decimal
// with an optional sign, or hexadecimal after "$", "x" or "0x". Returns false
// for anything else, including values outside 32 bits.
bool ParsePlaceNumber(const std::string& token, int32_t& value);
