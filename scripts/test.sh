#!/usr/bin/env bash
# Installs what is missing, builds Talvane and runs every test, headless;
# then the real program on a desktop (Xvfb and openbox), the Debian package
# installed, started and purged, a short run of each fuzzer, and the whole
# suite again built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/; then Talvane for Windows, built and tested under wine.
#   TALVANE_DESKTOP_TEST=0   skips the desktop test (tests/desktop/)
#   TALVANE_PACKAGE_TEST=0   skips building, installing and purging the .deb
#   TALVANE_FUZZ_SECONDS=0   skips the fuzzers (default 20 s each)
#   TALVANE_SANITIZER_BUILD=0 skips the sanitizer build
#   TALVANE_WINDOWS_TEST=0   skips the Windows build under wine
# Every stage runs even after one has failed, so one failure hides no other;
# a stage this machine cannot run says why and counts as skipped. The last
# lines sum up, and the script fails if any stage did.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

passed=() failed=() skipped=()
# stage <name> <command...>: exit 0 passes, 77 is "cannot run here", else fails.
stage() {
  local name=$1 status=0
  shift
  echo "==== $name"
  "$@" || status=$?
  case "$status" in
    0) passed+=("$name") ;;
    77) skipped+=("$name"); echo "SKIPPED: $name" ;;
    *) failed+=("$name"); echo "FAILED: $name (exit $status)" ;;
  esac
}

ctest_in() {
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
}

"$root/scripts/install-deps.sh" || exit 1
"$root/scripts/build.sh" "$root/build" || exit 1
stage "unit and window tests (ctest)" ctest_in "$root/build"

# --- desktop test: the real program under Xvfb and openbox ---------------------
if [ "${TALVANE_DESKTOP_TEST:-1}" != 0 ]; then
  stage "desktop test under Xvfb and openbox" "$root/tests/desktop/desktop_test.sh" "$root/build/app/talvane"
fi
# --- end of the desktop test ----------------------------------------------------

# --- Debian package: build it, lint it, install it, start it from its menu
# entry under Xvfb, purge it. Skips itself without root/sudo or apt;
# TALVANE_PACKAGE_TEST=0 leaves it out.
if [ "${TALVANE_PACKAGE_TEST:-1}" != 0 ]; then
  stage "Debian package: build, lint, install, start, purge" "$root/tests/packaging/deb_test.sh"
fi
# --- end of the Debian package stage

fuzz_seconds="${TALVANE_FUZZ_SECONDS:-20}"
if [ "$fuzz_seconds" != 0 ]; then
  stage "fuzzers, ${fuzz_seconds} s each" "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi

sanitized() {
  "$root/scripts/build.sh" "$root/build-asan" -DTALVANE_SANITIZE=ON \
    -DTALVANE_BUILD_BENCH=OFF -DTALVANE_BUILD_TOOLS=OFF || return 1
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest_in "$root/build-asan"
}
if [ "${TALVANE_SANITIZER_BUILD:-1}" != 0 ]; then
  stage "the suite under AddressSanitizer and UBSan" sanitized
fi

# --- Windows: Talvane cross-built in build-win64/, its suite under wine, the
# zip and the installer made and checked from outside (scripts/
# cross-windows.sh). Qt for Windows is built once, about 15 minutes, and
# kept in ~/.cache/talvane; skips itself where MinGW-w64 or wine cannot be
# installed.
if [ "${TALVANE_WINDOWS_TEST:-1}" != 0 ]; then
  stage "Windows build under wine" "$root/scripts/cross-windows.sh" "$root/build-win64"
fi

echo "==== summary"
for s in "${passed[@]}"; do echo "passed:  $s"; done
for s in "${skipped[@]}"; do echo "skipped: $s"; done
for s in "${failed[@]}"; do echo "FAILED:  $s"; done
[ ${#failed[@]} -eq 0 ]
