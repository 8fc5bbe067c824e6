#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck, on a private desktop (an
# X server of its own with openbox, tests/outside/harness.sh), on a copy of
# data/, and drives one whole session as a user would
# (tests/outside/memcheck_session.py): picks from the three lists, Compute,
# positions typed and left with Tab (two of them refused with a box), Clear,
# the map opened, clicked twice and closed, Compute again, and Close. Prints
# valgrind's ERROR SUMMARY and fails unless it reports 0 errors.
#
#   scripts/memcheck.sh [build folder]        default: build/
#
# valgrind.supp silences faults inside Qt's and X's own libraries only;
# nothing of ours is ever suppressed. TALVANE_MEMCHECK_STEP sets the pause
# after each action in seconds (default 3: everything runs 20-50 times
# slower under valgrind). The log is kept and its path printed. Exits 77,
# saying why, where the tools cannot be had. JOBS: compilers at once
# (scripts/lib/common.sh).
set -euo pipefail
me=memcheck
. "$(dirname "$0")/../tests/outside/harness.sh"
build="${1:-$root/build}"
need_packages $(stage_packages memcheck)
harness_need_stage memcheck

if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --target talvane -j"$jobs" >/dev/null
else
  (cd "$root" && cmake --preset default -B "$build" >/dev/null && cmake --build "$build" --target talvane -j"$jobs" >/dev/null)
fi

# Kept after the run, for the log.
harness_begin "$(mktemp -d -t talvane-memcheck.XXXXXX)"
harness_desktop
harness_copy_data
log="$harness_work/memcheck.log"
echo "Running talvane under valgrind in $harness_work (a few minutes)..."
status=0
"$harness_python" "$root/tests/outside/memcheck_session.py" --data "$harness_work/data" \
  --step "${TALVANE_MEMCHECK_STEP:-3}" --log "$harness_work/talvane.out" -- \
  valgrind --tool=memcheck --error-exitcode=99 \
    --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --suppressions="$root/scripts/valgrind.supp" --num-callers=40 \
    --log-file="$log" "$(realpath "$build/app/talvane")" || status=$?

# One summary for the program; a helper it forks (D-Bus starting its session
# bus) may add its own, and every one must be clean.
summaries="$(grep -E 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //' || true)"
echo "${summaries:-no ERROR SUMMARY in $log}"
echo "valgrind log: $log"
if [ "$status" -ne 0 ] || [ -z "$summaries" ] || grep -qv 'ERROR SUMMARY: 0 errors' <<<"$summaries"; then
  echo "memcheck FAILED (session exit status $status)" >&2
  exit 1
fi
echo "memcheck passed: 0 errors"
