#include "places/PlaceReader.h"

#include "fileaccess/FileAccess.h"
#include "places/LoadError.h"
#include "places/TextDecoding.h"

#include <cerrno>

namespace {
constexpr int kLF = 10;
constexpr int kCR = 13;
constexpr int kCtrlZ = 26;
constexpr std::size_t kTokenMax = 32;

bool IsBlank(int c) { return c >= 0 && c <= 32; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string IoErrorMessage(int err) { return "I/O error " + std::to_string(err); }

std::string WithFullStop(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string OpenErrorMessage(int err, const std::string& path)
{
    switch (err) {
    case ENOENT:
        // Only a missing file is "not found"; a missing folder on the way is a bad name.
        return ParentFolderExists(path) ? kFileNotFound : kInvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
        return kInvalidFilename;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
        return kFileAccessDenied;
    default:
        return IoErrorMessage(err);
    }
}

bool ParsePlaceNumber(const std::string& token, int32_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < token.size() && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == token.size())
        return false;

    if (hex) {
        // Up to eight significant hex digits form a 32-bit two's-complement pattern.
        uint32_t pattern = 0;
        int significant = 0;
        for (; i < token.size(); ++i) {
            const int d = HexDigit(token[i]);
            if (d < 0)
                return false;
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return false;
            pattern = (pattern << 4) | static_cast<uint32_t>(d);
        }
        if (negative)
            pattern = 0u - pattern;
        value = static_cast<int32_t>(pattern);
        return true;
    }

    int64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t{2147483648})
            return false;
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A place file is a few kilobytes, read whole and decoded when it is opened:
// a failure to read it is then the opening's, before any record is stored.
PlaceReader::PlaceReader(const std::string& path)
{
    try {
        InputFile file(path);
        text_ = DecodePlaceFile(file.ReadRest());
        file.Close();
    } catch (const FileAccessError& e) {
        // Nothing but a file or a folder is there to be read.
        if (e.NotAFile())
            throw LoadError(kFileAccessDenied);
        throw LoadError(OpenErrorMessage(e.Code(), path));
    }
}

int PlaceReader::Peek() { return pos_ < text_.size() ? static_cast<int>(text_[pos_]) : kEnd; }

bool PlaceReader::AtEnd()
{
    const int c = Peek();
    return c == kEnd || c == kCtrlZ;
}

bool PlaceReader::OnlyBlanksLeft()
{
    for (std::size_t i = pos_; i < text_.size(); ++i) {
        const int c = static_cast<int>(text_[i]);
        if (c == kCtrlZ)
            return true;
        if (!IsBlank(c))
            return false;
    }
    return true;
}

std::string PlaceReader::ReadUpToLineEnd(std::size_t limit)
{
    std::string text;
    std::size_t kept = 0;
    for (;;) {
        const int c = Peek();
        if (c == kEnd)
            break;
        Advance();
        if (c == kLF)
            break;
        if (c == kCR) {
            if (Peek() == kLF) {
                Advance();
                break;
            }
            continue;  // a lone CR is not a line end and is not kept
        }
        if (kept < limit) {
            AppendUtf8(text, static_cast<char32_t>(c));
            ++kept;
        }
    }
    return text;
}

std::string PlaceReader::ReadText(std::size_t limit) { return ReadUpToLineEnd(limit); }

void PlaceReader::SkipLine() { ReadUpToLineEnd(0); }

int32_t PlaceReader::ReadNumber()
{
    while (IsBlank(Peek()))
        Advance();
    if (Peek() == kEnd)
        return 0;
    // A character outside ASCII goes into the token as UTF-8, whose bytes
    // are neither digits nor signs: the number is then invalid.
    std::string token;
    for (std::size_t taken = 0; taken < kTokenMax && Peek() != kEnd && !IsBlank(Peek()); ++taken) {
        AppendUtf8(token, static_cast<char32_t>(Peek()));
        Advance();
    }
    int32_t value = 0;
    if (!ParsePlaceNumber(token, value))
        throw LoadError(kInvalidNumericInput);
    SkipLine();
    return value;
}
