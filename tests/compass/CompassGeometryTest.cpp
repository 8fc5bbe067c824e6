/*
 * Checks ComputeCompassGeometry, which turns a control's size, heading, needle length and circle
 * width into the circle's box and the needle's two end points. It is called directly, with no
 * widget and no painting, so a wrong pixel here is a fault of arithmetic. A table gives the
 * expected pixels for ordinary and borderline inputs. Two further tests cover headings that lie
 * whole turns apart and inputs at the limits of int.
 */
#include "CompassTestUtil.h"
#include "compass/TCompass.h"

#include <climits>
#include <string>

namespace {

struct GeometryCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // The rows are filled by position, so these fields must keep their order; swapping two of them
    // would still compile.
    int width, height, heading, needleLength, centerCircleWidth;
    // For the 184 px control with circle 39, (184 - 8 - 39) / 2 = 68.5 is cut to 68. The margin of
    // 4 makes left 72, and right is 184 - 72 = 112.
    int left, top, right, bottom;  // circle, right and bottom exclusive
    // The start is the control's middle with fractions dropped: {92, 60} for 184 by 120. The end
    // may lie outside the control, because nothing is clipped at this stage.
    QPoint start, end;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class CompassGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(CompassGeometryTest, CircleAndNeedleLandOnTheExpectedPixels)
{
    const GeometryCase& c = GetParam();
    const CompassGeometry g = ComputeCompassGeometry(c.width, c.height, c.heading, c.needleLength, c.centerCircleWidth);
    // QRect takes a width and a height, and its own right() is one less than the exclusive edge
    // used in the table: 112 - 72 gives 40 columns, 72 to 111. For the short control the height is
    // 40 - 80 = -40, and the comparison still holds.
    EXPECT_EQ(g.circle, QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
    EXPECT_EQ(g.start, c.start);
    EXPECT_EQ(g.end, c.end);
}

// The main window's compass: 184 px, circle 39, needle 95.
constexpr int kMainCircle = 39;
// Longer than half of the 184 px side, so at the four cardinal headings the tip passes the edge by
// 3 px: 92 - 95 = -3 and 92 + 95 = 187.
constexpr int kMainNeedle = 95;

// At heading 330 the needle's share is cut before it is added to the middle: 92 - 47 = 45, where
// cutting the finished sum of 44.5 would give 44. With an odd side the two ends can differ by a
// pixel even on a level needle: at 185 and heading 270 the start has y = 92, and the tip has 185 -
// 92 = 93.
INSTANTIATE_TEST_SUITE_P(
    Compass, CompassGeometryTest,
    ::testing::Values(
        GeometryCase{"main_heading_0_tip_above_the_top_edge",
                     184,
                     184,
                     0,
                     kMainNeedle,
                     kMainCircle,
                     72,
                     72,
                     112,
                     112,
                     {92, 92},
                     {92, -3}},
        GeometryCase{"main_heading_90_tip_past_the_right_edge",
                     184,
                     184,
                     90,
                     kMainNeedle,
                     kMainCircle,
                     72,
                     72,
                     112,
                     112,
                     {92, 92},
                     {187, 92}},
        GeometryCase{"main_heading_45", 184, 184, 45, kMainNeedle, kMainCircle, 72, 72, 112, 112, {92, 92}, {159, 25}},
        GeometryCase{
            "main_heading_180", 184, 184, 180, kMainNeedle, kMainCircle, 72, 72, 112, 112, {92, 92}, {92, 187}},
        GeometryCase{"main_heading_270", 184, 184, 270, kMainNeedle, kMainCircle, 72, 72, 112, 112, {92, 92}, {-3, 92}},
        // sx = -47.5 truncates toward zero to -47, not down to -48.
        GeometryCase{"main_heading_330_truncates_toward_zero",
                     184,
                     184,
                     330,
                     kMainNeedle,
                     kMainCircle,
                     72,
                     72,
                     112,
                     112,
                     {92, 92},
                     {45, 10}},
        GeometryCase{
            "heading_360_is_heading_0", 184, 184, 360, kMainNeedle, kMainCircle, 72, 72, 112, 112, {92, 92}, {92, -3}},
        GeometryCase{"heading_minus_30_is_heading_330",
                     184,
                     184,
                     -30,
                     kMainNeedle,
                     kMainCircle,
                     72,
                     72,
                     112,
                     112,
                     {92, 92},
                     {45, 10}},
        GeometryCase{"heading_3930_is_heading_330",
                     184,
                     184,
                     3930,
                     kMainNeedle,
                     kMainCircle,
                     72,
                     72,
                     112,
                     112,
                     {92, 92},
                     {45, 10}},
        GeometryCase{"new_control", 184, 184, 90, 82, 23, 80, 80, 104, 104, {92, 92}, {174, 92}},
        // 82·sin 30° is exactly 41; a sine a hair under 0.5 would give 40.
        GeometryCase{"exact_half_sine_at_30", 184, 184, 30, 82, 23, 80, 80, 104, 104, {92, 92}, {133, 21}},
        GeometryCase{"exact_half_sine_at_150", 184, 184, 150, 82, 23, 80, 80, 104, 104, {92, 92}, {133, 163}},
        GeometryCase{"exact_half_sine_at_210", 184, 184, 210, 82, 23, 80, 80, 104, 104, {92, 92}, {51, 163}},
        GeometryCase{"exact_half_cosine_at_60", 184, 184, 60, 82, 23, 80, 80, 104, 104, {92, 92}, {163, 51}},
        GeometryCase{"exact_half_cosine_at_300", 184, 184, 300, 82, 23, 80, 80, 104, 104, {92, 92}, {21, 51}},
        GeometryCase{"circle_176_fills_to_the_margin", 184, 184, 90, 82, 176, 4, 4, 180, 180, {92, 92}, {174, 92}},
        // The inset is -0.5 here and truncates to 0: same box as 176.
        GeometryCase{"circle_177_same_as_176", 184, 184, 90, 82, 177, 4, 4, 180, 180, {92, 92}, {174, 92}},
        GeometryCase{"circle_178_reaches_into_the_margin", 184, 184, 90, 82, 178, 3, 3, 181, 181, {92, 92}, {174, 92}},
        GeometryCase{"circle_184_fills_the_control", 184, 184, 90, 82, 184, 0, 0, 184, 184, {92, 92}, {174, 92}},
        // Odd side: halves are exact, truncation comes after the sum.
        GeometryCase{
            "odd_side_heading_330", 185, 185, 330, kMainNeedle, kMainCircle, 73, 73, 112, 112, {92, 92}, {45, 11}},
        // 92.5 - 95 = -2.5 truncates to -2.
        GeometryCase{"odd_side_tip_left_of_the_control",
                     185,
                     185,
                     270,
                     kMainNeedle,
                     kMainCircle,
                     73,
                     73,
                     112,
                     112,
                     {92, 92},
                     {-2, 93}},
        // The inset comes from the width alone, so a short control gets a
        // box whose bottom lies above its top.
        GeometryCase{"not_square_uses_the_width_inset_for_both_axes",
                     184,
                     120,
                     90,
                     82,
                     23,
                     80,
                     80,
                     104,
                     40,
                     {92, 60},
                     {174, 60}},
        GeometryCase{
            "negative_needle_points_the_other_way", 184, 184, 90, -82, 23, 80, 80, 104, 104, {92, 92}, {10, 92}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(CompassGeometry, WholeTurnsDoNotChangeTheNeedle)
{
    // Headings far from 0 must not lose accuracy to argument reduction.
    for (int heading : {1, 17, 44, 127, 233, 359}) {
        const CompassGeometry base = ComputeCompassGeometry(184, 184, heading, 95, 39);
        // 5965231 turns are 2147483160 degrees. Adding 359 gives 2147483519, which still fits in
        // an int; one turn more would overflow for most of the headings above.
        for (int turns : {-5965231, -1000, -1, 1, 1000, 5965231}) {
            SCOPED_TRACE(::testing::Message() << heading << " + " << turns << " turns");
            EXPECT_EQ(ComputeCompassGeometry(184, 184, heading + turns * 360, 95, 39).end, base.end);
        }
    }
    // INT_MAX is 127 past a whole number of turns, INT_MIN 232 short of one.
    EXPECT_EQ(ComputeCompassGeometry(184, 184, INT_MAX, 95, 39).end, ComputeCompassGeometry(184, 184, 127, 95, 39).end);
    // INT_MIN is -5965233 * 360 + 232, so a negative heading has to be brought to 232 and not to
    // the remainder of -128 that C++ gives.
    EXPECT_EQ(ComputeCompassGeometry(184, 184, INT_MIN, 95, 39).end, ComputeCompassGeometry(184, 184, 232, 95, 39).end);
}

TEST(CompassGeometry, ExtremeInputsSaturateInsteadOfWrapping)
{
    // The tip is the middle, 92, plus or minus the length, held at INT_MAX when the sum is too
    // large. At heading 270 the sine is -1, so a length of INT_MIN turns into +2147483648 and
    // saturates. At heading 90 the same length gives INT_MIN + 92, which an int can hold. Since y
    // grows downwards, heading 0 with a negative length runs off the bottom.
    struct {
        int heading, needleLength;
        QPoint end;
    } const cases[] = {
        {90, INT_MAX, {INT_MAX, 92}}, {270, INT_MIN, {INT_MAX, 92}}, {90, INT_MIN, {INT_MIN + 92, 92}},  // fits, just

        {0, INT_MIN, {92, INT_MAX}},  {180, INT_MAX, {92, INT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "heading " << c.heading << ", length " << c.needleLength);
        EXPECT_EQ(ComputeCompassGeometry(184, 184, c.heading, c.needleLength, 23).end, c.end);
    }

    // W - 8 - C does not fit in an int here; the box comes out as the
    // formula says, inverted, rather than wrapped round.
    const QRect inverted = ComputeCompassGeometry(184, 184, 0, 95, INT_MIN).circle;
    // 184 - 8 + 2147483648 = 2147483824; half of it is 1073741912, and the margin of 4 gives
    // 1073741916. The opposite edge is 184 - 1073741916 = -1073741732.
    EXPECT_EQ(inverted.left(), 1073741916);
    EXPECT_EQ(inverted.top(), 1073741916);
    // QRect's width() would overflow here; right() + 1 is the same edge.
    EXPECT_EQ(qint64(inverted.right()) + 1, -1073741732);
    EXPECT_EQ(qint64(inverted.bottom()) + 1, -1073741732);
}

}  // namespace
