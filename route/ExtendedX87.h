#pragma once

// The native Extended: the compiler's long double where it is the x87 80-bit
// type. The FPU itself rounds every intermediate result to a 64-bit
// significand, and a few of them are deliberately narrowed to double on the
// way. Both roundings decide the last digit a player sees, so nothing here
// may be "simplified" into double arithmetic or reordered.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384,
              "ExtendedX87.h needs long double to be the x87 80-bit "
              "extended type; elsewhere route/ uses ExtendedMpfr.h");

// The x87 unit's precision and rounding are the thread's, and any code in
// the process may change them: a DLL loaded into a Windows program (a video
// or printer driver, an input method, a hook) can leave it rounding every
// result to 53 or 24 bits, or upward, and the headings and times above would
// then come out different. Each computation sets 64-bit precision and
// rounding to nearest for its own duration, then gives the caller back its
// control word.
class X87Precision {
public:
    // Precision control (bits 8-9) at 11, 64 bits; rounding control (bits
    // 10-11) at 00, to nearest. The exception masks are left as they are.
    static constexpr std::uint16_t kFields = 0x0F00;
    static constexpr std::uint16_t kExtendedToNearest = 0x0300;

    // The inputs go through memory after the control word is loaded, so no
    // arithmetic on them can be scheduled before it.
    template <class... Inputs> explicit X87Precision(Inputs&... inputs)
    {
        asm volatile("fnstcw %0" : "=m"(saved_));
        const std::uint16_t wanted = static_cast<std::uint16_t>((saved_ & ~kFields) | kExtendedToNearest);
        changed_ = wanted != saved_;
        if (changed_)
            asm volatile("fldcw %0" : : "m"(wanted) : "memory");
        (ThroughMemory(inputs), ...);
    }
    // The results are in memory (the caller's) by now; the clobber keeps the
    // stores before the caller's word is back.
    ~X87Precision()
    {
        if (changed_)
            asm volatile("fldcw %0" : : "m"(saved_) : "memory");
    }
    X87Precision(const X87Precision&) = delete;
    X87Precision& operator=(const X87Precision&) = delete;

private:
    template <class T> static void ThroughMemory(T& value) { asm volatile("" : "+m"(value)); }

    std::uint16_t saved_ = 0;
    bool changed_ = false;
};

struct X87 {
    using Value = long double;
    // Held by every entry point for the length of a computation.
    using Precision = X87Precision;

    static Value FromLongDouble(long double value) { return value; }

    // Narrowing to double is a real rounding step; later steps must start from
    // the rounded value, never from the wider one still sitting in a register.
    static Value StoredAsDouble(Value value) { return static_cast<double>(value); }

    // 180/pi, nearest extended value. The 19-significant-digit literal
    // 57.29577951308232088 rounds one unit in the last place too high, so the
    // literal carries more digits and the bits are pinned here.
    static constexpr Value kDegreesPerRadian = 57.295779513082320876798154814105170L;
    static_assert(kDegreesPerRadian == 0xE.52EE0D31E0FBDC3p+2L, "180/pi must be the extended value nearest to it");
    // The game's two decimal constants, nearest extended values; the portable
    // implementation builds them from the same bits.
    static constexpr Value kFeetPerMetre = 3.28083L;
    static_assert(kFeetPerMetre == 0xD.1F91E646F156191p-2L);
    static constexpr Value kFeetPerSecond = 366.6667L;
    static_assert(kFeetPerSecond == 0xB.755566CF41F212Dp+5L);

    static constexpr Value DegreesPerRadian() { return kDegreesPerRadian; }
    static constexpr Value FeetPerMetre() { return kFeetPerMetre; }
    static constexpr Value FeetPerSecond() { return kFeetPerSecond; }

    static Value Fabs(Value value) { return std::fabs(value); }
    static Value Sqrt(Value value) { return std::sqrt(value); }
    static Value Atan2(Value y, Value x) { return std::atan2(y, x); }
    // rint, not nearbyint: same result, but glibc's nearbyintl saves and
    // restores the whole FPU environment and costs more than the route.
    static Value RoundHalfEven(Value value) { return std::rint(value); }
    static bool IsNaN(Value value) { return std::isnan(value); }
    static bool IsInf(Value value) { return std::isinf(value); }

    // Conversion as the x87 FIST instructions do it with truncation: anything
    // that does not fit (or NaN) becomes the "integer indefinite" value
    // instead of undefined behaviour. Callers narrow to 32 bits by keeping the
    // low bits.
    static std::int64_t TruncToInt64(Value value)
    {
        if (!(value > -0x1p63L && value < 0x1p63L)) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(value);
    }
    static std::int32_t TruncToInt32(Value value) { return static_cast<std::int32_t>(TruncToInt64(value)); }
    // For a value the caller knows to fit (a count of degrees).
    static int TruncSmall(Value value) { return static_cast<int>(value); }

    // "d.ddddddddddddddddde+XX": 18 significant digits, rounded to nearest.
    static void PrintEighteenDigits(Value value, char* buffer, std::size_t size)
    {
        std::snprintf(buffer, size, "%.17Le", value);
    }
};
