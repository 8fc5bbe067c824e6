// The route's figures must not depend on how the caller left the x87 unit:
// on Windows any DLL in the process may have set it to 53-bit precision or
// another rounding. Only x86 has the unit; elsewhere there is nothing to test.
#if defined(__i386__) || defined(__x86_64__)

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "route/FlightTime.h"
#include "route/Heading.h"
#include "support/WorkedRoutes.h"

namespace {

std::uint16_t ControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void LoadControlWord(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

// All exceptions masked, precision control 10 (53 bits), rounding control
// 10 (upward): what a Direct3D-era driver or a careless hook leaves behind.
constexpr std::uint16_t kDoubleUpward = 0x0A7F;

class HostileControlWord : public testing::Test {
protected:
    void SetUp() override
    {
        callers_ = ControlWord();
        LoadControlWord(kDoubleUpward);
    }
    void TearDown() override { LoadControlWord(callers_); }

private:
    std::uint16_t callers_ = 0;
};

TEST_F(HostileControlWord, ChangesPlainExtendedArithmetic)
{
    // Without this the tests below would prove nothing.
    volatile long double one = 1;
    const long double third = one / 3;
    EXPECT_NE(third, 0xA.AAAAAAAAAAAAAABp-5L);
    EXPECT_EQ(ControlWord(), kDoubleUpward);
}

TEST_F(HostileControlWord, WorkedRoutesKeepTheirFigures)
{
    for (const auto& rows : {std::span<const Heading>(kHeadings), std::span<const Heading>(kNarrowedDiagonals)}) {
        for (const Heading& h : rows) {
            const HeadingResult result = ComputeHeading(kCentreX, kCentreZ, h.toX, h.toZ);
            EXPECT_EQ(result.degrees, h.degrees) << h.toX << ", " << h.toZ;
        }
    }
    for (const Flight& f : kFlights) {
        const FlightTime result = ComputeFlightTime(f.fromX, f.fromZ, f.toX, f.toZ, ".");
        EXPECT_EQ(result.kilometresText, f.kilometres) << f.toX << ", " << f.toZ;
        EXPECT_EQ(result.milesText, f.miles);
        EXPECT_EQ(result.timeText, f.time);
        EXPECT_EQ(result.totalSecondsText, f.totalSeconds);
    }
    // Printing rounds the 18th digit under the caller's word as well.
    EXPECT_EQ(FormatTwoDecimals(1234567890123456789.0L, "."), "1234567890123456790.00");
    // And the caller gets its own word back.
    EXPECT_EQ(ControlWord(), kDoubleUpward);
}

}  // namespace
#endif
