#!/usr/bin/env bash
# Builds Talvane for 64-bit Windows on this Debian machine, runs its whole
# test suite under wine, makes the zip and the installer, and checks them
# from outside: the unzipped talvane.exe under wine on Xvfb, and the
# installer run silently, then its uninstaller.
#
#   scripts/cross-windows.sh [--package-only|--dependencies-only] [build folder]
#                                      default folder: build-win64/
#   --package-only   builds and packages, without the suite or the checks
#                    (scripts/reproduce.sh)
#   --dependencies-only  installs what the build needs and builds Qt and
#                    GoogleTest for Windows, no more (scripts/test.sh starts
#                    it early)
#
# Leaves in the build folder:
#   talvane-<version>-win64.zip          one folder, Talvane\, to unzip and run
#   talvane-<version>-win64-setup.exe    a per-user installer (no administrator)
#   SHA256SUMS                           the checksums of those two
#   talvane-win64.png                    a screenshot of the program under wine
#
# The same commit gives the same bytes, in any folder, at any time, for any
# user, umask, locale or time zone (scripts/reproduce.sh windows checks it):
# the linker writes no time stamps, the build folders are mapped away, and
# the files' dates in the zip and the installer are the last commit's
# (SOURCE_DATE_EPOCH).
#
# The compilers are Debian's MinGW-w64 ("posix" threads); Qt and GoogleTest
# are built for Windows from Debian's own sources by scripts/windows-deps.sh,
# once (Qt's build is long: scripts/windows-deps.sh says how long), into
# ${XDG_CACHE_HOME:-~/.cache}/talvane. After that a run costs Talvane's
# build, the tests and the checks. Installs what it needs with apt-get
# (never removing anything). Exits 77, saying why, where that cannot be done
# or this is not an amd64 Debian-like machine, and also where the checks
# from outside could not run (their tools missing): a stage that did not
# check everything is reported as skipped, never as passed, even when the
# suite under wine passed; and where ctest skipped a test under wine (their
# names are printed). A failure of the suite or of a check fails it, and so
# does wine failing to make its prefix.
#
# JOBS sets how many compilers and tests run at once (scripts/lib/common.sh).
set -euo pipefail
me=cross-windows
. "$(dirname "$0")/lib/common.sh"
. "$root/scripts/lib/windows.sh"
package_only="" dependencies_only=""
case "${1:-}" in
  --package-only) package_only=1; shift ;;
  --dependencies-only) package_only=1 dependencies_only=1; shift ;;
esac
build="$(made_folder "${1:-$root/build-win64}")"
started=$SECONDS

step() { echo; echo "==== $* ($(( SECONDS - started )) s)"; }

# ---- what it needs ------------------------------------------------------------
need_amd64_debian

step "what the build needs"
need_packages $(build_packages windows)
# The checks from outside drive the program with the tools of their list
# (stage_tools windows). Where they cannot be had, the rest still runs and
# the stage ends as skipped, saying why.
checks_missing=""
if [ -z "$package_only" ]; then
  mapfile -t check_packages < <(missing $(stage_packages windows))
  if [ ${#check_packages[@]} -gt 0 ] && ! install_packages "${check_packages[@]}"; then
    mapfile -t check_packages < <(missing $(stage_packages windows))
    checks_missing="${check_packages[*]}"
    say "the checks from outside cannot run without $checks_missing"
  fi
fi

# ---- Qt and GoogleTest for Windows, built once ------------------------------
step "Qt and GoogleTest for Windows"
windows_dependency qt
qt="$windows_prefix"
windows_dependency googletest
gtest="$windows_prefix"
echo "Qt: $qt"
echo "GoogleTest: $gtest"
[ -z "$dependencies_only" ] || exit 0

# ---- Talvane ------------------------------------------------------------------
step "configure and build Talvane for Windows in $build"
# Modes and dates in the zip and the installer are the same for everyone.
release_build "$root"
# ctest starts each test .exe through wine, in a prefix of the build's own.
wine_env "$build/wine"
# Packages alone need no test suite built.
tests=ON
[ -z "$package_only" ] || tests=OFF
(cd "$root" && cmake --preset windows -B "$build" -DTALVANE_BUILD_TESTS="$tests" \
  -DCMAKE_FIND_ROOT_PATH="$qt;$gtest" -DCMAKE_PREFIX_PATH="$qt;$gtest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/support/wine_run.sh") \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
grep -E 'Route arithmetic' "$build/configure.log" || true
nice cmake --build "$build" -j"$jobs"

# ---- the suite under wine -----------------------------------------------------
suite=0 suite_skipped=""
run_suite() {
  step "the test suite under wine (a fresh prefix in $WINEPREFIX)"
  wine_boot || exit 1
  # The tests find Qt's DLLs and the MinGW runtime through WINEPATH.
  winpath() { winepath -w "$1" 2>/dev/null; }
  runtime_dirs=("$qt/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
  WINEPATH="$(for d in "${runtime_dirs[@]}"; do printf '%s;' "$(winpath "$d")"; done)"
  export WINEPATH="${WINEPATH%;}"
  set +e
  (cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs" -LE linux-only --timeout 600) 2>&1 |
    tee "$build/ctest.log"
  suite=${PIPESTATUS[0]}
  set -e
  suite_skipped="$(ctest_skipped "$build/ctest.log")"
  wineserver -k 2>/dev/null || true
}
if [ -z "$package_only" ]; then run_suite; fi

# ---- the zip and the installer ------------------------------------------------
step "the zip and the installer"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
zip="$build/talvane-$version-win64.zip"
setup="$build/talvane-$version-win64-setup.exe"
rm -f "$zip" "$setup"
(cd "$build" && cpack -G NSIS >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
# The zip is one folder, Talvane\, holding the same install as the
# installer: its files in sorted order, dated by the last commit, with no
# owner's ids and no folder entries (-X -D), so it is the same bytes
# whoever zips it (the dates are local time in a zip, and this runs in UTC).
stage="$build/zip-stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/Talvane" --strip >"$build/zip-install.log" 2>&1 ||
  { cat "$build/zip-install.log"; exit 1; }
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$stage" && find Talvane -type f | LC_ALL=C sort | zip -q -X -D -@ "$zip")
write_checksums "$build" "$(basename "$zip")" "$(basename "$setup")"
ls -l "$zip" "$setup"
size=$(stat -c %s "$zip")
echo "zip: $((size / 1024)) KiB"
[ "$size" -le $((12 * 1024 * 1024)) ] || die "the zip is over 12 MB"

checks=0 checks_skipped=""
if [ -n "$package_only" ]; then
  :
elif [ -n "$checks_missing" ]; then
  checks_skipped="the checks from outside need $checks_missing, which could not be installed"
else
  step "checks from outside: the unzipped program and the installer under wine"
  "$root/tests/outside/wine_test.sh" "$zip" "$setup" "$build" | tee "$build/wine-checks.log" || checks=$?
  wineserver -k 2>/dev/null || true
  [ "$checks" != 77 ] ||
    checks_skipped="the checks from outside could not run: $(sed -n 's/.*skipped: //p' "$build/wine-checks.log" | tail -n 1)"
fi

step "done"
echo "$zip"
echo "$setup"
[ "$suite" = 0 ] || die "the test suite failed under wine"
[ "$checks" = 0 ] || [ "$checks" = 77 ] || die "checks from outside failed"
[ -z "$checks_skipped" ] || skip "$checks_skipped"
[ -z "$suite_skipped" ] || skip "ctest skipped under wine: $suite_skipped"
