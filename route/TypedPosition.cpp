/*
 * Checks typed text in two passes, characters before size, so a long number ending in a letter
 * gives InvalidCharacter, not TooLarge; also builds a message quoting the text.
 */
#include "route/TypedPosition.h"

#include <limits>

TypedPosition CheckTypedPosition(std::string_view text)
{
    if (text.empty())
        return {TypedPositionStatus::Empty, 0};
    for (const char c : text) {
        if (c < '0' || c > '9')
            return {TypedPositionStatus::InvalidCharacter, 0};
    }

    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : text) {
        // At most 2147483647 before this step, so the result is at most 21474836479.
        value = value * 10 + (c - '0');
        // Stop before a long digit string could overflow the accumulator.
        if (value > kMax)
            return {TypedPositionStatus::TooLarge, 0};
    }
    return {TypedPositionStatus::Ok, static_cast<std::int32_t>(value)};
}

std::string NotAValidIntegerMessage(std::string_view text)
{
    constexpr std::size_t kPlaceholder = kNotAValidIntegerTemplate.find("%s");
    std::string message(kNotAValidIntegerTemplate.substr(0, kPlaceholder));
    message.append(text);
    // Skips the two characters of %s; a percent sign in the text stays literal.
    message.append(kNotAValidIntegerTemplate.substr(kPlaceholder + 2));
    return message;
}
