#!/usr/bin/env bash
# Installs what is missing, builds Talvane and runs its tests, headless, in
# stages:
#   ctest       every unit, window, slow and packaging test (build/)
#   desktop     the real program on a desktop: Xvfb and openbox
#   wayland     the same checks natively on Wayland: sway, headless
#   package     the Debian package built, linted, installed, started, purged
#   fuzz        a short run of each fuzzer
#   sanitizers  the ctest suite again under AddressSanitizer and UBSan
#               (build-asan/)
#   windows     Talvane for Windows built in build-win64/, its suite under
#               wine, the zip and the installer made and checked from outside
#               (scripts/cross-windows.sh; Qt for Windows is built once, about
#               half an hour, and kept in ~/.cache/talvane)
#   reproducible  the .deb, the zip (and each file in it) and the installer
#               built a second time elsewhere, compared byte for byte with
#               those of the package and windows stages (scripts/reproduce.sh)
#
#   scripts/test.sh [stage ...]    no stage named: every one, as CI runs it
#
# While working, `ctest --preset quick` (unit and window tests) takes seconds.
# TALVANE_FUZZ_SECONDS sets the fuzzers' time (default 20 s each).
# Every stage runs even after one has failed, so one failure hides no other;
# a stage this machine cannot run says why and counts as skipped. The last
# lines sum up, and the script fails if any stage did.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

passed=() failed=() skipped=()
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# stage <name> <what it checks> <command...>: exit 0 passes, 77 is "cannot
# run here", else fails. A skip's reason is the last "skipped: <why>" the
# stage printed.
stage() {
  local name=$1 status why
  echo "==== $name: $2"
  shift 2
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  case "$status" in
    0) passed+=("$name") ;;
    77)
      why="$(sed -n 's/.*skipped: //p' "$log" | tail -n 1)"
      skipped+=("$name (${why:-no reason given})")
      echo "SKIPPED: $name" ;;
    *) failed+=("$name"); echo "FAILED: $name (exit $status)" ;;
  esac
}

all_stages=(ctest desktop wayland package fuzz sanitizers windows reproducible)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${all_stages[@]}")
for w in "${wanted[@]}"; do
  [[ " ${all_stages[*]} " == *" $w "* ]] ||
    { echo "test.sh: no stage named '$w'; the stages are: ${all_stages[*]}" >&2; exit 2; }
done
selected() { [[ " ${wanted[*]} " == *" $1 "* ]]; }

"$root/scripts/install-deps.sh" || exit 1
# The everyday build serves the ctest and desktop stages alike; a build
# folder left from before is built on, not started afresh.
if selected ctest || selected desktop || selected wayland; then
  "$root/scripts/build.sh" || exit 1
fi

ctest_preset() {
  (cd "$root" && ctest --preset "$1" -j"$(nproc)")
}

selected ctest && stage ctest "unit, window, slow and packaging tests" ctest_preset default

selected desktop &&
  stage desktop "the real program under Xvfb and openbox" "$root/tests/outside/desktop_test.sh" "$root/build/app/talvane"
selected wayland &&
  stage wayland "the real program natively under sway" "$root/tests/outside/desktop_test.sh" --wayland "$root/build/app/talvane"

# Skips itself without root/sudo or apt.
selected package && stage package "the Debian package built, linted, installed, started, purged" "$root/tests/outside/deb_test.sh"

fuzz_seconds="${TALVANE_FUZZ_SECONDS:-20}"
selected fuzz && stage fuzz "each fuzzer for ${fuzz_seconds} s" "$root/scripts/fuzz.sh" "$fuzz_seconds"

sanitized() {
  "$root/scripts/build.sh" sanitizers || return 1
  ctest_preset sanitizers
}
selected sanitizers && stage sanitizers "the suite under AddressSanitizer and UBSan" sanitized

# Skips itself where MinGW-w64 or wine cannot be installed.
selected windows && stage windows "Talvane for Windows: its suite under wine, the zip and the installer" "$root/scripts/cross-windows.sh" "$root/build-win64"

# After package and windows: their builds are the first of each pair.
selected reproducible &&
  stage reproducible "the downloads built again elsewhere, compared byte for byte" "$root/scripts/reproduce.sh" deb windows

echo "==== summary: ${#passed[@]} passed, ${#skipped[@]} skipped, ${#failed[@]} failed"
for s in "${passed[@]}"; do echo "passed:  $s"; done
for s in "${skipped[@]}"; do echo "skipped: $s"; done
for s in "${failed[@]}"; do echo "FAILED:  $s"; done
[ ${#failed[@]} -eq 0 ]
