/*
 * Checks that a place file yields the same characters, numbers and tables whichever encoding it
 * was saved in. The decoding tests pass raw bytes to DecodePlaceFile, or read them line by line
 * through a PlaceReader with Lines. The reading tests encode one text several ways and check
 * character limits and number parsing. The table tests write whole files into a temporary folder,
 * point Globals::DataDir at it and run the loaders. Expected texts are mostly written as UTF-32
 * and turned into UTF-8 by U8, because that is the form the reader and the tables give back.
 */
#include "places/LoadError.h"
#include "places/Loaders.h"
#include "places/PlaceReader.h"
#include "places/TextDecoding.h"
#include "support/EncodedText.h"
#include "support/SameTables.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::string_literals;

std::string U8(std::u32string_view text) { return ToUtf8(text); }

// The lines of a file as the reader gives them, up to its end.
std::vector<std::string> Lines(const std::string& bytes)
{
    // Declared before the reader so that it is destroyed after it; the folder outlives the reader
    // that was opened on a file inside it.
    TempDir dir;
    PlaceReader in(dir.Write("f.txt", bytes));
    std::vector<std::string> lines;
    // AtEnd is asked before each read, so an empty file gives no lines at all rather than one
    // empty line. The limit npos means that no line is cut.
    while (!in.AtEnd())
        lines.push_back(in.ReadText(std::string::npos));
    return lines;
}

// ---- how a file is decoded ------------------------------------------------

TEST(Decoding, TheMarkOrElseValidUtf8ChoosesTheEncoding)
{
    // The UTF-16 entries pass their length, 8 bytes for the mark and three characters, because a
    // string made from a plain literal would stop at the first zero byte.
    const struct {
        const char* what;
        std::string bytes;
        std::u32string text;
    } cases[] = {
        {"ASCII", "Spa\r\n", U"Spa\r\n"},
        {"UTF-8", "Li\xC3\xA8ge", U"Liège"},
        {"UTF-8 mark", "\xEF\xBB\xBFLi\xC3\xA8ge", U"Liège"},
        {"UTF-16 LE mark", std::string("\xFF\xFEL\0i\0\xE8\0", 8), U"Liè"},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0L\0i\0\xE8", 8), U"Liè"},
        {"only a mark", "\xEF\xBB\xBF", U""},
        {"only a UTF-16 mark", "\xFF\xFE", U""},
        {"empty", "", U""},
        {"Windows-1252", "Li\xE8ge", U"Liège"},
        // One byte that is not UTF-8 makes the whole file Windows-1252.
        {"mixed", "Li\xC3\xA8ge\r\nK\xF6ln", U"LiÃ¨ge\r\nKöln"},
        // Without a mark a zero-width no-break space is an ordinary
        // character; only a leading mark is taken off.
        {"mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFx", U"\uFEFFx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodePlaceFile(c.bytes), c.text) << c.what;
}

TEST(Decoding, Windows1252IncludingTheUndefinedCodes)
{
    // The codes 81, 8D, 8F, 90 and 9D have no character in Windows-1252 and must come out as the
    // control character of the same value, so no byte is dropped. Codes from A0 up keep their
    // value too, while others move, such as 0x80 to U+20AC.
    const struct {
        uint8_t byte;
        char32_t c;
    } cases[] = {
        {0x80, U'€'},      {0x81, U'\u0081'}, {0x82, U'‚'}, {0x8D, U'\u008D'}, {0x8F, U'\u008F'},
        {0x90, U'\u0090'}, {0x91, U'‘'},      {0x92, U'’'}, {0x96, U'–'},      {0x9D, U'\u009D'},
        {0x9F, U'Ÿ'},      {0xA0, U'\u00A0'}, {0xE8, U'è'}, {0xFF, U'ÿ'},
    };
    for (const auto& c : cases) {
        // A lone byte of 0x80 and above is never UTF-8.
        const std::string bytes{'a', char(c.byte), 'b'};
        // The code is printed as an int because a uint8_t would be streamed as a raw character.
        EXPECT_EQ(DecodePlaceFile(bytes), (std::u32string{U'a', c.c, U'b'})) << int(c.byte);
    }
}

TEST(Decoding, BrokenSequencesBecomeReplacementCharactersAndLoseNothingElse)
{
    // The UTF-8 cases need the mark: without it, one bad byte would make the whole file
    // Windows-1252 and no replacement character would appear.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string fffd = U8(U"\uFFFD");
    // A start cut short gives one replacement for all its valid bytes, so E2 82 before a CR costs
    // one. Bytes that can never form a character are replaced singly: ED A0 80 gives three, as A0
    // may not follow ED. The byte that breaks a sequence is not swallowed, so a CR still ends its
    // line. Literals are split after \x1A and \xD8 because a hex escape would take the following a
    // or A as another digit.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"Latin-1 byte after a UTF-8 mark", mark + "Li\xE8ge\r\nnext", {"Li" + fffd + "ge", "next"}},
        {"sequence cut by the line end", mark + "Li\xC3\r\nnext", {"Li" + fffd, "next"}},
        {"three-byte start cut short", mark + "a\xE2\x82\r\nb", {"a" + fffd, "b"}},
        {"four-byte start at the end", mark + "a\xF0\x9F\x98", {"a" + fffd}},
        {"stray continuation bytes", mark + "\x80\xBFx", {fffd + fffd + "x"}},
        {"overlong slash", mark + "\xC0\xAF", {fffd + fffd}},
        {"encoded surrogate", mark + "\xED\xA0\x80", {fffd + fffd + fffd}},
        {"past U+10FFFF", mark + "\xF4\x90\x80\x80", {fffd + fffd + fffd + fffd}},
        {"Ctrl-Z after a bad byte still ends",
         mark + "\xFF\r\n\x1A"
                "after",
         {fffd}},
        {"UTF-16 lone high surrogate",
         std::string("\xFF\xFE\x00\xD8"
                     "A\0\r\0\n\0B\0",
                     12),
         {fffd + "A", "B"}},
        {"UTF-16 high surrogate before a line end", std::string("\xFF\xFE\x00\xD8\r\0\n\0B\0", 10), {fffd, "B"}},
        {"UTF-16 lone low surrogate", std::string("\xFE\xFF\xDC\x00\0A", 6), {fffd + "A"}},
        {"UTF-16 reversed pair", std::string("\xFE\xFF\xDC\x00\xD8\x00\0A", 8), {fffd + fffd + "A"}},
        {"UTF-16 odd final byte", std::string("\xFE\xFF\0A\0", 5), {"A" + fffd}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << c.what;
}

// ---- the reading rules on characters -----------------------------------------

TEST(ReadingCharacters, LimitsCountCharactersWhateverTheirSize)
{
    // In the second case the è is character 25 but fills bytes 25 and 26 in UTF-8, so a limit
    // counted in bytes would cut it in half. The last case has an extra CR before the line end,
    // which must not show up in the text.
    const struct {
        std::u32string line;
        std::size_t limit;
        std::u32string kept;
    } cases[] = {
        {U"Liège", 3, U"Liè"},
        {U"Aux Quatre Chemins de Liège", 25, U"Aux Quatre Chemins de Liè"},
        {U"東京都港区", 2, U"東京"},
        {U"ab\U0001D50Acd", 3, U"ab\U0001D50A"},  // a pair of surrogates in UTF-16 is one character
        {U"ab\U0001D50Acd", 2, U"ab"},
        {U"Łódź\r", 10, U"Łódź"},
    };
    for (const Encoding e : kUnicodeEncodings) {
        for (const auto& c : cases) {
            TempDir dir;
            PlaceReader in(dir.Write("f.txt", Encoded(c.line + U"\r\nnext", e)));
            EXPECT_EQ(in.ReadText(c.limit), U8(c.kept)) << EncodingName(e) << " " << U8(c.line);
            // Reading the next line proves that the part beyond the limit was skipped and is not
            // returned as a line of its own.
            EXPECT_EQ(in.ReadText(std::string::npos), "next") << EncodingName(e);
        }
    }
}

TEST(ReadingCharacters, NumbersAreAsciiInEveryEncoding)
{
    // A $ starts a hexadecimal number, so -$1F is -31, and text after a blank is ignored. The s
    // suffix keeps the zero character inside its literal, which would otherwise end there. The
    // value of a failing case is not compared.
    const struct {
        std::u32string file;
        bool ok;
        int32_t value;
    } cases[] = {
        {U"42\r\n", true, 42},         {U"-$1F km\r\n", true, -31},
        {U" \t\0 7\r\n"s, true, 7},  // codes 0 to 32 are blanks before a number
        {U"\r5\r\n", true, 5},  // so is a lone CR
        {U"12\u00A0km\r\n", false, 0},  // a no-break space is not one
        {U"１２\r\n", false, 0},  // nor are full-width digits digits
        {U"\U0001D7D9\r\n", false, 0}, {U"4\u20822\r\n", false, 0},
    };
    for (const Encoding e : kUnicodeEncodings) {
        for (const auto& c : cases) {
            TempDir dir;
            PlaceReader in(dir.Write("f.txt", Encoded(c.file, e)));
            if (c.ok) {
                EXPECT_EQ(in.ReadNumber(), c.value) << EncodingName(e) << " " << U8(c.file);
            } else {
                EXPECT_THROW(in.ReadNumber(), LoadError) << EncodingName(e) << " " << U8(c.file);
            }
        }
    }
}

// ---- whole place files --------------------------------------------------------

struct Tables {
    // Keeps what was stored even if a loader threw; errors joins the messages and stays empty when
    // all three succeeded.
    Globals g;
    std::string errors;
};

Tables LoadAll(const std::u32string& bridges, const std::u32string& airfields, const std::u32string& towns, Encoding e)
{
    TempDir dir;
    dir.Write(kBridgeFile, Encoded(bridges, e));
    dir.Write(kAirfieldFile, Encoded(airfields, e));
    dir.Write(kTownFile, Encoded(towns, e));
    Tables t;
    t.g.DataDir = dir.str();
    // The try is inside the loop, so a failure in one file does not keep the other loaders from
    // running.
    for (void (*load)(Globals&) : {LoadBridges, LoadAirfields, LoadCities}) {
        try {
            load(t.g);
        } catch (const LoadError& err) {
            t.errors += err.what();
        }
    }
    return t;
}

// The same three files as every editor saves them: the byte-order mark comes
// before a number in BridName.Txt, before the header of Airfields.txt and
// before the first name in Towns.Txt.
TEST(PlaceFiles, EveryEncodingGivesTheSameTables)
{
    // Bridge names keep 15 characters, so the first ends in "–E" and the second in "€ 1"; the lone
    // CR in the third vanishes and leaves "Huy". The 1A character ends the file before bridge 4.
    // All three texts stay within the characters of Windows-1252, so that encoding can carry them
    // too.
    const std::u32string bridges = U"1\r\nPont de Liège–Est\r\n1000\r\n2000\r\nMeuse\r\n"
                                   U"2\r\nŒuvre d’art € 10\r\n-5\r\n$1F km\r\nRhein\r\n"
                                   U"3\r\nHu\ry\r\n7\r\n8\r\nla Meuse à Huy\r\n"
                                   U"\x1A"
                                   U"4\r\nnever read\r\n";
    // One header line, then six lines for an airfield, the last two of which may be empty. Names
    // keep ten characters: "Köln-Butzw".
    const std::u32string airfields = U"Flugplätze – Kormund\r\n"
                                     U"Liège\r\nAllied\r\n20229\r\n20020\r\nBierset, été\r\n\r\n"
                                     U"Köln-Butzweiler\r\nAxis\r\n0\r\n0\r\n-\r\n-\r\n";
    const std::u32string towns = U"Givet\r\n1\r\n2\r\n"
                                 U"Aux Quatre Chemins de Liège\r\n3\r\n4\r\n"
                                 U"Düren\r\n5\r\n6\r\n"
                                 U"Köln\r\n7\r\n8\r\n"
                                 U"XXXX\r\n";

    // This result is checked against written-out values first, so that the comparisons in the loop
    // below show correct tables and not just equal ones.
    const Tables utf8 = LoadAll(bridges, airfields, towns, Encoding::Utf8);
    EXPECT_EQ(utf8.errors, "");
    ASSERT_EQ(utf8.g.BridgeCount, 3);
    EXPECT_EQ(utf8.g.Bridges[0], (TBridgeRec{U8(U"Pont de Liège–E"), 1000, 2000}));
    EXPECT_EQ(utf8.g.Bridges[1], (TBridgeRec{U8(U"Œuvre d’art € 1"), -5, 31}));
    EXPECT_EQ(utf8.g.Bridges[2], (TBridgeRec{"Huy", 7, 8}));
    ASSERT_EQ(utf8.g.AirfieldCount, 2);
    // The record starts with the side although the file gives the name first. The last two numbers
    // are map coordinates derived from the position: 20229, 20020 gives 100, 640 and 0, 0 gives 0,
    // 740, so the second one falls as z grows.
    EXPECT_EQ(utf8.g.Airfields[0], (TAirfieldRec{"Allied", U8(U"Liège"), 20229, 20020, 100, 640}));
    EXPECT_EQ(utf8.g.Airfields[1], (TAirfieldRec{"Axis", U8(U"Köln-Butzw"), 0, 0, 0, 740}));
    ASSERT_EQ(utf8.g.CityCount, 4);
    EXPECT_EQ(utf8.g.Cities[0], (TCityRec{"Givet", 1, 2}));
    EXPECT_EQ(utf8.g.Cities[1].Name, U8(U"Aux Quatre Chemins de Liè"));
    EXPECT_EQ(utf8.g.Cities[2].Name, U8(U"Düren"));
    EXPECT_EQ(utf8.g.Cities[3], (TCityRec{U8(U"Köln"), 7, 8}));

    for (const Encoding e : kEveryEncoding) {
        const Tables t = LoadAll(bridges, airfields, towns, e);
        EXPECT_EQ(t.errors, "") << EncodingName(e);
        EXPECT_TRUE(SameTables(t.g, utf8.g)) << EncodingName(e);
    }
}

TEST(PlaceFiles, AnyCharacterInTheUnicodeEncodings)
{
    // The name has 16 characters and loses its last one, though the 15 that are kept take 45 bytes
    // in UTF-8.
    const std::u32string bridges = U"1\r\n東京都港区のレインボーブリッジ橋\r\n1\r\n2\r\n-\r\n";
    const std::u32string airfields = U"header\r\nΑθήνα\r\nAllied\r\n1\r\n2\r\n-\r\n-\r\n";
    // U+1D50A is character 25 and must survive whole. In UTF-16 it fills units 25 and 26, so a
    // limit counted in units would split the pair.
    const std::u32string towns =
        U"Łódź\r\n1\r\n2\r\n" + std::u32string(24, U'a') + U"\U0001D50Ab\r\n3\r\n4\r\nXXXX\r\n";
    for (const Encoding e : kUnicodeEncodings) {
        const Tables t = LoadAll(bridges, airfields, towns, e);
        EXPECT_EQ(t.errors, "") << EncodingName(e);
        EXPECT_EQ(t.g.Bridges[0].Name, U8(U"東京都港区のレインボーブリッジ")) << EncodingName(e);
        EXPECT_EQ(t.g.Airfields[0].Name, U8(U"Αθήνα")) << EncodingName(e);
        EXPECT_EQ(t.g.Cities[0].Name, U8(U"Łódź")) << EncodingName(e);
        EXPECT_EQ(t.g.Cities[1].Name, U8(std::u32string(24, U'a') + U"\U0001D50A")) << EncodingName(e);
    }
}

// A broken sequence costs its own name a character and nothing more.
TEST(PlaceFiles, ABrokenSequenceStaysInsideItsName)
{
    TempDir dir;
    // With the mark in front, E8 is a broken sequence and not the è of Windows-1252. The C3 stands
    // right before a CR; if it took the CR with it, the line end could be missed and the numbers 3
    // and 4 would no longer line up with their town.
    dir.Write(kTownFile, "\xEF\xBB\xBFLi\xE8ge\r\n1\r\n2\r\nSpa\xC3\r\n3\r\n4\r\nXXXX\r\n");
    Globals g;
    g.DataDir = dir.str();
    LoadCities(g);
    ASSERT_EQ(g.CityCount, 2);
    EXPECT_EQ(g.Cities[0], (TCityRec{U8(U"Li\uFFFDge"), 1, 2}));
    EXPECT_EQ(g.Cities[1], (TCityRec{U8(U"Spa\uFFFD"), 3, 4}));
}

}  // namespace
