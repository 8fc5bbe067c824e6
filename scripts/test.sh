#!/usr/bin/env bash
# Installs what is missing, builds Talvane and runs every test, headless;
# then a short run of each fuzzer, and the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
#   TALVANE_DESKTOP_TEST=0   skips the desktop test (tests/desktop/)
#   TALVANE_FUZZ_SECONDS=0   skips the fuzzers (default 20 s each)
#   TALVANE_SANITIZER_BUILD=0 skips the sanitizer build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"

# --- desktop test: the real program under Xvfb and openbox ---------------------
# Says why and goes on where Xvfb, openbox or AT-SPI cannot be had.
if [ "${TALVANE_DESKTOP_TEST:-1}" != 0 ]; then
  "$root/tests/desktop/desktop_test.sh" "$root/build/app/talvane"
fi
# --- end of the desktop test ----------------------------------------------------

fuzz_seconds="${TALVANE_FUZZ_SECONDS:-20}"
if [ "$fuzz_seconds" != 0 ]; then
  if command -v clang++-14 >/dev/null; then
    "$root/scripts/fuzz.sh" "$fuzz_seconds"
  else
    echo "clang++-14 not found: the fuzzers are skipped"
  fi
fi

if [ "${TALVANE_SANITIZER_BUILD:-1}" != 0 ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DTALVANE_SANITIZE=ON \
    -DTALVANE_BUILD_BENCH=OFF -DTALVANE_BUILD_TOOLS=OFF
  cd "$root/build-asan"
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
fi
