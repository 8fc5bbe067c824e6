#pragma once
// The characters of a place file. Players edit these files in whatever editor
// they have: today's save UTF-8, with or without a byte-order mark, or UTF-16
// (Notepad's "Unicode"); older ones, and the files made for the game, wrote
// Windows-1252. A file is decoded whole, once, when it is read; the reading
// rules then apply to its characters as they once did to its bytes.
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// A file that starts with a byte-order mark is decoded as the mark says
// (EF BB BF UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian), and
// the mark is not part of the text. Without one, a file that is valid UTF-8
// is UTF-8 and any other is Windows-1252; the five codes that Windows-1252
// leaves undefined stand for the control characters of the same number.
// Bytes that break the encoding a mark promises become U+FFFD each time a
// well-formed sequence cannot go on, so they never swallow a line end or any
// other character that follows them.
std::u32string DecodePlaceFile(std::string_view bytes);

// Adds `c` to `out` as UTF-8; anything that is not a Unicode scalar value
// is added as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
