/*
 * Exercises PlaceReader on small files written to a temporary folder, then the map conversions,
 * which need no file. Reads consume the file in order, so the result of the next call shows where
 * the previous one stopped, and calls within a test can't be reordered. Failures arrive as
 * LoadError, from the constructor when opening goes wrong and from ReadNumber on a malformed
 * number, and their wording is compared exactly.
 */
#include "places/LoadError.h"
#include "places/MapCoords.h"
#include "places/PlaceReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// When ok is false the test returns after checking the error, so value and after are not looked at
// in those rows.
struct NumberCase {
    const char* file;
    int32_t value;  // expected when ok
    bool ok;
    const char* after;  // the line read next, showing where reading went on
};

class NumberRead : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRead, ReadsWholeNumbersAndIgnoresTheRestOfTheLine)
{
    const NumberCase& c = GetParam();
    TempDir dir;
    PlaceReader in(dir.Write("f.txt", c.file));
    if (!c.ok) {
        try {
            in.ReadNumber();
            FAIL() << "no error for " << c.file;
        } catch (const LoadError& e) {
            EXPECT_STREQ(e.what(), "Invalid numeric input");
        }
        return;
    }
    EXPECT_EQ(in.ReadNumber(), c.value);
    // npos sets no length limit, so the whole next line is compared; at the end of the file this
    // gives "", as the empty-file rows expect.
    EXPECT_EQ(in.ReadText(std::string::npos), c.after);
}

// A number runs to the next blank or line end, so "12 km" gives 12 but "12km" is an error. Decimal
// input must fit int32_t, while hex may fill all 32 bits: $FFFFFFFF is read as the bit pattern of
// -1, and $1FFFFFFFF, which needs 33 bits, is refused. Leading zeros don't count towards that, as
// $000000001 shows.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberRead,
    ::testing::Values(NumberCase{"  -1500  \nnext", -1500, true, "next"}, NumberCase{"+7\nnext", 7, true, "next"},
                      NumberCase{"007\nnext", 7, true, "next"}, NumberCase{"$1F\nnext", 31, true, "next"},
                      NumberCase{"0x1f\nnext", 31, true, "next"}, NumberCase{"X10\nnext", 16, true, "next"},
                      NumberCase{"$FFFFFFFF\nnext", -1, true, "next"}, NumberCase{"-$10\nnext", -16, true, "next"},
                      NumberCase{"$000000001\nnext", 1, true, "next"}, NumberCase{"12 km\nnext", 12, true, "next"},
                      NumberCase{"12\tkm\r\nnext", 12, true, "next"},
                      NumberCase{"2147483647\nnext", INT32_MAX, true, "next"},
                      NumberCase{"-2147483648\nnext", INT32_MIN, true, "next"},
                      NumberCase{"\n\n  \r\n  42\nnext", 42, true, "next"},  // blank lines passed over
                      NumberCase{"5\rjunk\nnext", 5, true, "next"},  // lone CR is a blank
                      NumberCase{"", 0, true, ""},  // end of file: 0, no error
                      NumberCase{"  \n \n", 0, true, ""}, NumberCase{"12km\n", 0, false, ""},
                      NumberCase{"1.5\n", 0, false, ""}, NumberCase{"2147483648\n", 0, false, ""},
                      NumberCase{"-2147483649\n", 0, false, ""}, NumberCase{"abc\n", 0, false, ""},
                      NumberCase{"-\n", 0, false, ""}, NumberCase{"$\n", 0, false, ""},
                      NumberCase{"$1FFFFFFFF\n", 0, false, ""}, NumberCase{"1,000\n", 0, false, ""}));

TEST(NumberRead, CutsARunAfter32CharactersAndDropsTheRestOfItsLine)
{
    TempDir dir;
    // 32 zeros then a 7: the cut token is 0, and the 7 goes with the rest of the line.
    PlaceReader in(dir.Write("f.txt", std::string(32, '0') + "7 x\n9\n"));
    EXPECT_EQ(in.ReadNumber(), 0);
    EXPECT_EQ(in.ReadNumber(), 9);
}

TEST(TextRead, LineEndsLimitsAndCarriageReturns)
{
    TempDir dir;
    PlaceReader in(dir.Write("f.txt", "  Spa  \r\nA very long name indeed\nmid\rdle\nlast"));
    EXPECT_EQ(in.ReadText(10), "  Spa  ");  // blanks kept, CR LF ends the line
    EXPECT_EQ(in.ReadText(15), "A very long nam");  // cut; the rest of the line is not the next field
    EXPECT_EQ(in.ReadText(10), "middle");  // a lone CR is dropped
    EXPECT_FALSE(in.AtEnd());
    EXPECT_EQ(in.ReadText(10), "last");  // no line end needed
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.ReadText(10), "");  // at the end: empty
}

TEST(TextRead, AFileOfLoneCarriageReturnsIsOneLongLine)
{
    TempDir dir;
    PlaceReader in(dir.Write("f.txt", "one\rtwo\rthree"));
    EXPECT_EQ(in.ReadText(std::string::npos), "onetwothree");
    EXPECT_TRUE(in.AtEnd());
}

TEST(EndOfFile, OnlyThePhysicalEndOrCtrlZ)
{
    TempDir dir;
    {
        PlaceReader in(dir.Write("a.txt", "x\n\n"));
        in.SkipLine();
        EXPECT_FALSE(in.AtEnd()) << "a blank line is not the end";
        EXPECT_TRUE(in.OnlyBlanksLeft());
        EXPECT_FALSE(in.AtEnd()) << "asking must not consume";
    }
    {
        // The space after \x1A ends the hex escape and leaves bytes behind the Ctrl-Z, so AtEnd
        // must go by that character and not by the file's size.
        PlaceReader in(dir.Write("b.txt", "x\n\x1A more"));
        in.SkipLine();
        EXPECT_TRUE(in.AtEnd());
    }
    {
        PlaceReader in(dir.Write("c.txt", " \r\n  z"));
        EXPECT_FALSE(in.OnlyBlanksLeft());
        EXPECT_EQ(in.ReadText(std::string::npos), " ");
    }
}

TEST(EndOfFile, LookingAheadWorksAcrossTheReadBuffer)
{
    TempDir dir;
    // Blanks far past one buffer's worth, then a letter.
    PlaceReader in(dir.Write("f.txt", "1\n" + std::string(200000, ' ') + "x"));
    EXPECT_EQ(in.ReadNumber(), 1);
    // A look-ahead that gave up at the end of the buffer would have seen nothing but spaces and
    // answered true.
    EXPECT_FALSE(in.OnlyBlanksLeft());
    PlaceReader blanks(dir.Write("g.txt", "1\n" + std::string(200000, '\n')));
    EXPECT_EQ(blanks.ReadNumber(), 1);
    EXPECT_TRUE(blanks.OnlyBlanksLeft());
}

TEST(Opening, ErrorsNameTheirCause)
{
    TempDir dir;
    // The explicit std::string return type copies the text before the exception is destroyed; a
    // plain pointer from e.what() would dangle.
    auto messageFor = [](const std::string& path) -> std::string {
        try {
            PlaceReader in(path);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "opened";
    };
    EXPECT_EQ(messageFor(dir.str() + "/missing.txt"), "File not found");
    EXPECT_EQ(messageFor(dir.str() + "/no-such-dir/missing.txt"), "Invalid filename");
    EXPECT_EQ(messageFor(dir.Write("plain", "x") + "/below-a-file.txt"), "Invalid filename");
#ifndef _WIN32
    // A data folder at the root gives a doubled separator; on Windows "//"
    // would start a network path instead, and a root there is "C:\\".
    EXPECT_EQ(messageFor("//" + dir.Write("rooted.txt", "x")), "opened");

    // Root may open a file whatever its permission bits, so the check would fail there.
    if (geteuid() != 0) {
        const std::string locked = dir.Write("locked.txt", "x");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(messageFor(locked), "File access denied");
    }
#endif
    EXPECT_EQ(OpenErrorMessage(EACCES, "/x"), "File access denied");
    EXPECT_EQ(OpenErrorMessage(EMFILE, "/x"), "Too many open files");
    EXPECT_EQ(OpenErrorMessage(EIO, "/x"), "I/O error 5");
}

#ifndef _WIN32
// The descriptor limit belongs to the whole process, so the files must be closed and the limit
// restored before the test ends, or later tests could fail to open theirs.
TEST(Opening, TooManyOpenFiles)
{
    TempDir dir;
    // Written before the limit drops, because creating a file takes a descriptor too.
    const std::string path = dir.Write("f.txt", "1\n");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    // The hard limit keeps its old value in the copy, which lets an unprivileged process raise the
    // soft limit back afterwards.
    tight.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Every descriptor the limit allows is taken, as by a program that
    // leaks them; the reader then finds none left.
    std::vector<std::FILE*> held;
    while (std::FILE* f = std::fopen(path.c_str(), "rb"))
        held.push_back(f);
    std::string message;
    try {
        PlaceReader in(path);
    } catch (const LoadError& e) {
        message = e.what();
    }
    for (std::FILE* f : held)
        std::fclose(f);
    setrlimit(RLIMIT_NOFILE, &old);
    // Compared after the clean-up; message is still empty if the reader opened after all, and then
    // this fails.
    EXPECT_EQ(message, "Too many open files");
}
#endif

// As reading one fails on Linux, on every system.
TEST(Opening, ADirectoryGivesAnIoError)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    try {
        PlaceReader in(TempDir::Text(dir.path() / "sub"));
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_EQ(e.what(), "I/O error " + std::to_string(EISDIR));
    }
}

TEST(MapCoords, ConversionsRoundToNearest)
{
    EXPECT_EQ(GameToMap(0, 0), (MapPixel{0, 740}));
    EXPECT_EQ(GameToMap(20229, 20020), (MapPixel{100, 640}));
    EXPECT_EQ(GameToMap(-20229, 0).Column, -100);
    EXPECT_EQ(GameToMap(100000, 50000), (MapPixel{494, 490}));
    EXPECT_EQ(GameToMap(INT32_MAX, INT32_MIN), (MapPixel{10615726, 10727432}));
    EXPECT_EQ(MapToGame(100, 100), (GamePos{20229, 20020}));
    EXPECT_EQ(MapToGame(1, 739), (GamePos{202, 147948}));
    EXPECT_EQ(MapToGame(574, 370), (GamePos{116116, 74074}));
    EXPECT_EQ(MapToGame(1148, 0), (GamePos{232232, 0}));
    EXPECT_EQ(MapToGame(0, 740), (GamePos{0, 148148}));
}

}  // namespace
