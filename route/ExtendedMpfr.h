#pragma once

// The portable Extended, for compilers whose long double is not the x87
// 80-bit type (a 128-bit quad on 64-bit ARM, a plain double with MSVC):
// GNU MPFR at a precision of 64 bits with rounding to nearest, ties to even.
// Each +, -, *, /, square root and the arc tangent is rounded once to a
// 64-bit significand, which is what the x87 does for all of them but the arc
// tangent (FPATAN is not always correctly rounded; MPFR's is).
//
// MPFR's exponent range is far wider than the x87's, but no value reached
// from double inputs leaves the x87 range (the largest, a square of a
// double, stays below 2^2050; the smallest, a square of the least
// subnormal, above 2^-2150), so the wider range never changes a rounding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#ifndef MPFR_USE_INTMAX_T
#define MPFR_USE_INTMAX_T 1
#endif
#ifdef MPFR_USE_MINI_GMP
// MPFR on mini-gmp, as the page has it (scripts/web-deps.sh): mini-gmp has
// no random numbers, whose type mpfr.h names all the same (MPFR's
// doc/mini-gmp says to declare it so).
typedef long int gmp_randstate_t[1];
#endif
#include <mpfr.h>

// An MPFR number that carries its 64-bit significand inside itself: no heap
// allocation per value, which keeps a whole route within microseconds.
class Mpfr64 {
public:
    static constexpr mpfr_prec_t kPrecision = 64;

    Mpfr64()
    {
        Attach();
        mpfr_set_zero(value_, 1);
    }
    // Exact: a double has 53 significant bits.
    Mpfr64(double value)
    {  // NOLINT: implicit, as for long double
        Attach();
        mpfr_set_d(value_, value, MPFR_RNDN);
    }
    Mpfr64(const Mpfr64& other)
    {
        Attach();
        mpfr_set(value_, other.value_, MPFR_RNDN);
    }
    Mpfr64& operator=(const Mpfr64& other)
    {
        mpfr_set(value_, other.value_, MPFR_RNDN);
        return *this;
    }
    ~Mpfr64() = default;  // the significand lives in limbs_: nothing to free

    explicit operator double() const { return mpfr_get_d(value_, MPFR_RNDN); }

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

private:
    void Attach()
    {
        mpfr_custom_init(limbs_, kPrecision);
        mpfr_custom_init_set(value_, MPFR_ZERO_KIND, 0, kPrecision, limbs_);
    }

    // A limb's bits: GMP_NUMB_BITS, which mini-gmp does not define (MPFR
    // takes no nail bits).
    static constexpr int kLimbBits = std::numeric_limits<mp_limb_t>::digits;
    mp_limb_t limbs_[(kPrecision + kLimbBits - 1) / kLimbBits];
    mpfr_t value_;
};

#define TALVANE_MPFR64_OPERATOR(op, mpfrFunction)                                                                      \
    inline Mpfr64 operator op(const Mpfr64& a, const Mpfr64& b)                                                        \
    {                                                                                                                  \
        Mpfr64 result;                                                                                                 \
        mpfr_##mpfrFunction(result.get(), a.get(), b.get(), MPFR_RNDN);                                                \
        return result;                                                                                                 \
    }                                                                                                                  \
    inline Mpfr64 operator op(const Mpfr64& a, double b)                                                               \
    {                                                                                                                  \
        Mpfr64 result;                                                                                                 \
        mpfr_##mpfrFunction##_d(result.get(), a.get(), b, MPFR_RNDN);                                                  \
        return result;                                                                                                 \
    }                                                                                                                  \
    inline Mpfr64 operator op(double a, const Mpfr64& b) { return Mpfr64(a) op b; }
TALVANE_MPFR64_OPERATOR(+, add)
TALVANE_MPFR64_OPERATOR(-, sub)
TALVANE_MPFR64_OPERATOR(*, mul)
TALVANE_MPFR64_OPERATOR(/, div)
#undef TALVANE_MPFR64_OPERATOR

// NaN compares false with everything, as with the built-in types.
inline bool operator<(const Mpfr64& a, const Mpfr64& b) { return mpfr_less_p(a.get(), b.get()) != 0; }
inline bool operator>(const Mpfr64& a, const Mpfr64& b) { return mpfr_greater_p(a.get(), b.get()) != 0; }
inline bool operator<(const Mpfr64& a, double b) { return !mpfr_nan_p(a.get()) && mpfr_cmp_d(a.get(), b) < 0; }
inline bool operator>(const Mpfr64& a, double b) { return !mpfr_nan_p(a.get()) && mpfr_cmp_d(a.get(), b) > 0; }

struct Mpfr {
    using Value = Mpfr64;
    // MPFR rounds as it is told, whatever the FPU is set to.
    struct Precision {
        template <class... Inputs> explicit Precision(Inputs&...) {}
    };

    static Value FromLongDouble(long double value)
    {
        Value result;
        mpfr_set_ld(result.get(), value, MPFR_RNDN);
        return result;
    }

    static Value StoredAsDouble(const Value& value) { return mpfr_get_d(value.get(), MPFR_RNDN); }

    // The same bits as the x87 constants in ExtendedX87.h.
    static const Value& DegreesPerRadian()
    {
        static const Value value = FromBits(0xE52EE0D31E0FBDC3u, -58);
        return value;
    }
    static const Value& FeetPerMetre()
    {
        static const Value value = FromBits(0xD1F91E646F156191u, -62);
        return value;
    }
    static const Value& FeetPerSecond()
    {
        static const Value value = FromBits(0xB755566CF41F212Du, -55);
        return value;
    }

    static Value Fabs(const Value& value)
    {
        Value result;
        mpfr_abs(result.get(), value.get(), MPFR_RNDN);
        return result;
    }
    static Value Sqrt(const Value& value)
    {
        Value result;
        mpfr_sqrt(result.get(), value.get(), MPFR_RNDN);
        return result;
    }
    static Value Atan2(const Value& y, const Value& x)
    {
        Value result;
        mpfr_atan2(result.get(), y.get(), x.get(), MPFR_RNDN);
        return result;
    }
    // MPFR_RNDN in mpfr_rint is ties to even, as the x87's FRNDINT.
    static Value RoundHalfEven(const Value& value)
    {
        Value result;
        mpfr_rint(result.get(), value.get(), MPFR_RNDN);
        return result;
    }
    static bool IsNaN(const Value& value) { return mpfr_nan_p(value.get()); }
    static bool IsInf(const Value& value) { return mpfr_inf_p(value.get()); }

    // As the x87's FIST: whatever does not fit in 64 bits, NaN included,
    // becomes the lowest value.
    static std::int64_t TruncToInt64(const Value& value)
    {
        if (!(value > -0x1p63 && value < 0x1p63)) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return mpfr_get_sj(value.get(), MPFR_RNDZ);
    }
    static std::int32_t TruncToInt32(const Value& value) { return static_cast<std::int32_t>(TruncToInt64(value)); }
    static int TruncSmall(const Value& value) { return static_cast<int>(mpfr_get_si(value.get(), MPFR_RNDZ)); }

    // "d.ddddddddddddddddde+XX": 18 significant digits, rounded to nearest,
    // as printf's "%.17e" lays them out. Laid out here from mpfr_get_str's
    // digits (the same correctly rounded ones) rather than by mpfr_snprintf:
    // MPFR's printf brings GMP's printf and MPFR's exp, log and power into
    // the page's wasm, for this one format.
    static void PrintEighteenDigits(const Value& value, char* buffer, std::size_t size)
    {
        char digits[18 + 2];  // a sign, the digits, the NUL
        mpfr_exp_t exponent = 0;
        mpfr_get_str(digits, &exponent, 10, 18, value.get(), MPFR_RNDN);
        const bool negative = digits[0] == '-';
        const char* significant = digits + negative;
        // mpfr_get_str's exponent is that of 0.ddd; a zero's is printed as 0.
        const long printed = mpfr_zero_p(value.get()) ? 0 : static_cast<long>(exponent) - 1;
        std::snprintf(buffer, size, "%s%c.%se%+03ld", negative ? "-" : "", significant[0], significant + 1, printed);
    }

private:
    static Value FromBits(std::uint64_t significand, int exponent)
    {
        Value result;
        mpfr_set_uj_2exp(result.get(), significand, exponent, MPFR_RNDN);
        return result;
    }
};
