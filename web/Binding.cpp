// The page's one way into the core: the program's state (Globals and its
// Route) behind calls that take what the page's controls hold and give back
// the texts they are to show, so the page, like the windows, only turns
// events into calls and results into text. No exception leaves a call: each
// one's failure comes back as the text of the error box.
#include "common/Application.h"
#include "map/BmpDecode.h"
#include "places/CityNames.h"
#include "places/Globals.h"
#include "places/LoadError.h"
#include "places/Loaders.h"
#include "places/MapCoords.h"
#include "places/MapMarkers.h"
#include "route/Route.h"
#include "route/TypedPosition.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using emscripten::val;

namespace {

constexpr const char* kMapPickName = "Selected From Map";
constexpr const char* kFormatErrorTitle = "Error";
// The compass's heading as laid out, which shows while a start-up cut short
// by a bad place file never turned it to 0.
constexpr int kLayoutHeading = 330;

const char* ChangeName(ComputeButtonChange change)
{
    switch (change) {
    case ComputeButtonChange::Enable:
        return "enable";
    case ComputeButtonChange::Disable:
        return "disable";
    case ComputeButtonChange::Unchanged:
        break;
    }
    return "unchanged";
}

template <class Record, std::size_t N> val Names(const std::array<Record, N>& table, int count)
{
    val names = val::array();
    for (int i = 0; i < count && i < int(N); ++i)
        names.call<void>("push", table[std::size_t(i)].Name);
    return names;
}

// An object whose every field the page may read; `error` is the error box's
// text, empty when there is none.
val Result(const std::string& error = {})
{
    val result = val::object();
    result.set("error", error);
    return result;
}

std::string ErrorText(const std::exception& e) { return WithFullStop(e.what()); }

std::string Rgb(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xffffff));
    return text;
}

// The data files the page takes from a player, by the names the desktop
// opens them by. Matched whatever the letters' case, as Windows, where most
// of these files are edited, matches them.
// The largest map picture: the largest the map reads, at 32 bits a pixel
// (no way of writing a picture takes more), with its headers.
constexpr std::uintmax_t kMaxMapFileBytes = std::uintmax_t(kMaxBmpPixels) * 4 + 4096;

constexpr std::array<const char*, 4> kDataFiles = {kAirfieldFile, kBridgeFile, kTownFile, kMapFile};

bool SameLetters(const std::string& a, const char* b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(other[i]))
            return false;
    }
    return true;
}

}  // namespace

// Whether a file a player hands the page is one of the four data files, and
// small enough to be one, before it is read: `name` says which it stands
// for, `error` why it is refused.
val acceptFile(const std::string& name, double size)
{
    val result = Result();
    for (const char* file : kDataFiles) {
        if (!SameLetters(name, file))
            continue;
        const bool map = std::string(file) == kMapFile;
        const double limit = map ? double(kMaxMapFileBytes) : double(kMaxPlaceFileBytes);
        result.set("name", std::string(file));
        if (size > limit)
            result.set("error", WithFullStop(name + " is " + std::to_string(std::uintmax_t(size)) +
                                             " bytes, larger than any " + file + " can be (" +
                                             std::to_string(std::uintmax_t(limit)) + " bytes at most)"));
        return result;
    }
    result.set("name", std::string());
    result.set("error", WithFullStop(name + " is none of the files Talvane reads: " + kAirfieldFile + ", " +
                                     kBridgeFile + ", " + kTownFile + " and " + kMapFile));
    return result;
}

class Talvane {
public:
    // Reads the three place files from `dataDir` as the main window's
    // creation does, and says what the lists, the Compute button and the
    // compass start with.
    val startUp(const std::string& dataDir)
    {
        val result = Result();
        val cities = val::array();
        for (const char* city : kCityNames)
            cities.call<void>("push", std::string(city));
        result.set("cities", cities);
        try {
            LoadPlaceTables(g_, dataDir);
        } catch (const std::exception& e) {
            // The lists stay empty, the button enabled and the compass as laid out.
            result.set("error", ErrorText(e));
            result.set("airfields", val::array());
            result.set("bridges", val::array());
            result.set("computeEnabled", true);
            result.set("heading", kLayoutHeading);
            return result;
        }
        result.set("airfields", Names(g_.Airfields, g_.AirfieldCount));
        result.set("bridges", Names(g_.Bridges, g_.BridgeCount));
        result.set("computeEnabled", route_.StartUp() == ComputeButtonChange::Enable);
        result.set("heading", 0);
        return result;
    }

    // Item i of a list picks record i of its table; null where there is none.
    val pickAirfield(int i) { return PickRecord(g_.Airfields, g_.AirfieldCount, i); }
    val pickBridge(int i) { return PickRecord(g_.Bridges, g_.BridgeCount, i); }
    // The city list always holds its 38 towns; each picks its record, read or not.
    val pickCity(int i) { return PickRecord(g_.Cities, CityCapacity, i); }

    // The pointer at column x, row y of the map picture: kept only where it
    // can be picked, one-based, as the map window's hidden labels keep it.
    void mapMove(int x, int y)
    {
        if (InPickRange(x, y)) {
            column_ = x + 1;
            row_ = y + 1;
        }
    }

    // A click on the map picks the last position kept.
    val mapClick()
    {
        const GamePos pos = MapToGame(column_, MapBottomY - row_);
        return Pick(pos.X, pos.Z, kMapPickName);
    }

    val compute(const std::string& decimalSeparator)
    {
        val result = Result();
        result.set("done", false);
        result.set("headingText", std::string());
        try {
            const Computed r = route_.Compute(decimalSeparator);
            if (!r.error.empty()) {
                result.set("error", WithFullStop(r.error));
                return result;
            }
            if (r.heading) {
                // The compass takes no heading past 360, as the window's does.
                const int heading = *r.heading > 360 ? 0 : *r.heading;
                result.set("heading", heading);
                result.set("headingText", std::to_string(heading));
            }
            if (r.flightTime) {
                result.set("done", true);
                result.set("kilometres", r.flightTime->kilometresText);
                result.set("miles", r.flightTime->milesText);
                result.set("time", r.flightTime->timeText);
                result.set("total", r.flightTime->totalSecondsText);
            }
        } catch (const std::exception& e) {
            result.set("error", ErrorText(e));
        }
        return result;
    }

    val clear()
    {
        val result = Result();
        result.set("compute", std::string(ChangeName(route_.Clear())));
        result.set("heading", 0);
        return result;
    }

    // A position typed into its field and left. `title` and `message` are
    // the box to show, if any; `clearField` says whether the field is then
    // emptied.
    val type(const std::string& coordinate, const std::string& text)
    {
        val result = Result();
        result.set("status", std::string("empty"));
        result.set("title", std::string());
        result.set("message", std::string());
        result.set("clearField", false);
        Coordinate which;
        if (coordinate == "FromX")
            which = Coordinate::FromX;
        else if (coordinate == "FromZ")
            which = Coordinate::FromZ;
        else if (coordinate == "ToX")
            which = Coordinate::ToX;
        else if (coordinate == "ToZ")
            which = Coordinate::ToZ;
        else {
            result.set("error", WithFullStop("No position field named '" + coordinate + "'"));
            return result;
        }
        switch (route_.Type(which, text)) {
        case TypedPositionStatus::Empty:
            break;
        case TypedPositionStatus::Ok:
            result.set("status", std::string("ok"));
            break;
        case TypedPositionStatus::InvalidCharacter:
            result.set("status", std::string("invalid"));
            result.set("title", std::string(kFormatErrorTitle));
            result.set("message", std::string(kInvalidNumericalFormat));
            result.set("clearField", true);
            break;
        case TypedPositionStatus::TooLarge:
            result.set("status", std::string("tooLarge"));
            result.set("title", std::string(kApplicationTitle));
            result.set("message", WithFullStop(NotAValidIntegerMessage(text)));
            break;
        }
        return result;
    }

    // The airfield markers to draw on the map picture, in table order.
    val markers() const
    {
        val list = val::array();
        for (const AirfieldMarker& m : AirfieldMarkers(g_)) {
            val marker = val::object();
            marker.set("x", m.X);
            marker.set("y", m.Y);
            marker.set("colour", Rgb(m.OutlineRgb));
            list.call<void>("push", marker);
        }
        return list;
    }

    // The map picture in `bytes` (a Uint8Array of the whole file), read by
    // the map window's rules: its size and its pixels as RGBA rows, top row
    // first, every one opaque as the window shows them, with no markers (the
    // page draws those). An empty file is an empty picture, width 0.
    val readMap(const val& bytes) const
    {
        val result = Result();
        result.set("width", 0);
        result.set("height", 0);
        std::vector<unsigned char> file(bytes["length"].as<std::size_t>());
        val(emscripten::typed_memory_view(file.size(), file.data())).call<void>("set", bytes);
        BmpPixels picture;
        try {
            picture = DecodeBmp(file.data(), file.size());
        } catch (const std::exception& e) {
            result.set("error", ErrorText(e));
            result.set("pixels", val::global("Uint8ClampedArray").new_(0));
            return result;
        }
        file = {};
        std::vector<unsigned char> rgba(picture.argb.size() * 4);
        for (std::size_t i = 0; i < picture.argb.size(); ++i) {
            const uint32_t c = picture.argb[i];
            rgba[4 * i] = (unsigned char)(c >> 16);
            rgba[4 * i + 1] = (unsigned char)(c >> 8);
            rgba[4 * i + 2] = (unsigned char)c;
            rgba[4 * i + 3] = 0xff;
        }
        picture.argb = {};
        result.set("width", picture.width);
        result.set("height", picture.height);
        result.set("pixels",
                   val::global("Uint8ClampedArray").new_(emscripten::typed_memory_view(rgba.size(), rgba.data())));
        return result;
    }

private:
    template <class Record, std::size_t N> val PickRecord(const std::array<Record, N>& table, int count, int i)
    {
        if (i < 0 || i >= count || i >= int(N))
            return val::null();
        const Record& r = table[std::size_t(i)];
        return Pick(r.X, r.Z, r.Name);
    }

    val Pick(int32_t x, int32_t z, const std::string& name)
    {
        const Picked p = route_.Pick(x, z);
        val result = Result();
        result.set("end", std::string(p.end == RouteEnd::From ? "From" : "To"));
        result.set("xText", std::to_string(p.x));
        result.set("zText", std::to_string(p.z));
        result.set("name", name);
        result.set("compute", std::string(ChangeName(p.compute)));
        return result;
    }

    Globals g_;
    Route route_{g_};
    int32_t column_ = 0;
    int32_t row_ = 0;
};

EMSCRIPTEN_BINDINGS(talvane)
{
    emscripten::function("acceptFile", &acceptFile);
    emscripten::class_<Talvane>("Talvane")
        .constructor<>()
        .function("startUp", &Talvane::startUp)
        .function("pickAirfield", &Talvane::pickAirfield)
        .function("pickBridge", &Talvane::pickBridge)
        .function("pickCity", &Talvane::pickCity)
        .function("mapMove", &Talvane::mapMove)
        .function("mapClick", &Talvane::mapClick)
        .function("compute", &Talvane::compute)
        .function("clear", &Talvane::clear)
        .function("type", &Talvane::type)
        .function("markers", &Talvane::markers)
        .function("readMap", &Talvane::readMap);
}
