#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Messages the window shows for a rejected coordinate.
inline constexpr std::string_view kInvalidNumericalFormat = "Invalid Numerical Format";
inline constexpr std::string_view kNotAValidIntegerTemplate = "'%s' is not a valid integer value";

enum class TypedPositionStatus {
    Empty,  // nothing typed: leave the route alone
    InvalidCharacter,  // anything but the digits 0-9, signs included
    TooLarge,  // digits only, but above 2147483647
    Ok,
};

struct TypedPosition {
    TypedPositionStatus status = TypedPositionStatus::Empty;
    std::int32_t value = 0;  // meaningful only for Ok
};

// A coordinate typed into the route window. Map coordinates are never
// negative, so even a sign is a format error; leading zeros are fine.
TypedPosition CheckTypedPosition(std::string_view text);

// kNotAValidIntegerTemplate with the typed text in place of %s.
std::string NotAValidIntegerMessage(std::string_view text);
