/*
 * Drives the route through start-up, picks, Clear, Compute and typing, and checks the text each
 * event shows and the state it leaves. Route keeps the positions, pick count and ready flag in a
 * Globals that the window also reads, while a change to the Compute button comes back as a return
 * value that the window has to apply itself. The state table replays its steps on a fresh window
 * for each row, so no row depends on another. The two tests after it look at the four coordinates
 * instead.
 */
#include "route/Route.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the route's state table tells apart: the pick count, the ready flag
// and the Compute button, which the machine only ever says to change.
struct State {
    // 1 while only the From of a pair is chosen. The second pick takes it back to 0, so 0 alone
    // does not tell empty, ready and computed apart.
    std::int32_t pickCount;
    // Raised by the pick that completes a pair. A Compute that succeeds lowers it, and one that
    // fails leaves it up, as the "Ready at one point" rows show.
    bool routeReady;
    bool computeEnabled;
    bool operator==(const State&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in State's namespace;
// without it a failed comparison would print raw bytes.
void PrintTo(const State& s, std::ostream* os)
{
    *os << "{PickCount " << s.pickCount << ", RouteReady " << s.routeReady << ", Compute "
        << (s.computeEnabled ? "enabled" : "disabled") << "}";
}

constexpr State kEmpty{0, false, false};
constexpr State kFromChosen{1, false, false};
constexpr State kReady{0, true, true};
// Differs from kReady only in the ready flag: the button stays enabled, so Compute can be pressed
// again.
constexpr State kComputed{0, false, true};

// A window without widgets: it keeps the button's state and writes down what
// each call asked it to show.
class Window {
public:
    State state() const { return {g_.PickCount, g_.RouteReady, computeEnabled_}; }
    const Globals& globals() const { return g_; }

    std::string StartUp() { return Button(route_.StartUp()); }

    std::string Pick(std::int32_t x, std::int32_t z)
    {
        const Picked p = route_.Pick(x, z);
        return std::string(p.end == RouteEnd::From ? "From " : "To ") + std::to_string(p.x) + " " +
               std::to_string(p.z) + Button(p.compute);
    }

    std::string Clear() { return "cleared" + Button(route_.Clear()); }

    // Tells the outcomes apart in order: an error, then no flight time, then figures. The two
    // expectations inside also fail the test if a result mixes them, such as a heading beside an
    // error.
    std::string Compute()
    {
        const Computed c = route_.Compute(".");
        if (!c.error.empty()) {
            EXPECT_FALSE(c.flightTime || c.heading) << "shown beside the error";
            return std::string(c.error);
        }
        if (!c.flightTime) {
            EXPECT_FALSE(c.heading) << "a heading without distance and time";
            return "nothing";
        }
        // The heading is optional even when there are figures: the first Compute after two picks
        // shows "heading 37, 5.00 km", a second one just "5.00 km".
        std::string shown = c.heading ? "heading " + std::to_string(*c.heading) + ", " : "";
        return shown + c.flightTime->kilometresText + " km";
    }

    std::string Type(Coordinate coordinate, std::string_view text)
    {
        switch (route_.Type(coordinate, text)) {
        case TypedPositionStatus::Empty:
            return "empty";
        case TypedPositionStatus::InvalidCharacter:
            return "invalid";
        case TypedPositionStatus::TooLarge:
            return "too large";
        case TypedPositionStatus::Ok:
            return "taken";
        }
        // Reached only if Type returns a status not listed above; no row expects this text, so the
        // test would fail.
        return "?";
    }

private:
    // Applies the change and returns it as a suffix. When neither Enable nor Disable is asked for,
    // the flag stays and the suffix is empty, so a row expecting plain "From 100000 100000" also
    // proves that the pick left the button alone.
    std::string Button(ComputeButtonChange b)
    {
        if (b == ComputeButtonChange::Enable)
            computeEnabled_ = true;
        if (b == ComputeButtonChange::Disable)
            computeEnabled_ = false;
        return b == ComputeButtonChange::Enable    ? ", Compute on"
               : b == ComputeButtonChange::Disable ? ", Compute off"
                                                   : "";
    }

    // Has to be declared before route_, which is built from it: members are initialised in order
    // of declaration.
    Globals g_;
    Route route_{g_};
    // Laid out enabled; only a start-up that runs to its end disables it.
    bool computeEnabled_ = true;
};

using Step = std::function<std::string(Window&)>;

// From (100000, 100000) to (103000, 104000): heading 37 over 5 km.
const Step kStartUp = [](Window& w) { return w.StartUp(); };
const Step kPickA = [](Window& w) { return w.Pick(100000, 100000); };
const Step kPickB = [](Window& w) { return w.Pick(103000, 104000); };
const Step kPickC = [](Window& w) { return w.Pick(160000, 180000); };
const Step kClear = [](Window& w) { return w.Clear(); };
const Step kCompute = [](Window& w) { return w.Compute(); };
// Typed positions: To moved to (160000, 180000), 100 km away, heading 37 still...
const Step kTypeTo = [](Window& w) {
    // The language does not fix which of the two calls runs first; the result is the same because
    // each writes a different coordinate.
    return w.Type(Coordinate::ToX, "160000") + ", " + w.Type(Coordinate::ToZ, "180000");
};
// ...or to (103000, 96000), south of From at the same distance: heading 143.
const Step kTypeToSouth = [](Window& w) { return w.Type(Coordinate::ToZ, "96000"); };

TEST(Route, FollowsTheStateTable)
{
    // A pick after a complete pair starts a new one: the count goes to 1 while flag and button
    // stay as they were, giving {1, true, true} after Ready and {1, false, true} after Computed.
    // The "start cut short" row runs no steps at all, so the button is still enabled, the flag is
    // down and the distance comes out as 0.00 km.
    const struct {
        const char* from;  // the state the row starts in...
        std::vector<Step> reachedBy;  // ...as reached from program start
        Step event;
        const char* eventName;
        State after;
        std::string shown;
    } rows[] = {
        {"Empty", {kStartUp}, kPickA, "pick", kFromChosen, "From 100000 100000"},
        {"From chosen", {kStartUp, kPickA}, kPickB, "pick", kReady, "To 103000 104000, Compute on"},
        {"Ready", {kStartUp, kPickA, kPickB}, kPickC, "pick", {1, true, true}, "From 160000 180000"},
        {"Computed", {kStartUp, kPickA, kPickB, kCompute}, kPickC, "pick", {1, false, true}, "From 160000 180000"},

        {"Empty", {kStartUp}, kClear, "Clear", kEmpty, "cleared, Compute off"},
        {"From chosen", {kStartUp, kPickA}, kClear, "Clear", kEmpty, "cleared, Compute off"},
        {"Ready", {kStartUp, kPickA, kPickB}, kClear, "Clear", kEmpty, "cleared, Compute off"},
        {"Computed", {kStartUp, kPickA, kPickB, kCompute}, kClear, "Clear", kEmpty, "cleared, Compute off"},

        {"Ready", {kStartUp, kPickA, kPickB}, kCompute, "Compute", kComputed, "heading 37, 5.00 km"},
        {"Computed", {kStartUp, kPickA, kPickB, kCompute}, kCompute, "Compute", kComputed, "5.00 km"},
        {"Computed, To typed",
         {kStartUp, kPickA, kPickB, kCompute, kTypeTo},
         kCompute,
         "Compute",
         kComputed,
         "100.00 km"},
        {"Ready, To typed",
         {kStartUp, kPickA, kPickB, kTypeToSouth},
         kCompute,
         "Compute",
         kComputed,
         "heading 143, 5.00 km"},
        {"From chosen", {kStartUp, kPickA}, kCompute, "Compute", kFromChosen, "nothing"},
        {"From chosen after Computed",
         {kStartUp, kPickA, kPickB, kCompute, kPickC},
         kCompute,
         "Compute",
         {1, false, true},
         "nothing"},
        {"Ready at one point",
         {kStartUp, kPickA, kPickA},
         kCompute,
         "Compute",
         kReady,
         "Invalid floating point operation"},
        {"Ready at one point, failed once",
         {kStartUp, kPickA, kPickA, kCompute},
         kCompute,
         "Compute",
         kReady,
         "Invalid floating point operation"},
        {"start cut short", {}, kCompute, "Compute", kComputed, "0.00 km"},

        {"Empty", {kStartUp}, kTypeTo, "typing", kEmpty, "taken, taken"},
        {"From chosen", {kStartUp, kPickA}, kTypeTo, "typing", kFromChosen, "taken, taken"},
        {"Ready", {kStartUp, kPickA, kPickB}, kTypeTo, "typing", kReady, "taken, taken"},
        {"Computed", {kStartUp, kPickA, kPickB, kCompute}, kTypeTo, "typing", kComputed, "taken, taken"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.eventName) + " in " + row.from);
        Window w;
        // The texts of these steps are dropped; only the event's own text is compared.
        for (const Step& step : row.reachedBy)
            step(w);
        // Has to come before the state check, since row.after is what the event leaves behind.
        EXPECT_EQ(row.event(w), row.shown);
        EXPECT_EQ(w.state(), row.after);
    }
}

TEST(Route, PicksAndClearMoveThePositions)
{
    Window w;
    w.StartUp();
    w.Pick(1, 2);
    w.Pick(-3, 4);
    w.Pick(5, 6);  // a new pair: the To of the last one stays
    // A reference to the live data, so the check after Clear sees the new values without fetching
    // them again.
    const Globals& g = w.globals();
    // From is (5, 6) from the third pick, To is (-3, 4) from the second. The extra parentheses
    // keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector{g.FromPosX, g.FromPosZ, g.ToPosX, g.ToPosZ}), (std::vector{5, 6, -3, 4}));
    w.Clear();
    EXPECT_EQ((std::vector{g.FromPosX, g.FromPosZ, g.ToPosX, g.ToPosZ}), (std::vector{0, 0, 0, 0}));
}

// Each field writes its own coordinate, and only a valid text writes it.
TEST(Route, TypedTextWritesOnlyItsOwnCoordinate)
{
    // Every row starts from the picks (1, 2) and (-3, 4), so an accepted text changes exactly one
    // of 1, 2, -3, 4 and a refused one changes none. A minus sign is refused in typed text
    // although a pick may set a negative coordinate.
    const struct {
        Coordinate coordinate;
        const char* text;
        const char* shown;
        std::vector<std::int32_t> after;  // FromX, FromZ, ToX, ToZ
    } cases[] = {
        {Coordinate::FromX, "12345", "taken", {12345, 2, -3, 4}},
        {Coordinate::FromZ, "007", "taken", {1, 7, -3, 4}},
        {Coordinate::ToX, "2147483647", "taken", {1, 2, 2147483647, 4}},
        {Coordinate::ToZ, "0", "taken", {1, 2, -3, 0}},
        {Coordinate::FromX, "", "empty", {1, 2, -3, 4}},
        {Coordinate::FromZ, "-500", "invalid", {1, 2, -3, 4}},
        {Coordinate::ToX, "2147483648", "too large", {1, 2, -3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Window w;
        w.StartUp();
        w.Pick(1, 2);
        w.Pick(-3, 4);
        EXPECT_EQ(w.Type(c.coordinate, c.text), c.shown);
        const Globals& g = w.globals();
        EXPECT_EQ((std::vector{g.FromPosX, g.FromPosZ, g.ToPosX, g.ToPosZ}), c.after);
        // Typing, accepted or not, leaves the pick count, ready flag and button as the two picks
        // set them.
        EXPECT_EQ(w.state(), kReady);
    }
}

}  // namespace
