// What one route costs next to the two x87 operations that dominate its
// arithmetic. The window recomputes on every keystroke in a coordinate field,
// so a route should stay well under a microsecond.

#include <benchmark/benchmark.h>

#include <cmath>

#include "route/flight_time.h"
#include "route/heading.h"

namespace {

using talvane::route::ComputeFlightTime;
using talvane::route::ComputeHeading;

// Both calls run in one iteration, so the reported time covers them together and can be held
// against the two separate benchmarks below.
void BM_WholeRoute(benchmark::State& state) {
  // The differences are 303000 and 404000, a 3-4-5 triangle with a hypotenuse of exactly 505000.
  double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
  for (auto _ : state) {
    // The compiler must assume each input may have changed, so it can't fold the calls into
    // constants or move them out of the loop.
    benchmark::DoNotOptimize(fromX);
    benchmark::DoNotOptimize(fromZ);
    benchmark::DoNotOptimize(toX);
    benchmark::DoNotOptimize(toZ);
    auto heading = ComputeHeading(fromX, fromZ, toX, toZ);
    auto flight = ComputeFlightTime(fromX, fromZ, toX, toZ, ",");
    // Unused results would let the optimiser drop the work being timed.
    benchmark::DoNotOptimize(heading);
    benchmark::DoNotOptimize(flight);
  }
}
BENCHMARK(BM_WholeRoute);

void BM_HeadingOnly(benchmark::State& state) {
  double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
  for (auto _ : state) {
    // One opaque coordinate per point already makes the x difference unknown at compile time.
    benchmark::DoNotOptimize(fromX);
    benchmark::DoNotOptimize(toX);
    auto heading = ComputeHeading(fromX, fromZ, toX, toZ);
    benchmark::DoNotOptimize(heading);
  }
}
BENCHMARK(BM_HeadingOnly);

void BM_FlightTimeOnly(benchmark::State& state) {
  double fromX = 100000, fromZ = 100000, toX = 403000, toZ = 504000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fromX);
    benchmark::DoNotOptimize(toX);
    auto flight = ComputeFlightTime(fromX, fromZ, toX, toZ, ",");
    benchmark::DoNotOptimize(flight);
  }
}
BENCHMARK(BM_FlightTimeOnly);

void BM_Atan2l(benchmark::State& state) {
  // Long double arguments select that overload of atan2; doubles would time a different function.
  long double y = 0.6L, x = 0.8L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(x);
    long double angle = std::atan2(y, x);
    benchmark::DoNotOptimize(angle);
  }
}
BENCHMARK(BM_Atan2l);

void BM_Sqrtl(benchmark::State& state) {
  // This is 500000 squared, so the root is exactly 500000.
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
