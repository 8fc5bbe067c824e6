/*
 * Runs the airfield, bridge and town loaders on small files and checks the records, the counts and
 * the error messages. Airfield, Bridge and Town build the lines of one group, and the tests join
 * groups into a file. Load writes that file to a fresh folder, runs one loader and returns the
 * tables together with the message of a LoadError. The tables survive the error, so a test can
 * also check what was stored before the failure, and there the three loaders differ.
 */
#include "places/Loaders.h"
#include "places/LoadError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// Loads one file from a fresh folder and returns the error message, if any.
struct Loaded {
    // The tables as the loader left them, also after a failure. An empty error means that no
    // LoadError was thrown.
    Globals g;
    std::string error;
};

Loaded Load(const char* fileName, const std::string& bytes, void (*loader)(Globals&))
{
    TempDir dir;
    dir.Write(fileName, bytes);
    Loaded r;
    r.g.DataDir = dir.str();
    // Any exception other than LoadError is let through and fails the calling test.
    try {
        loader(r.g);
    } catch (const LoadError& e) {
        r.error = e.what();
    }
    return r;
}

std::string Airfield(const std::string& name, const std::string& side, const std::string& x, const std::string& z)
{
    // Six lines make a group; the last two, here a remark and an empty line, belong to it but
    // reach no record.
    return name + "\r\n" + side + "\r\n" + x + "\r\n" + z + "\r\nremark\r\n\r\n";
}

// The loader passes over the first line of the file. Without it the first airfield's name would be
// taken for the header and the groups would shift by one line.
const std::string kHeader = "Kormund airfields\r\n";

// ---- airfields -------------------------------------------------------------

TEST(LoadAirfields, GroupsOfSixLinesInFileOrder)
{
    const Loaded r =
        Load(kAirfieldFile,
             kHeader + Airfield("Florennes", "Allied", "20229", "20020") + Airfield("Butzweiler", "Axis", "0", "0"),
             LoadAirfields);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.g.AirfieldCount, 2);
    EXPECT_EQ(r.g.Airfields[0], (TAirfieldRec{"Allied", "Florennes", 20229, 20020, 100, 640}));
    EXPECT_EQ(r.g.Airfields[1], (TAirfieldRec{"Axis", "Butzweiler", 0, 0, 0, 740}));
    // The record after the last airfield must still have its default values.
    EXPECT_EQ(r.g.Airfields[2], TAirfieldRec{});
}

TEST(LoadAirfields, TextsAreCutAndStoredAsRead)
{
    // Both texts keep ten characters. The side is not normalised: "allied " keeps its small letter
    // and trailing blank. A position left of the origin is not clamped, so x -20229 gives -100 on
    // the map.
    const Loaded r =
        Load(kAirfieldFile,
             kHeader + Airfield("Twelve chars", "allied ", "-20229", "1") + Airfield("B", "Allied and more", "1", "1"),
             LoadAirfields);
    ASSERT_EQ(r.g.AirfieldCount, 2);
    EXPECT_EQ(r.g.Airfields[0].Name, "Twelve cha");
    EXPECT_EQ(r.g.Airfields[0].Side, "allied ");
    EXPECT_EQ(r.g.Airfields[0].MapX, -100);
    EXPECT_EQ(r.g.Airfields[1].Side, "Allied and");
}

TEST(LoadAirfields, EndingsOfTheFile)
{
    // What counts is whether anything but white space is left: a started group is added even if
    // lines are missing, while blank lines, or whatever follows a 1A character, add none.
    struct Case {
        std::string file;
        int count;
        std::string error;
    } cases[] = {
        {"", 0, ""},  // nothing at all
        {kHeader, 0, ""},  // only the header
        {kHeader + "Asch\r\nAllied\r\n1000", 1, ""},  // ends inside a group: added
        {kHeader + Airfield("A", "Axis", "1", "2") + "\r\n", 1, ""},  // trailing blank line adds nothing
        {kHeader + Airfield("A", "Axis", "1", "2") + " \r\n\t\r\n\x1A", 1, ""},
        {kHeader + Airfield("A", "Axis", "1", "2") + "\x1A" + Airfield("B", "Axis", "1", "2"), 1, ""},
    };
    for (const Case& c : cases) {
        const Loaded r = Load(kAirfieldFile, c.file, LoadAirfields);
        EXPECT_EQ(r.g.AirfieldCount, c.count) << c.file;
        EXPECT_EQ(r.error, c.error) << c.file;
    }
    // A number missing at the end of the file reads as 0 and is no error, so z is 0 and its map
    // coordinate 740; x 1000 becomes 5.
    const Loaded cut = Load(kAirfieldFile, kHeader + "Asch\r\nAllied\r\n1000", LoadAirfields);
    EXPECT_EQ(cut.g.Airfields[0], (TAirfieldRec{"Allied", "Asch", 1000, 0, 5, 740}));
}

TEST(LoadAirfields, AFailingNumberKeepsTheGroupsBefore)
{
    // Group C fails at "12km" after its name and side were read, yet it is neither counted nor
    // left in the table, and D is not reached. Bridges and towns behave differently: they keep the
    // half-read record.
    const Loaded r = Load(kAirfieldFile,
                          kHeader + Airfield("A", "Allied", "1", "2") + Airfield("B", "Axis", "3", "4") +
                              Airfield("C", "Axis", "12km", "5") + Airfield("D", "Axis", "6", "7"),
                          LoadAirfields);
    EXPECT_EQ(r.error, "Invalid numeric input");
    EXPECT_EQ(r.g.AirfieldCount, 2);
    EXPECT_EQ(r.g.Airfields[1].Name, "B");
    EXPECT_EQ(r.g.Airfields[2], TAirfieldRec{});
}

TEST(LoadAirfields, MoreThanTheTableHoldsIsRefusedWithoutWritingPastIt)
{
    // A full table followed by blank lines is still valid; the refusal comes when a further group
    // follows.
    std::string file = kHeader;
    for (int i = 0; i < AirfieldCapacity; ++i)
        file += Airfield("F" + std::to_string(i), "Axis", std::to_string(i), "0");
    const Loaded full = Load(kAirfieldFile, file + "\r\n\r\n", LoadAirfields);
    EXPECT_EQ(full.error, "");
    EXPECT_EQ(full.g.AirfieldCount, AirfieldCapacity);

    const Loaded over = Load(kAirfieldFile, file + Airfield("Extra", "Axis", "1", "1"), LoadAirfields);
    // The 13 in the message and the index 12 below are written out, so they have to change
    // together with AirfieldCapacity.
    EXPECT_EQ(over.error, "Airfields.txt lists more than 13 airfields");
    EXPECT_EQ(over.g.AirfieldCount, AirfieldCapacity);
    EXPECT_EQ(over.g.Airfields[12].Name, "F12");
}

TEST(LoadAirfields, MissingFile)
{
    // The folder exists but holds no file. That must throw, whereas an empty file gives zero
    // airfields without an error.
    TempDir dir;
    Globals g;
    g.DataDir = dir.str();
    EXPECT_THROW(LoadAirfields(g), LoadError);
    EXPECT_EQ(g.AirfieldCount, 0);
}

// ---- bridges ---------------------------------------------------------------

std::string Bridge(const std::string& n, const std::string& name, const std::string& x = "10",
                   const std::string& z = "20")
{
    // Five lines make a group; the river on the fifth is read past and not stored.
    return n + "\r\n" + name + "\r\n" + x + "\r\n" + z + "\r\nMeuse\r\n";
}

TEST(LoadBridges, TheNumberChoosesTheRecordAndTheLastNumberIsTheCount)
{
    // Bridge n goes to record n - 1, and the count is the number read last, not the highest or how
    // many were read. Numbers 1, 2, 4 give a count of 4 with an empty record 2; 2 then 1 gives a
    // count of 1; a second bridge 1 replaces the first and sets the count back to 1. Names keep 15
    // characters.
    struct Case {
        std::string file;
        int count;
        std::vector<std::string> names;  // records 0 .. count-1
    } cases[] = {
        {Bridge("1", "Dinant") + Bridge("2", "Namur") + Bridge("3", "Huy"), 3, {"Dinant", "Namur", "Huy"}},
        {Bridge("1", "Dinant") + Bridge("2", "Namur") + Bridge("4", "Liege"), 4, {"Dinant", "Namur", "", "Liege"}},
        {Bridge("2", "Namur") + Bridge("1", "Dinant"), 1, {"Dinant"}},
        {Bridge("1", "Dinant") + Bridge("2", "Namur") + Bridge("1", "Givet"), 1, {"Givet"}},
        {Bridge("1", "Dinant") + "\r\n\r\n" + Bridge("2", "Namur"), 2, {"Dinant", "Namur"}},
        {Bridge("1", "Remagen Ludendorff Bridge"), 1, {"Remagen Ludendo"}},
        {Bridge("1", "Dinant") + "\r\n", 1, {"Dinant"}},  // trailing white space: nothing lost
        {Bridge("1", "Dinant") + "  \r\n\r\n \t", 1, {"Dinant"}},
        {"1\r\nDinant\r\n10\r\n20", 1, {"Dinant"}},  // fifth line missing
        {"1\r\nDinant\r\n10", 1, {"Dinant"}},  // ends inside a group
    };
    for (const Case& c : cases) {
        const Loaded r = Load(kBridgeFile, c.file, LoadBridges);
        EXPECT_EQ(r.error, "") << c.file;
        ASSERT_EQ(r.g.BridgeCount, c.count) << c.file;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(r.g.Bridges[static_cast<std::size_t>(i)].Name, c.names[static_cast<std::size_t>(i)]) << c.file;
    }
    // The loop above stops at the count, so this looks beyond it: with 2 read before 1 the count
    // is 1, but Namur still stands in record 1.
    const Loaded gap = Load(kBridgeFile, Bridge("2", "Namur", "-5", "7") + Bridge("1", "Dinant"), LoadBridges);
    EXPECT_EQ(gap.g.Bridges[1], (TBridgeRec{"Namur", -5, 7}));
    const Loaded cut = Load(kBridgeFile, "1\r\nDinant\r\n10", LoadBridges);
    EXPECT_EQ(cut.g.Bridges[0], (TBridgeRec{"Dinant", 10, 0}));
}

TEST(LoadBridges, AFailingNumberKeepsWhatWasStored)
{
    // Fields are stored as they are read. A bad x leaves the name with 0, 0, and a bad z, here
    // "1.5" because only whole numbers are accepted, leaves the x of 5 as well. The bridge is
    // already counted by then.
    const Loaded x = Load(kBridgeFile, Bridge("1", "Dinant") + Bridge("2", "Namur", "abc"), LoadBridges);
    EXPECT_EQ(x.error, "Invalid numeric input");
    EXPECT_EQ(x.g.Bridges[0], (TBridgeRec{"Dinant", 10, 20}));
    EXPECT_EQ(x.g.Bridges[1], (TBridgeRec{"Namur", 0, 0}));

    const Loaded z = Load(kBridgeFile, Bridge("1", "Dinant") + Bridge("2", "Namur", "5", "1.5"), LoadBridges);
    EXPECT_EQ(z.error, "Invalid numeric input");
    EXPECT_EQ(z.g.Bridges[1], (TBridgeRec{"Namur", 5, 0}));
    EXPECT_EQ(z.g.BridgeCount, 2);
}

TEST(LoadBridges, NumbersOutsideTheTableAreRefused)
{
    // These are the values just outside the range, a negative one and the largest 32-bit integer.
    // Bridge 1 comes first to show that a refused number does not replace the count.
    for (const char* n : {"0", "57", "-1", "2147483647"}) {
        const Loaded r = Load(kBridgeFile, Bridge("1", "Dinant") + Bridge(n, "Far"), LoadBridges);
        EXPECT_EQ(r.error, std::string("Bridge number ") + n + " in BridName.Txt is outside 1 to 56");
        EXPECT_EQ(r.g.BridgeCount, 1) << n;
    }
    // The highest number is accepted on its own and makes the count 56, although the 55 records
    // before it were never filled.
    const Loaded full = Load(kBridgeFile, Bridge("56", "Last"), LoadBridges);
    EXPECT_EQ(full.error, "");
    EXPECT_EQ(full.g.BridgeCount, 56);
    EXPECT_EQ(full.g.Bridges[55].Name, "Last");
}

// ---- towns -----------------------------------------------------------------

std::string Town(const std::string& name, const std::string& x = "1", const std::string& z = "2")
{
    return name + "\r\n" + x + "\r\n" + z + "\r\n";
}

TEST(LoadCities, NamesPositionsAndTheEndMarker)
{
    std::string all;
    for (int i = 0; i < CityCapacity; ++i)
        all += Town("Town " + std::to_string(i), std::to_string(i), "7");
    // A full list is valid when the marker follows it. The town after the marker would be number
    // 39 and cause a refusal if it were read.
    const Loaded full = Load(kTownFile, all + "XXXX\r\n" + Town("Never read") + "garbage", LoadCities);
    EXPECT_EQ(full.error, "");
    EXPECT_EQ(full.g.CityCount, 38);
    EXPECT_EQ(full.g.Cities[37], (TCityRec{"Town 37", 37, 7}));

    // The marker has to match exactly: "xxxx" and "XXXX " are ordinary names. It is not stored
    // either, so the first case leaves record 0 without a name. Names keep 25 characters. A name
    // of blanks makes a town if numbers follow, but blank lines up to the end of the file do not.
    struct Case {
        std::string file;
        int count;
        std::string firstName;
    } cases[] = {
        {"XXXX\r\n" + Town("Givet"), 0, ""},
        {Town("xxxx") + Town("B"), 2, "xxxx"},
        {Town("XXXX ") + "XXXX", 1, "XXXX "},
        {Town("A name that is thirty chars.."), 1, "A name that is thirty cha"},
        {Town("Givet") + "\r\n", 1, "Givet"},  // trailing blank line without a marker
        {Town("Givet") + "\r\n \r\n", 1, "Givet"},
        {Town("   ", "5", "6"), 1, "   "},  // a blank name with a position is a town
        {"Givet\r\n10", 1, "Givet"},  // ends inside a group
    };
    for (const Case& c : cases) {
        const Loaded r = Load(kTownFile, c.file, LoadCities);
        EXPECT_EQ(r.error, "") << c.file;
        EXPECT_EQ(r.g.CityCount, c.count) << c.file;
        EXPECT_EQ(r.g.Cities[0].Name, c.firstName) << c.file;
    }
}

TEST(LoadCities, AFailingNumberCountsTheTownWithWhatWasRead)
{
    // The fifth town fails at its z, "south". It is counted all the same, with the 55 already read
    // and a z of 0.
    std::string file = Town("A") + Town("B") + Town("C") + Town("D") + Town("E", "55", "south");
    const Loaded r = Load(kTownFile, file, LoadCities);
    EXPECT_EQ(r.error, "Invalid numeric input");
    EXPECT_EQ(r.g.CityCount, 5);
    EXPECT_EQ(r.g.Cities[4], (TCityRec{"E", 55, 0}));
}

TEST(LoadCities, MoreTownsThanTheListHoldsAreRefused)
{
    // One town more than fits and no marker: T38 is refused, while the 38 before it stay in the
    // list and in the count.
    std::string file;
    for (int i = 0; i < CityCapacity + 1; ++i)
        file += Town("T" + std::to_string(i));
    const Loaded r = Load(kTownFile, file, LoadCities);
    EXPECT_EQ(r.error, "Towns.Txt lists more than 38 towns before XXXX");
    EXPECT_EQ(r.g.CityCount, 38);
    EXPECT_EQ(r.g.Cities[37].Name, "T37");
}

}  // namespace
