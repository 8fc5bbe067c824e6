#!/usr/bin/env bash
# Installs what is missing, builds Talvane and runs every test, headless;
# then a short run of each fuzzer, and the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
#   TALVANE_FUZZ_SECONDS=0   skips the fuzzers (default 20 s each)
#   TALVANE_SANITIZER_BUILD=0 skips the sanitizer build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"

# --- Debian package: build it, lint it, install it, start it from its menu
# entry under Xvfb, purge it. Skips itself without root/sudo or apt;
# TALVANE_PACKAGE_TEST=0 leaves it out.
if [ "${TALVANE_PACKAGE_TEST:-1}" != 0 ]; then
  "$root/tests/packaging/deb_test.sh"
fi
# --- end of the Debian package stage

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
