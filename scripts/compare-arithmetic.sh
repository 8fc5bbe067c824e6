#!/usr/bin/env bash
# The long run of the agreement test: the x87 and the MPFR route arithmetic
# on millions of routes, compared text for text (heading or error,
# kilometres, miles, time, total). ctest runs the same test with 150000
# random routes per range; this runs ROUTES per range (default 2000000,
# about ten million routes in all: the structured groups scale with it).
#
#   scripts/compare-arithmetic.sh [build folder]     default: build/
#   ROUTES=4000000 SEED=7 scripts/compare-arithmetic.sh
# JOBS: compilers at once (scripts/lib/common.sh).
#
# Needs an x86 build (long double the x87 type) with libmpfr-dev. Prints
# one line per group and the totals; exits 1 if any text differs.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
build="${1:-$root/build}"
routes="${ROUTES:-2000000}"
seed="${SEED:-1212}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset default -B "$build" >/dev/null)
fi
cmake --build "$build" -j"$jobs" --target test_route_arithmetic_agreement >/dev/null
test="$build/tests/route/test_route_arithmetic_agreement"
[ -x "$test" ] || { echo "no $test: it needs x87 long double and libmpfr-dev" >&2; exit 1; }

log="$(mktemp -t talvane-compare.XXXXXX)"
echo "Comparing with $routes random routes per range, seed $seed (log: $log)"
start=$(date +%s)
status=0
TALVANE_AGREEMENT_ROUTES="$routes" TALVANE_AGREEMENT_SEED="$seed" "$test" >"$log" 2>&1 || status=$?
grep -E ' routes, ' "$log" || true
awk -F'[:,]' '/ routes, /{
    split($2, r, " "); split($3, d, " "); split($4, a, " "); split($5, s, " ")
    n += r[1]; diff += d[1]; arc += a[length(a)]; stored += s[length(s)] }
  END { printf "total: %d routes, %d with another text; arc tangents differing at 64 bits in %d, after narrowing to double in %d\n", n, diff, arc, stored }' "$log"
echo "took $(( $(date +%s) - start )) s"
[ "$status" -eq 0 ] || { echo "texts differ: see $log" >&2; exit 1; }
rm -f "$log"
