#!/usr/bin/env bash
# Builds Talvane for 64-bit Windows on this Debian machine, runs its whole
# test suite under wine, makes the zip and the installer, and checks them
# from outside: the unzipped talvane.exe under wine on Xvfb, and the
# installer run silently, then its uninstaller.
#
#   scripts/cross-windows.sh [build folder]        default: build-win64/
#
# Leaves in the build folder:
#   talvane-<version>-win64.zip          one folder, Talvane\, to unzip and run
#   talvane-<version>-win64-setup.exe    a per-user installer (no administrator)
#   talvane-win64.png                    a screenshot of the program under wine
#
# The compilers are Debian's MinGW-w64 ("posix" threads), and Qt is built
# for Windows from Debian's own qt6-base source by scripts/windows-qt.sh, once
# (about a quarter of an hour on two cores), into
# ${XDG_CACHE_HOME:-~/.cache}/talvane; GoogleTest, for the tests, likewise
# from Debian's googletest source, in a minute. After that a run costs
# Talvane's build, the tests and the checks. Installs what it needs with
# apt-get (never removing anything). Exits 77 where that cannot be done, or
# this is not an amd64 Debian-like machine, saying why.
#   TALVANE_WINE_CHECKS=0   builds, tests and packages, without the checks
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-win64}"
build="$(mkdir -p "$build" && cd "$build" && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${JOBS:-$(nproc)}"
started=$SECONDS

step() { echo; echo "==== $* ($(( SECONDS - started )) s)"; }
skip() { echo "cross-windows: skipped: $*"; exit 77; }

# ---- what it needs ------------------------------------------------------------
command -v apt-get >/dev/null && command -v dpkg >/dev/null ||
  skip "this is not a Debian-like machine (no apt-get or dpkg)"
[ "$(dpkg --print-architecture)" = amd64 ] ||
  skip "it cross-builds from amd64; this machine is $(dpkg --print-architecture)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

required=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth
  cmake ninja-build dpkg-dev python3 nsis zip unzip
  qt6-base-dev qt6-base-dev-tools googletest
)
# The checks from outside drive the program with these; without them they
# are left out, saying so.
optional=(openbox xdotool x11-utils xclip imagemagick)
. "$root/scripts/apt-helpers.sh"
missing=() missing_optional=()
for p in "${required[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${optional[@]}"; do installed "$p" || missing_optional+=("$p"); done
if [ $((${#missing[@]} + ${#missing_optional[@]})) -gt 0 ] && [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  [ ${#missing[@]} -eq 0 ] || skip "installing ${missing[*]} needs root or password-less sudo"
  echo "cross-windows: not root and no password-less sudo; the checks that need ${missing_optional[*]} are left out"
  missing_optional=()
fi
if [ $((${#missing[@]} + ${#missing_optional[@]})) -gt 0 ]; then
  step "installing ${missing[*]} ${missing_optional[*]}"
  "${apt[@]}" update -qq || true
  if [ ${#missing[@]} -gt 0 ]; then
    status=0
    install_keeping_all "${missing[@]}" || status=$?
    [ "$status" != 2 ] || skip "installing ${missing[*]} would remove packages"
    [ "$status" = 0 ] || skip "apt-get could not install ${missing[*]}"
  fi
  for p in "${missing_optional[@]}"; do
    "${apt[@]}" install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
      echo "cross-windows: $p could not be installed; the checks that need it are left out"
  done
fi

# ---- Qt and GoogleTest for Windows, built once ------------------------------
step "Qt for Windows"
qt="$("$root/scripts/windows-qt.sh")" || {
  status=$?
  [ "$status" != 77 ] || skip "Debian's qt6-base source package could not be fetched"
  exit "$status"
}
echo "Qt: $qt"

gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
gtest_hash="$( { x86_64-w64-mingw32-g++-posix --version | head -n 1
                 grep -v '^[[:space:]]*#' "$toolchain"; } | sha256sum | cut -c1-12)"
gtest="${XDG_CACHE_HOME:-$HOME/.cache}/talvane/googletest-${gtest_version//[^A-Za-z0-9.+-]/_}-win64-$gtest_hash"
if [ ! -f "$gtest/.complete" ]; then
  step "GoogleTest for Windows into $gtest"
  rm -rf "$gtest"
  mkdir -p "$gtest"
  cmake -G Ninja -S /usr/src/googletest -B "$gtest/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest/prefix" -Dgtest_disable_pthreads=OFF \
    >"$gtest/configure.log" 2>&1 || { cat "$gtest/configure.log"; exit 1; }
  nice cmake --build "$gtest/build" -j"$jobs" >"$gtest/build.log" 2>&1 ||
    { tail -n 30 "$gtest/build.log"; exit 1; }
  cmake --install "$gtest/build" >/dev/null
  rm -rf "$gtest/build"
  touch "$gtest/.complete"
fi
gtest="$gtest/prefix"

# ---- Talvane ------------------------------------------------------------------
step "configure and build Talvane for Windows in $build"
# ctest starts each test .exe through wine, in a prefix of the build's own.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEARCH=win64
# No menu entries on this machine's desktop from the installer's shortcut,
# and no offer to download Mono or Gecko into the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
(cd "$root" && cmake --preset windows -B "$build" \
  -DCMAKE_FIND_ROOT_PATH="$qt;$gtest" -DCMAKE_PREFIX_PATH="$qt;$gtest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)") \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
grep -E 'Route arithmetic' "$build/configure.log" || true
nice cmake --build "$build" -j"$jobs"

# ---- the suite under wine -----------------------------------------------------
step "the test suite under wine (a fresh prefix in $WINEPREFIX)"
if [ ! -f "$WINEPREFIX/.talvane-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
  timeout 120 wineserver -w || true
  touch "$WINEPREFIX/.talvane-ready"
fi
# The tests find Qt's DLLs and the MinGW runtime through WINEPATH.
winpath() { winepath -w "$1" 2>/dev/null; }
runtime_dirs=("$qt/bin"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH="$(for d in "${runtime_dirs[@]}"; do printf '%s;' "$(winpath "$d")"; done)"
export WINEPATH="${WINEPATH%;}"
suite=0
(cd "$build" && ctest --output-on-failure -j"$jobs" -LE linux-only --timeout 600) || suite=$?
wineserver -k 2>/dev/null || true

# ---- the zip and the installer ------------------------------------------------
step "the zip and the installer"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
zip="$build/talvane-$version-win64.zip"
setup="$build/talvane-$version-win64-setup.exe"
rm -f "$zip" "$setup"
(cd "$build" && cpack -G "ZIP;NSIS" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
ls -l "$zip" "$setup"
size=$(stat -c %s "$zip")
echo "zip: $((size / 1024)) KiB"
if [ "$size" -gt $((12 * 1024 * 1024)) ]; then
  echo "cross-windows: the zip is over 12 MB" >&2
  exit 1
fi

if [ "${TALVANE_WINE_CHECKS:-1}" != 0 ]; then
  step "checks from outside: the unzipped program and the installer under wine"
  checks=0
  "$root/tests/windows/wine_test.sh" "$zip" "$setup" "$build" || checks=$?
  wineserver -k 2>/dev/null || true
  [ "$checks" = 0 ] || [ "$checks" = 77 ] || { echo "cross-windows: checks from outside failed"; exit 1; }
fi

step "done"
[ "$suite" = 0 ] || { echo "cross-windows: the test suite failed under wine"; exit 1; }
echo "$zip"
echo "$setup"
