// What one route costs next to the two x87 operations that dominate its
// arithmetic. The window recomputes on every keystroke in a coordinate field,
// so a route should stay well under a microsecond with the native x87
// arithmetic. BM_WholeRoute is whichever arithmetic this build chose; the
// X87 and Mpfr variants run each implementation by name where the build
// has it, so the portable path is measured beside the native one (target
// for it: under 20 us for a whole route with its texts).

#include <benchmark/benchmark.h>

#include <cmath>

#include "route/FlightTime.h"
#include "route/Heading.h"
#if TALVANE_BENCH_X87 || TALVANE_BENCH_MPFR
#include "route/RouteSteps.h"
#endif
#if TALVANE_BENCH_X87
#include "route/ExtendedX87.h"
#endif
#if TALVANE_BENCH_MPFR
#include "route/ExtendedMpfr.h"
#endif

namespace {

// One whole route, heading and flight time with their texts, from positions
// the compiler cannot see through.
template <class Heading, class Flight> void RunWholeRoute(benchmark::State& state, Heading heading, Flight flight)
{
    double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromX);
        benchmark::DoNotOptimize(fromZ);
        benchmark::DoNotOptimize(toX);
        benchmark::DoNotOptimize(toZ);
        auto h = heading(fromX, fromZ, toX, toZ);
        auto f = flight(fromX, fromZ, toX, toZ, ",");
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(f);
    }
}

void BM_WholeRoute(benchmark::State& state) { RunWholeRoute(state, ComputeHeading, ComputeFlightTime); }
BENCHMARK(BM_WholeRoute);

#if TALVANE_BENCH_X87 || TALVANE_BENCH_MPFR
template <class Arith> void BM_WholeRouteWith(benchmark::State& state)
{
    RunWholeRoute(state, ComputeHeadingWith<Arith>, ComputeFlightTimeWith<Arith>);
}
#endif
#if TALVANE_BENCH_X87
BENCHMARK(BM_WholeRouteWith<X87>)->Name("BM_WholeRouteX87");
#endif
#if TALVANE_BENCH_MPFR
BENCHMARK(BM_WholeRouteWith<Mpfr>)->Name("BM_WholeRouteMpfr");

void BM_Mpfr64Atan2(benchmark::State& state)
{
    const Mpfr64 y = 0.6, x = 0.8;
    for (auto _ : state) {
        auto angle = Mpfr::Atan2(y, x);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_Mpfr64Atan2);
#endif

void BM_HeadingOnly(benchmark::State& state)
{
    double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromX);
        benchmark::DoNotOptimize(toX);
        auto heading = ComputeHeading(fromX, fromZ, toX, toZ);
        benchmark::DoNotOptimize(heading);
    }
}
BENCHMARK(BM_HeadingOnly);

void BM_FlightTimeOnly(benchmark::State& state)
{
    double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromX);
        benchmark::DoNotOptimize(toX);
        auto flight = ComputeFlightTime(fromX, fromZ, toX, toZ, ",");
        benchmark::DoNotOptimize(flight);
    }
}
BENCHMARK(BM_FlightTimeOnly);

void BM_Atan2l(benchmark::State& state)
{
    long double y = 0.6L, x = 0.8L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(x);
        long double angle = std::atan2(y, x);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_Atan2l);

void BM_Sqrtl(benchmark::State& state)
{
    long double sum = 250000000000.0L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum);
        long double root = std::sqrt(sum);
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_Sqrtl);

}  // namespace

BENCHMARK_MAIN();
