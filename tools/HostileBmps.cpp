/*
 * Produces a list of small bitmap files, a few intact and the rest damaged in one chosen way, each
 * paired with the result a reader is expected to give, and writes them to a folder with a
 * tab-separated manifest. HostileBmps builds a handful of base pictures, then either patches or
 * cuts their bytes, or builds a fresh Layout when the table and rows have to follow the change.
 * Every case goes through one CaseList, which refuses a repeated file name. WriteHostileBmps takes
 * the finished list and stops at the first file it cannot write.
 */
#include "tools/HostileBmps.h"

#include "tools/BmpBytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// Takes int so that values such as 0x89 or 255 can be listed without a cast; each is stored as one
// byte, so they must stay within 0 to 255.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Four 8-pixel rows: four of colour 1, four of colour 0, end of line.
std::string Rle8Rows() { return Bytes({4, 1, 4, 0, 0, 0, 4, 1, 4, 0, 0, 0, 4, 1, 4, 0, 0, 0, 4, 1, 4, 0, 0, 0, 0, 1}); }
// The same shape in 4 bits a pixel: a run's colour byte holds two pixels that alternate, so 8,
// 0x01 draws 0 1 0 1 0 1 0 1. The pair 0, 0 ends a row and 0, 1 ends the picture, 18 bytes in all.
std::string Rle4Rows() { return Bytes({8, 0x01, 0, 0, 8, 0x10, 0, 0, 8, 0x01, 0, 0, 8, 0x10, 0, 0, 0, 1}); }

// Wraps a stream in headers that fit it: 8 x 4 pixels and two colours. Build appends the stream as
// it stands, without checking it, so it may be broken in any way.
Layout Rle8(std::string stream)
{
    return {.width = 8, .height = 4, .compression = kRle8, .colorsUsed = 2, .pixels = std::move(stream)};
}

Layout Rle4(std::string stream)
{
    return {.width = 8, .height = 4, .bits = 4, .compression = kRle4, .colorsUsed = 2, .pixels = std::move(stream)};
}

// Gathers the cases in the order they are added. Names must be unique because WriteHostileBmps
// truncates as it opens: a second case of the same name would replace the first on disk while the
// manifest listed both.
class CaseList {
public:
    void Add(std::string file, std::string what, std::string bytes, std::string expected)
    {
        // The set keeps its own copy of the name, so file can still be moved from below. The check
        // comes first, and a repeated name adds nothing.
        if (!names_.insert(file).second)
            throw std::logic_error("two hostile pictures named " + file);
        cases_.push_back({std::move(file), std::move(what), std::move(bytes), std::move(expected)});
    }
    // Hands the cases over by moving them out, so it is called once, after the last Add.
    std::vector<HostileBmp> Take() { return std::move(cases_); }

private:
    std::set<std::string> names_;
    std::vector<HostileBmp> cases_;
};

// Pads with zeros on the left so that names sort by length of the cut: Number(7, 3) is "007". A
// number already wider than that is kept whole, and max stops the difference from going negative
// and turning into a huge count.
std::string Number(std::size_t n, int width)
{
    std::string s = std::to_string(n);
    return std::string(std::size_t(std::max<int>(0, width - int(s.size()))), '0') + s;
}

// Every length from nothing to one byte short: each must be refused as
// cut short, except the empty file, which is an empty picture.
void AddEveryCut(CaseList& list, const std::string& stem, const std::string& picture, std::size_t infoEnd,
                 std::size_t tableEnd)
{
    // The bound leaves out the full length, which would be the intact picture: 82 bytes give the
    // cuts 0 to 81.
    for (std::size_t n = 0; n < picture.size(); ++n) {
        // Names the part in which the file ends. A cut exactly on a border belongs to the part
        // that follows: with infoEnd 54, 54 bytes hold both headers whole and count as "colour
        // table".
        const char* where = n < 14         ? "file header"
                            : n < infoEnd  ? "info header"
                            : n < tableEnd ? "colour table"
                                           : "pixel rows";
        list.Add("cut-" + stem + "-" + Number(n, 3) + ".bmp",
                 stem + " picture cut after " + std::to_string(n) + " bytes (" + (n == 0 ? "empty" : where) + ")",
                 Cut(picture, n), n == 0 ? kBmpNoBox : kBmpReadError);
    }
}

}  // namespace

// long long, because a height of INT32_MIN is reported as 2147483648 rows, one more than a 32-bit
// int can hold.
std::string BmpTooLarge(long long width, long long height)
{
    return "Bitmap image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large.";
}

// Two ways of making damage are used on purpose side by side. With16 and With32 change one field
// and leave every other byte alone, so table and rows no longer match it. Build derives the table,
// pixel offset and rows from the Layout, so the file stays consistent apart from the field that
// was set. Choosing the wrong one can make a case fail for another reason than its description
// gives.
std::vector<HostileBmp> HostileBmps()
{
    CaseList list;
    const char* const notValid = kBmpNotValid;
    const char* const readError = kBmpReadError;
    const char* const none = kBmpNoBox;

    const Layout win8{};  // 4 x 3, 8 bits, 4 colours: 14 + 40 + 16 + 12 bytes
    const std::string win8Bytes = Build(win8);
    const Layout core1{.headerSize = 12, .width = 8, .height = 2, .bits = 1, .colorsUsed = 0};
    const std::string core1Bytes = Build(core1);  // 14 + 12 + 6 + 8 bytes
    // colorsUsed is set to 0 here because the default of 4 suits only the 8-bit picture. A row is
    // 15 bytes padded to 16, so the file is 54 + 48 = 102 bytes and has no table.
    const Layout rgb24{.width = 5, .bits = 24, .colorsUsed = 0};
    const std::string rgb24Bytes = Build(rgb24);
    // The three colour masks take 12 bytes between header and rows: 54 + 12 + 3 rows of 20 bytes =
    // 126.
    const Layout fields32{.width = 5, .bits = 32, .compression = kBitFields, .colorsUsed = 0};
    const std::string fields32Bytes = Build(fields32);
    // A 124-byte header holds the masks itself, so the rows start at 14 + 124 = 138 and the file
    // is 186 bytes long.
    const Layout v5{.headerSize = 124, .width = 5, .bits = 24, .colorsUsed = 0};
    const std::string v5Bytes = Build(v5);

    // ---- the undamaged pictures the damage below starts from: they load
    const struct {
        const char* file;
        const char* what;
        Layout layout;
    } intact[] = {
        {"intact-win-8bit.bmp", "8-bit 4x3, four colours", win8},
        {"intact-core-1bit.bmp", "OS/2 1.x header, 1-bit 8x2", core1},
        {"intact-win-24bit.bmp", "24-bit 5x3", rgb24},
        {"intact-win-32bit-fields.bmp", "32-bit bit fields 5x3", fields32},
        {"intact-os2v2-8bit.bmp", "OS/2 2.x 64-byte header, 8-bit", {.headerSize = 64}},
        {"intact-v4-24bit.bmp",
         "Windows 4 header, 24-bit",
         {.headerSize = 108, .width = 5, .bits = 24, .colorsUsed = 0}},
        {"intact-v5-24bit.bmp", "Windows 5 header, 24-bit", v5},
        {"intact-rle8.bmp", "RLE8 8x4", Rle8(Rle8Rows())},
        {"intact-rle4.bmp", "RLE4 8x4", Rle4(Rle4Rows())},
    };
    // If one of these does not load, the damaged cases made from the same layouts prove little,
    // since they might be refused for a fault of the base picture.
    for (const auto& c : intact)
        list.Add(c.file, std::string("undamaged: ") + c.what, Build(c.layout), none);

    // ---- cut short at every offset
    AddEveryCut(list, "win-8bit", win8Bytes, 14 + 40, 14 + 40 + 16);
    // The colour table of this header has three bytes an entry, so two colours take 6 bytes and
    // the rows start at 32.
    AddEveryCut(list, "core-1bit", core1Bytes, 14 + 12, 14 + 12 + 6);
    // All four cuts fall inside the 124-byte header. After 14 + 64 or 14 + 108 bytes a shorter
    // known header would be complete, but the size field still says 124, so the file counts as cut
    // short; 14 + 123 lacks just the last byte.
    for (const std::size_t n :
         {std::size_t(14 + 20), std::size_t(14 + 64), std::size_t(14 + 108), std::size_t(14 + 123)})
        list.Add("cut-v5-24bit-" + Number(n, 3) + ".bmp", "Windows 5 header cut after " + std::to_string(n) + " bytes",
                 Cut(v5Bytes, n), readError);
    list.Add("cut-os2v2-in-header.bmp", "OS/2 2.x 64-byte header cut after 60 of its bytes",
             Cut(Build({.headerSize = 64}), 14 + 60), readError);
    // Six of the twelve mask bytes remain, one mask and a half.
    list.Add("cut-fields-in-masks.bmp", "bit fields, file ends inside the colour masks",
             Cut(fields32Bytes, 14 + 40 + 6), readError);

    // ---- not a bitmap at all
    std::string zeros(win8Bytes.size(), '\0');
    // With16 stores the low byte first, so the first letter goes in the low half and the second is
    // shifted up by 8.
    list.Add("magic-BX.bmp", "second signature byte X", With16(win8Bytes, 0, 'B' | 'X' << 8), notValid);
    list.Add("magic-MB.bmp", "signature bytes swapped", With16(win8Bytes, 0, 'M' | 'B' << 8), notValid);
    list.Add("magic-bm.bmp", "signature in lower case", With16(win8Bytes, 0, 'b' | 'm' << 8), notValid);
    list.Add("magic-zeros.bmp", "82 zero bytes", zeros, notValid);
    // The zeros make the file longer than both headers, so it has to be refused for its signature
    // and not for its length.
    list.Add("magic-png.bmp", "a PNG signature", Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) + zeros,
             notValid);
    list.Add("magic-text.bmp", "a text file", "Kormund map of the Ardennes\r\n", notValid);
    // A single wrong byte is enough for "not valid", whereas the one-byte cut above, which leaves
    // just B, counts as a read error. The reader therefore has to judge the byte it has before it
    // complains about the length.
    list.Add("magic-x.bmp", "one byte, not B", "x", notValid);
    list.Add("magic-M.bmp", "one byte, M", "M", notValid);

    // ---- info header sizes no reader knows, and known ones the file lacks
    for (const uint32_t size : {0u, 1u, 11u, 13u, 16u, 39u, 41u, 52u, 56u, 100u, 0x10000028u, 0xffffffffu})
        list.Add("header-size-" + std::to_string(size) + ".bmp", "info header size " + std::to_string(size),
                 With32(win8Bytes, kHeaderSizeAt, size), notValid);
    // These sizes are known, so the fault is the length and not the header. With 64 the header
    // would end at byte 78 of 82, leaving 4 bytes where the four colours need 16; with 108 and 124
    // the header itself runs past the end.
    for (const uint32_t size : {64u, 108u, 124u})
        list.Add("header-size-" + std::to_string(size) + "-missing.bmp",
                 "info header size " + std::to_string(size) + " on a file written with 40",
                 With32(win8Bytes, kHeaderSizeAt, size), readError);

    // ---- widths and heights
    const struct {
        const char* file;
        const char* what;
        int32_t width;
        int32_t height;
        // A string and not a pointer, because BmpTooLarge returns a temporary whose text has to
        // outlive the table's initialiser.
        std::string expected;
    } sizes[] = {
        {"width-0.bmp", "width 0", 0, 3, notValid},
        {"width-minus-1.bmp", "width -1", -1, 3, notValid},
        {"width-int-min.bmp", "width -2147483648", INT32_MIN, 3, notValid},
        {"height-0.bmp", "height 0", 4, 0, notValid},
        {"width-int-max.bmp", "width 2147483647", INT32_MAX, 3, BmpTooLarge(2147483647, 3)},
        {"height-int-max.bmp", "height 2147483647", 4, INT32_MAX, BmpTooLarge(4, 2147483647)},
        {"height-int-min.bmp", "height -2147483648, top row first", 4, INT32_MIN, BmpTooLarge(4, 2147483648)},
        {"size-65536-squared.bmp", "65536 x 65536: the area wraps to 0 in 32 bits", 65536, 65536,
         BmpTooLarge(65536, 65536)},
        {"size-4097x4096.bmp", "one column past the limit", 4097, 4096, BmpTooLarge(4097, 4096)},
        {"size-4096x4097.bmp", "one row past the limit", 4096, 4097, BmpTooLarge(4096, 4097)},
        {"size-1x16777217.bmp", "one pixel wide, one row past the limit", 1, 16777217, BmpTooLarge(1, 16777217)},
        {"size-16777216x1-rows-missing.bmp", "exactly the limit, rows missing", 16777216, 1, readError},
        {"size-4096x4096-rows-missing.bmp", "exactly the limit, rows missing", 4096, 4096, readError},
        {"size-4-by-minus-4097-rows-missing.bmp", "top row first, rows missing", 4, -4097, readError},
    };
    // Only the two fields change; the file keeps its 12 bytes of rows, so even a huge size costs
    // nothing on disk. The limit is on the area, 4096 x 4096 = 16777216 pixels, not on either
    // side. Sizes beyond it must be reported as too large although their rows are absent too, so
    // the size has to be judged before the rows are read.
    for (const auto& s : sizes)
        list.Add(s.file, s.what, With32(With32(win8Bytes, kWidthAt, uint32_t(s.width)), kHeightAt, uint32_t(s.height)),
                 s.expected);
    // This header stores 16-bit sizes, so the sign sits in bit 15: 0xfff8 reads as -8 and 0x8000
    // as -32768. A negative width is refused, while a negative height means the top row comes
    // first. The last case is within the limit, 8 x 32768 = 262144 pixels, but needs 131072 bytes
    // of rows and has 8.
    const struct {
        const char* file;
        const char* what;
        uint32_t width;
        uint32_t height;
        std::string expected;
    } coreSizes[] = {
        {"core-width-0.bmp", "OS/2 1.x, width 0", 0, 2, notValid},
        {"core-width-minus-8.bmp", "OS/2 1.x, width -8", 0xfff8, 2, notValid},
        {"core-width-32768.bmp", "OS/2 1.x, width 32768, which reads as negative", 0x8000, 2, notValid},
        {"core-height-0.bmp", "OS/2 1.x, height 0", 8, 0, notValid},
        {"core-32767-squared.bmp", "OS/2 1.x, 32767 x 32767", 0x7fff, 0x7fff, BmpTooLarge(32767, 32767)},
        {"core-height-minus-32768.bmp", "OS/2 1.x, 32768 rows top row first, rows missing", 8, 0x8000, readError},
    };
    for (const auto& s : coreSizes)
        list.Add(s.file, s.what, With16(With16(core1Bytes, kCoreWidthAt, s.width), kCoreHeightAt, s.height),
                 s.expected);

    // ---- planes and bit counts
    for (const uint32_t planes : {0u, 2u, 0xffffu})
        list.Add("planes-" + std::to_string(planes) + ".bmp", std::to_string(planes) + " planes",
                 With16(win8Bytes, kPlanesAt, planes), notValid);
    list.Add("core-planes-0.bmp", "OS/2 1.x, 0 planes", With16(core1Bytes, kCorePlanesAt, 0), notValid);
    // 1, 4, 8, 16, 24 and 32 are left out, as other cases use them in pictures that are not
    // refused for their bit count.
    for (const uint32_t bits : {0u, 2u, 3u, 5u, 7u, 12u, 15u, 31u, 33u, 48u, 64u, 0xffffu})
        list.Add("bits-" + std::to_string(bits) + ".bmp", std::to_string(bits) + " bits a pixel",
                 With16(win8Bytes, kBitsAt, bits), notValid);
    for (const uint32_t bits : {0u, 2u, 3u})
        list.Add("core-bits-" + std::to_string(bits) + ".bmp", "OS/2 1.x, " + std::to_string(bits) + " bits a pixel",
                 With16(core1Bytes, kCoreBitsAt, bits), notValid);

    // ---- compressions that do not exist, or do not fit the bit count
    for (const uint32_t compression : {4u, 5u, 6u, 11u, 0x80000000u, 0xffffffffu})
        list.Add("compression-" + std::to_string(compression) + ".bmp", "compression " + std::to_string(compression),
                 With32(win8Bytes, kCompressionAt, compression), notValid);
    const struct {
        const char* file;
        uint32_t bits;
        uint32_t compression;
    } mismatches[] = {
        {"mismatch-rle8-on-1bit.bmp", 1, kRle8},        {"mismatch-rle8-on-4bit.bmp", 4, kRle8},
        {"mismatch-rle8-on-24bit.bmp", 24, kRle8},      {"mismatch-rle4-on-8bit.bmp", 8, kRle4},
        {"mismatch-rle4-on-24bit.bmp", 24, kRle4},      {"mismatch-fields-on-1bit.bmp", 1, kBitFields},
        {"mismatch-fields-on-8bit.bmp", 8, kBitFields}, {"mismatch-fields-on-24bit.bmp", 24, kBitFields},
    };
    // Built and not patched, so that table, masks and rows suit the bit count and the pairing with
    // the compression is the one thing wrong.
    for (const auto& m : mismatches)
        list.Add(m.file,
                 "compression " + std::to_string(m.compression) + " on " + std::to_string(m.bits) + " bits a pixel",
                 Build({.bits = m.bits, .compression = m.compression, .colorsUsed = m.bits <= 8 ? 2u : 0u}), notValid);

    // ---- colour tables
    for (const uint32_t colors : {257u, 65536u, 0x7fffffffu, 0xffffffffu})
        list.Add("colors-" + std::to_string(colors) + ".bmp", std::to_string(colors) + " colours claimed",
                 With32(win8Bytes, kColorsUsedAt, colors), notValid);
    // 256 is the largest count accepted, so this is a matter of length: the table would need 1024
    // bytes. One colour more, in the loop above, is refused outright.
    list.Add("colors-256-of-4-present.bmp", "256 colours claimed, 4 in the file", With32(win8Bytes, kColorsUsedAt, 256),
             readError);
    // tableEntries sets what is written apart from what the header claims; without it Build would
    // write all 256 entries.
    list.Add("colors-implied-256-of-4-present.bmp", "no count, so 256 colours, 4 in the file",
             Build({.colorsUsed = 0, .tableEntries = 4}), readError);
    // The ceiling of 256 holds whatever the bit count: 200 is more than one bit can address, yet
    // the case fails only because 800 bytes of table are not there.
    list.Add("colors-200-on-1bit.bmp", "1-bit picture claiming 200 colours, 2 in the file",
             Build({.bits = 1, .colorsUsed = 200, .tableEntries = 2}), readError);
    list.Add("core-colors-256-of-2-present.bmp", "OS/2 1.x 8-bit, 256 colours implied, 2 in the file",
             Build({.headerSize = 12, .bits = 8, .colorsUsed = 0, .tableEntries = 2}), readError);
    // An index beyond the table is not an error, and the picture still loads. Four pixels a row
    // take 4 bytes after padding at 8, 4 and 1 bits alike, so 12 bytes fill the three rows in each
    // of these cases.
    list.Add("index-past-table-8bit.bmp", "8-bit, two colours, every pixel index 255",
             Build({.colorsUsed = 2, .pixels = std::string(12, '\xff')}), none);
    list.Add("index-past-table-4bit.bmp", "4-bit, one colour, every pixel index 15",
             Build({.bits = 4, .colorsUsed = 1, .pixels = std::string(12, '\xff')}), none);
    list.Add("index-past-table-1bit.bmp", "1-bit, one colour, every pixel index 1",
             Build({.bits = 1, .colorsUsed = 1, .pixels = std::string(12, '\xff')}), none);
    list.Add("index-past-table-rle8.bmp", "RLE8, two colours, runs of index 255",
             Build(Rle8(Bytes({8, 255, 0, 0, 8, 200, 0, 1}))), none);

    // ---- where the pixel rows start
    const struct {
        const char* file;
        const char* what;
        // The table of the 82-byte picture ends at 70. An offset of 82 - 11 = 71 leaves 11 bytes
        // for rows that need 12. Offsets 0 and 20 point into the headers, and there the rows are
        // expected to be read from 70 instead of being refused.
        uint32_t offset;
        const char* expected;
    } offsets[] = {
        {"offset-4294967295.bmp", "pixel offset 4294967295", 0xffffffffu, readError},
        {"offset-2147483647.bmp", "pixel offset 2147483647", 0x7fffffffu, readError},
        {"offset-100000.bmp", "pixel offset 100000", 100000u, readError},
        {"offset-at-end.bmp", "pixel offset at the end of the file", uint32_t(win8Bytes.size()), readError},
        {"offset-row-short.bmp", "pixel offset leaving one byte too few", uint32_t(win8Bytes.size() - 11), readError},
        {"offset-0.bmp", "pixel offset 0, into the file header: rows read after the table", 0u, none},
        {"offset-20.bmp", "pixel offset 20, into the info header: rows read after the table", 20u, none},
    };
    for (const auto& o : offsets)
        list.Add(o.file, o.what, With32(win8Bytes, kPixelOffsetAt, o.offset), o.expected);

    // ---- pixel rows cut short in other layouts
    list.Add("rows-24bit-one-byte-short.bmp", "24-bit, last row one byte short", Cut(rgb24Bytes, rgb24Bytes.size() - 1),
             readError);
    list.Add("rows-24bit-none.bmp", "24-bit, no rows at all", Cut(rgb24Bytes, 54), readError);
    // A row of five 32-bit pixels is 20 bytes, so 40 bytes hold two rows; the negative height must
    // not be mistaken for a small or empty picture.
    list.Add("rows-32bit-top-down-two-of-three.bmp", "32-bit top row first, two rows of three",
             Build({.width = 5, .height = -3, .bits = 32, .colorsUsed = 0, .pixels = std::string(40, '\x20')}),
             readError);
    list.Add("rows-fields-half.bmp", "32-bit bit fields, half the rows", Cut(fields32Bytes, fields32Bytes.size() - 30),
             readError);
    // Five 16-bit pixels take 10 bytes, padded to 12, so three rows need 36 and the byte left out
    // is padding. It still counts as missing.
    list.Add("rows-16bit-one-short.bmp", "16-bit, last row one byte short",
             Build({.width = 5, .bits = 16, .colorsUsed = 0, .pixels = std::string(35, '\x33')}), readError);
    list.Add("rows-core-24bit-short.bmp", "OS/2 1.x 24-bit, rows cut",
             Cut(Build({.headerSize = 12, .width = 5, .bits = 24, .colorsUsed = 0}), 14 + 12 + 20), readError);

    // ---- 24-bit rows, the map's own layout, with their offsets and sizes wrong
    list.Add("rgb24-top-down-two-of-three.bmp", "24-bit top row first, two rows of three",
             Build({.width = 5, .height = -3, .bits = 24, .colorsUsed = 0, .pixels = std::string(32, '\x21')}),
             readError);
    list.Add("rgb24-offset-0.bmp", "24-bit, pixel offset 0: rows read after the headers",
             With32(rgb24Bytes, kPixelOffsetAt, 0), none);
    list.Add("rgb24-offset-past-end.bmp", "24-bit, pixel offset at the end of the file",
             With32(rgb24Bytes, kPixelOffsetAt, uint32_t(rgb24Bytes.size())), readError);
    // Starting at 70 leaves 32 of the 48 bytes, two rows of three.
    list.Add("rgb24-offset-one-row-late.bmp", "24-bit, pixel offset one row too far",
             With32(rgb24Bytes, kPixelOffsetAt, 54 + 16), readError);
    // The same count is refused on the 8-bit picture above; at 24 bits it must be ignored, since
    // the pixels do not use a table.
    list.Add("rgb24-colors-claimed.bmp", "24-bit claiming 4294967295 colours, which it has no table for",
             With32(rgb24Bytes, kColorsUsedAt, 0xffffffffu), none);
    // The rows would take 4096 x 3 x 4096 = 50331648 bytes, while the file holds 48.
    list.Add("rgb24-4096x4096-rows-missing.bmp", "24-bit at the limit, rows missing",
             With32(With32(rgb24Bytes, kWidthAt, 4096), kHeightAt, 4096), readError);
    list.Add("rgb24-16777216x1-rows-missing.bmp", "24-bit, one row at the limit, missing",
             With32(With32(rgb24Bytes, kWidthAt, 16777216), kHeightAt, 1), readError);
    // Put16 keeps the low 16 bits of the height, so -3 is stored as 0xfffd and still reads as -3
    // in a 16-bit field.
    list.Add("core-24bit-top-down.bmp", "OS/2 1.x 24-bit, top row first",
             Build({.headerSize = 12, .width = 5, .height = -3, .bits = 24, .colorsUsed = 0}), none);
    list.Add("os2v2-24bit-rows-short.bmp", "OS/2 2.x 64-byte header, 24-bit, last row one byte short",
             Cut(Build({.headerSize = 64, .width = 5, .bits = 24, .colorsUsed = 0}), 14 + 64 + 47), readError);

    // ---- colour masks
    const struct {
        const char* file;
        const char* what;
        // Position in the order red, green, blue, each 4 bytes wide: green is patched at 54 + 4 =
        // 58.
        int mask;
        uint32_t value;
        const char* expected;
    } masks[] = {
        {"fields-red-all-ones.bmp", "red mask of all 32 bits", 0, 0xffffffffu, notValid},
        {"fields-green-all-ones.bmp", "green mask of all 32 bits", 1, 0xffffffffu, notValid},
        {"fields-blue-all-ones.bmp", "blue mask of all 32 bits", 2, 0xffffffffu, notValid},
        {"fields-red-zero.bmp", "red mask 0", 0, 0, none},
        {"fields-red-overlaps-green.bmp", "red mask 0xffff0000 over green's bits", 0, 0xffff0000u, none},
    };
    for (const auto& m : masks)
        list.Add(m.file, std::string("32-bit bit fields, ") + m.what,
                 With32(fields32Bytes, kMasksAt + 4 * std::size_t(m.mask), m.value), m.expected);
    // fields32 carries three masks only, so testing the fourth takes a 108-byte header, into which
    // Build writes all four.
    Layout v4Alpha{.headerSize = 108, .width = 5, .bits = 32, .compression = kBitFields, .colorsUsed = 0};
    v4Alpha.masks[3] = 0xffffffffu;
    list.Add("fields-v4-alpha-all-ones.bmp", "Windows 4 bit fields, alpha mask of all 32 bits", Build(v4Alpha),
             notValid);
    // Qt 5 refused this; Qt 6 reads past it, as Windows does.
    list.Add("v5-reserved-not-zero.bmp", "Windows 5 header, reserved field not 0",
             With32(v5Bytes, 14 + 120, 0xdeadbeefu), none);

    // ---- run-length streams
    const struct {
        const char* file;
        const char* what;
        Layout layout;
        // Runs, jumps and literals that leave the picture are tolerated, and so is a stream that
        // stops without an end code. Two things are not: a stream shorter than two bytes, which is
        // a read error, and in RLE8 a literal block longer than the file, which is not valid. The
        // matching RLE4 block is expected to load, so the two formats cannot share one expectation
        // here.
        std::string expected;
    } runs[] = {
        {"rle8-run-past-row.bmp", "RLE8, a run of 255 on an 8-pixel row", Rle8(Bytes({255, 1, 0, 0, 0, 1})), none},
        {"rle8-delta-past-picture.bmp", "RLE8, a jump of 255 right and 255 up, then a run",
         Rle8(Bytes({0, 2, 255, 255, 200, 1, 0, 1})), none},
        {"rle8-delta-then-run.bmp", "RLE8, a jump to the last column, then a run of 255",
         Rle8(Bytes({0, 2, 7, 0, 255, 1, 0, 1})), none},
        {"rle8-literal-past-row.bmp", "RLE8, 255 literal pixels on an 8-pixel row",
         Rle8(Bytes({0, 255}) + std::string(256, '\x01') + Bytes({0, 1})), none},
        {"rle8-literal-past-file.bmp", "RLE8, 64 literal pixels of which the file holds 2", Rle8(Bytes({0, 64, 1, 1})),
         notValid},
        {"rle8-no-end-code.bmp", "RLE8, one row and no end code", Rle8(Bytes({8, 1, 0, 0})), none},
        {"rle8-too-many-rows.bmp", "RLE8, twelve rows on a 4-row picture",
         Rle8(Rle8Rows().substr(0, 24) + Rle8Rows().substr(0, 24) + Rle8Rows()), none},
        {"rle8-end-at-once.bmp", "RLE8, only the end code", Rle8(Bytes({0, 1})), none},
        {"rle8-escape-cut.bmp", "RLE8, file ends after an escape byte", Rle8(Bytes({5, 1, 0})), none},
        {"rle8-delta-cut.bmp", "RLE8, file ends inside a jump", Rle8(Bytes({5, 1, 0, 2})), none},
        {"rle8-odd-literal-unpadded.bmp", "RLE8, 3 literal pixels, pad byte missing", Rle8(Bytes({0, 3, 1, 1, 1})),
         none},
        {"rle8-claimed-past-file.bmp", "RLE8, data size 5000 claimed, 26 present",
         [] {
             Layout l = Rle8(Rle8Rows());
             // The intact RLE8 picture leaves this field at 0 and loads; a size that is given must
             // be covered by the file, and this stream has 26 bytes.
             l.dataSize = 5000;
             return l;
         }(),
         readError},
        {"rle8-no-stream.bmp", "RLE8, no data at all", Rle8(""), readError},
        {"rle8-one-byte.bmp", "RLE8, one byte of data", Rle8(Bytes({0})), readError},
        {"rle8-top-down.bmp", "RLE8 stored top row first",
         [] {
             Layout l = Rle8(Rle8Rows());
             // The stream itself is the intact one, so the direction alone causes the refusal.
             // Uncompressed rows may be stored this way, run-length ones may not.
             l.height = -4;
             return l;
         }(),
         notValid},
        {"rle8-16777217x1.bmp", "RLE8, one column past the limit",
         [] {
             Layout l = Rle8(Bytes({0, 1}));
             l.width = 16777217;
             l.height = 1;
             return l;
         }(),
         BmpTooLarge(16777217, 1)},
        {"rle8-4096x4096-end-only.bmp", "RLE8 at the limit, only the end code",
         [] {
             // Two bytes of stream are enough at any size, because pixels the stream never
             // mentions are not missing. The uncompressed picture of the same size above is a read
             // error.
             Layout l = Rle8(Bytes({0, 1}));
             l.width = 4096;
             l.height = 4096;
             return l;
         }(),
         none},
        {"rle8-16777216x1-run-past.bmp", "RLE8 one row at the limit, runs of 255 past its end",
         [] {
             Layout l = Rle8(std::string(4000, '\xff'));
             l.width = 16777216;
             l.height = 1;
             return l;
         }(),
         none},
        {"rle4-run-past-row.bmp", "RLE4, a run of 255 on an 8-pixel row", Rle4(Bytes({255, 0x11, 0, 0, 0, 1})), none},
        {"rle4-literal-past-row.bmp", "RLE4, 255 literal pixels on an 8-pixel row",
         Rle4(Bytes({0, 255}) + std::string(128, '\x11') + Bytes({0, 1})), none},
        {"rle4-literal-past-file.bmp", "RLE4, 64 literal pixels of which the file holds 2", Rle4(Bytes({0, 64, 0x11})),
         none},
        {"rle4-delta-past-picture.bmp", "RLE4, a jump of 255 right and 255 up, then a run",
         Rle4(Bytes({0, 2, 255, 255, 200, 0x11, 0, 1})), none},
        {"rle4-claimed-past-file.bmp", "RLE4, data size 5000 claimed",
         [] {
             Layout l = Rle4(Rle4Rows());
             l.dataSize = 5000;
             return l;
         }(),
         readError},
        {"rle4-top-down.bmp", "RLE4 stored top row first",
         [] {
             Layout l = Rle4(Rle4Rows());
             l.height = -4;
             return l;
         }(),
         notValid},
    };
    // Build places each stream right after the two-colour table, at 14 + 40 + 8 = 62.
    for (const auto& r : runs)
        list.Add(r.file, r.what, Build(r.layout), r.expected);

    // ---- the file header's own size field is never trusted
    list.Add("file-size-field-lies.bmp", "file size field says 4 GB", With32(win8Bytes, kFileSizeAt, 0xffffffffu),
             none);

    // Empties the list, so it has to stay the last step.
    return list.Take();
}

// Creates the folder and any parents, and overwrites files of the same names; other files already
// there are left alone. A failed write throws and leaves behind the pictures written so far.
void WriteHostileBmps(const std::filesystem::path& folder, const std::vector<HostileBmp>& cases)
{
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        // Binary mode matters on Windows, where text mode would turn each byte 0x0a into two and
        // shift everything after it.
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Closing here flushes the buffer, so the test below also catches a full disk; left to the
        // destructor, that failure would go unnoticed. A file that could not be opened ends up at
        // the same test.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + (folder / name).string());
    };
    std::string manifest = "file\twhat\texpected\n";
    for (const HostileBmp& c : cases) {
        write(c.file, c.bytes);
        // Nothing is escaped, so names, descriptions and expected texts must not contain a tab or
        // a line break.
        manifest += c.file + "\t" + c.what + "\t" + c.expected + "\n";
    }
    // Written after all the pictures, so a new manifest never lists one that failed to be written.
    write("cases.tsv", manifest);
}
