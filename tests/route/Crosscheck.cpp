/*
 * Runs the same route templates on two arithmetics, so that a difference in the results comes from
 * the arithmetic and not from the steps. Texts collects a route's strings for either one, while
 * CompareArcTangents isolates the arc tangent by handing both the same cosine.
 */
#include "Crosscheck.h"

#include <cmath>
#include <cstring>

#include "route/ExtendedMpfr.h"
#include "route/ExtendedX87.h"
#include "route/RouteSteps.h"

namespace {

template <class Arith> RouteTexts Texts(double fromX, double fromZ, double toX, double toZ)
{
    // Built before the first computation and alive until the return, so it spans both the heading
    // and the flight time.
    const typename Arith::Precision precision(fromX, fromZ, toX, toZ);
    RouteTexts texts;
    const HeadingResult heading = ComputeHeadingWith<Arith>(fromX, fromZ, toX, toZ);
    texts.heading = heading.degrees ? std::to_string(*heading.degrees) : std::string(heading.error);
    FlightTime flight = ComputeFlightTimeWith<Arith>(fromX, fromZ, toX, toZ, ".");
    texts.kilometres = std::move(flight.kilometresText);
    texts.miles = std::move(flight.milesText);
    texts.time = std::move(flight.timeText);
    texts.totalSeconds = std::move(flight.totalSecondsText);
    return texts;
}

}  // namespace

RouteTexts WithX87(double fromX, double fromZ, double toX, double toZ) { return Texts<X87>(fromX, fromZ, toX, toZ); }

RouteTexts WithMpfr(double fromX, double fromZ, double toX, double toZ) { return Texts<Mpfr>(fromX, fromZ, toX, toZ); }

std::string EighteenDigitsWithX87(long double value)
{
    char printed[48];
    X87::PrintEighteenDigits(X87::FromLongDouble(value), printed, sizeof printed);
    return printed;
}

std::string EighteenDigitsWithMpfr(long double value)
{
    char printed[48];
    Mpfr::PrintEighteenDigits(Mpfr::FromLongDouble(value), printed, sizeof printed);
    return printed;
}

ArcTangentDifference CompareArcTangents(double fromX, double fromZ, double toX, double toZ)
{
    // The cosine as the heading computes it; both paths agree on it, since
    // everything before the arc tangent is correctly rounded in both.
    const long double deltaX = static_cast<long double>(toX) - fromX;
    const long double deltaZ = static_cast<long double>(toZ) - fromZ;
    const long double distance = StoredDistance<X87>(deltaX, deltaZ);
    // Written as a negation so that NaN is caught along with zero; such routes have no usable
    // cosine and count as no difference.
    if (!(distance > 0) || std::isinf(distance))
        return {};
    const double cosine = static_cast<double>(deltaX / distance);

    // The arc cosine by way of atan2(sqrt(1 - c * c), c): a cosine of 0 gives pi/2, and -1 gives
    // pi.
    const long double x87Angle = X87::Atan2(X87::Sqrt(1 - static_cast<long double>(cosine) * cosine), cosine);
    const Mpfr64 mpfrCosine = cosine;
    const Mpfr64 one = 1;
    const Mpfr64 mpfrAngle = Mpfr::Atan2(Mpfr::Sqrt(one - mpfrCosine * mpfrCosine), mpfrCosine);

    Mpfr64 x87AsMpfr;
    mpfr_set_ld(x87AsMpfr.get(), x87Angle, MPFR_RNDN);
    ArcTangentDifference difference;
    difference.extended = mpfr_equal_p(x87AsMpfr.get(), mpfrAngle.get()) == 0;
    // Narrowing from 64 to 53 significant bits often hides a last-place difference, so extended
    // can be true while stored is false.
    difference.stored = static_cast<double>(x87Angle) != static_cast<double>(mpfrAngle);
    return difference;
}
