// make_places <outdir>: writes Airfields.txt, BridName.Txt and Towns.Txt
// from the lists in PlacesSource.h, projected through Projection.h.
// It refuses to write anything the game could not read back: a name too
// long for its field, a position outside the frame, or a non-ASCII name.

#include "PlacesSource.h"
#include "Projection.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// The original data came from Windows, so every line ends in CR LF.
class DataFile {
public:
    // Binary mode keeps the stream from translating line ends; in text mode on Windows the "\r\n"
    // from line() would come out as "\r\r\n". An existing file is emptied on opening.
    explicit DataFile(const std::filesystem::path& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc)
    {}
    bool opened() const { return static_cast<bool>(out_); }
    void line(std::string_view text) { out_ << text << "\r\n"; }
    void line(long value) { line(std::to_string(value)); }
    // Closing flushes the buffer, so a full disk may show up only here. The stream's error state
    // is sticky, so one test also covers a failed open and every earlier line().
    bool close()
    {
        out_.close();
        return static_cast<bool>(out_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::ofstream out_;
};

bool checkName(const char* what, const char* name, std::size_t limit)
{
    const std::size_t length = std::strlen(name);
    bool ok = length > 0 && length <= limit;
    // The range 0x20 to 0x7e also shuts out CR and LF, which would split a name over two lines and
    // shift every line after it.
    for (const char* c = name; *c != '\0'; ++c)
        ok = ok && static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) < 0x7f;
    if (!ok)
        std::cerr << what << " name \"" << name << "\" is empty, longer than " << limit
                  << " characters or not plain ASCII\n";
    return ok;
}

bool checkPosition(const char* what, const char* name, GamePos p)
{
    if (insideFrame(p))
        return true;
    std::cerr << what << " \"" << name << "\" at X=" << p.X << " Z=" << p.Z << " lies outside the map frame\n";
    return false;
}

bool validate()
{
    // Each check stands before "&& ok", so one bad entry does not stop the later ones from being
    // reported. Within an entry, a bad name skips the position check.
    bool ok = true;
    // The program keeps 25 characters of a town name and cuts the rest.
    for (const auto& t : kTowns)
        ok = checkName("town", t.name, 25) && checkPosition("town", t.name, toGame(t.lat, t.lon)) && ok;
    for (const auto& a : kAirfields) {
        // "Maastricht" has exactly 10 characters and just passes.
        ok = checkName("airfield", a.name, 10) && checkPosition("airfield", a.name, toGame(a.lat, a.lon)) && ok;
        if (std::string_view(a.side) != "Allied" && std::string_view(a.side) != "Axis") {
            std::cerr << "airfield \"" << a.name << "\" has side \"" << a.side << "\"\n";
            ok = false;
        }
    }
    for (const auto& b : kBridges)
        ok = checkName("bridge", b.name, 15) && checkPosition("bridge", b.name, toGame(b.lat, b.lon)) && ok;
    return ok;
}

bool finish(DataFile& file)
{
    if (file.close())
        return true;
    std::cerr << "could not write " << file.path() << "\n";
    return false;
}

// Six lines per airfield, in fixed order and without labels. Florennes at 50.243, 4.646 gives X =
// 6860 and Z = 54915.
bool writeAirfields(const std::filesystem::path& dir)
{
    DataFile f(dir / "Airfields.txt");
    if (!f.opened())
        return finish(f);
    f.line("Kormund airfields, winter 1944-45");
    for (const auto& a : kAirfields) {
        const GamePos p = toGame(a.lat, a.lon);
        f.line(a.name);
        f.line(a.side);
        f.line(p.X);
        f.line(p.Z);
        f.line(a.fullName);
        f.line(a.remark);
    }
    return finish(f);
}

bool writeBridges(const std::filesystem::path& dir)
{
    DataFile f(dir / "BridName.Txt");
    if (!f.opened())
        return finish(f);
    // Numbers start at 1 and follow the order of kBridges, so inserting a bridge renumbers those
    // after it.
    long number = 0;
    for (const auto& b : kBridges) {
        const GamePos p = toGame(b.lat, b.lon);
        f.line(++number);
        f.line(b.name);
        f.line(p.X);
        f.line(p.Z);
        f.line(b.river);
    }
    return finish(f);
}

bool writeTowns(const std::filesystem::path& dir)
{
    DataFile f(dir / "Towns.Txt");
    if (!f.opened())
        return finish(f);
    for (const auto& t : kTowns) {
        const GamePos p = toGame(t.lat, t.lon);
        f.line(t.name);
        f.line(p.X);
        f.line(p.Z);
    }
    // The list ends with this line in place of a further name, with no coordinates after it.
    f.line("XXXX");
    return finish(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_places <outdir>\n";
        return 2;
    }
    // Runs before the folder or any file is touched, so a rejected list leaves earlier output as
    // it was.
    if (!validate())
        return 1;
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "cannot create " << dir << ": " << ec.message() << "\n";
        return 1;
    }
    // Stops at the first file that fails; files finished before it stay on disk.
    const bool ok = writeAirfields(dir) && writeBridges(dir) && writeTowns(dir);
    return ok ? 0 : 1;
}
