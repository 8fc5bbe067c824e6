/*
 * Checks how typed text is sorted into empty, valid, too large or holding a wrong character, and
 * how the message for a bad integer quotes it. The limit is that of a signed 32-bit value:
 * 2147483647 is taken, 2147483648 is not.
 */
#include "route/TypedPosition.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckTypedPosition, ClassifiesTypedText)
{
    using S = TypedPositionStatus;
    // Leading zeros do not count towards the size. 4294967296 would wrap to 0 in 32 bits, and the
    // twenty nines overflow 64 bits too. In the last row the wrong character wins over the size,
    // so an overflow must not end the scan early.
    const struct {
        std::string_view text;
        TypedPositionStatus status;
        std::int32_t value;
    } cases[] = {
        {"", S::Empty, 0},
        {"12345", S::Ok, 12345},
        {"0", S::Ok, 0},
        {"007", S::Ok, 7},
        {"2147483647", S::Ok, 2147483647},
        {"0002147483647", S::Ok, 2147483647},
        {"2147483648", S::TooLarge, 0},
        {"4294967296", S::TooLarge, 0},
        {"99999999999999999999", S::TooLarge, 0},
        {"-500", S::InvalidCharacter, 0},
        {"+500", S::InvalidCharacter, 0},
        {"1 000", S::InvalidCharacter, 0},
        {" 12", S::InvalidCharacter, 0},
        {"1.5", S::InvalidCharacter, 0},
        {"12a", S::InvalidCharacter, 0},
        {"\xd9\xa3", S::InvalidCharacter, 0},  // Arabic-Indic digit three
        {"99999999999999999999x", S::InvalidCharacter, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        const TypedPosition result = CheckTypedPosition(c.text);
        EXPECT_EQ(result.status, c.status);
        // The 0 in the other rows is a filler and is not compared.
        if (c.status == S::Ok) {
            EXPECT_EQ(result.value, c.value);
        }
    }
}

TEST(CheckTypedPosition, TooLargeMessageQuotesTheTypedText)
{
    EXPECT_EQ(NotAValidIntegerMessage("2147483648"), "'2147483648' is not a valid integer value");
}

}  // namespace
