#!/usr/bin/env bash
# Builds the benchmarks into build-bench (or the folder given) and runs them:
# every figure beside its floor, in one process, the repetitions of all of
# them interleaved at random so that load on the machine hits subject and
# floor alike. bench_windows ends with the table of medians, ratios and
# targets; it exits 1 when a target is missed.
#
#   scripts/bench.sh [build-dir]
#   REPS=21 MIN_TIME=0.1 WAIT_QUIET=600 BUILD_TYPE=Release scripts/bench.sh build-release
#
# Run it on a quiet machine (how busy it is is printed before and after; see
# WAIT_QUIET); start-up
# time and peak memory are measured from outside by scripts/startup.sh.
# JOBS: compilers at once (scripts/lib/common.sh).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
build="${1:-$root/build-bench}"
reps="${REPS:-21}"
min_time="${MIN_TIME:-0.1}"

(cd "$root" && cmake --preset bench -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null)
cmake --build "$build" -j"$jobs" --target bench_windows bench_route

. "$root/scripts/lib/busy.sh"

echo "machine busy before: $(wait_quiet) % of $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg))"
status=0
QT_QPA_PLATFORM=offscreen "$build/bench/bench_windows" \
  --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="$min_time" \
  --benchmark_display_aggregates_only=true || status=$?
# The route arithmetic beside the two x87 operations it is built on.
"$build/bench/bench_route" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="$min_time" --benchmark_display_aggregates_only=true
echo "machine busy after:  $(busy_percent) %"
exit "$status"
