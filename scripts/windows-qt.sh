#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (MinGW-w64, posix threads) from Debian's own
# qt6-base source package, of the same version as the host's Qt tools (moc,
# rcc and uic are the host's), and prints the folder it is installed in.
# Everything is built once: the result is kept in
#   ${XDG_CACHE_HOME:-~/.cache}/talvane/qt-<version>-win64-<hash>/prefix
# where the hash covers the configure options, the toolchain file and the
# compiler's version, so a change to any of them builds afresh. The source
# and the build tree live beside it, outside the checkout, and are deleted
# once Qt is installed; the ".complete" stamp is written only after that, so
# a build cut short is done again from scratch. About 35 minutes on two
# cores. Only the path goes to stdout; the rest goes to stderr. Exits 77
# when Debian's source package cannot be had (no deb-src access here).
#
# Needs the MinGW compilers, cmake, ninja, dpkg-dev and the host's
# qt6-base-dev-tools installed (scripts/cross-windows.sh installs them); adds
# a deb-src entry for Debian's archive when apt has none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${JOBS:-$(nproc)}"
say() { echo "windows-qt: $*" >&2; }

version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null)" || true
[ -n "$version" ] || { say "qt6-base-dev-tools is not installed"; exit 1; }

# What the program needs and the tests use; the rest is left out so the build
# stays short. tabletevent needs wintab.h, which Debian's source lacks;
# dynamicgl stays on without OpenGL unless told, and then does not compile.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_EXAMPLES=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_tabletevent=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
compiler_version="$(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
hash="$( { printf '%s\n' "${options[@]}" "$compiler_version"
           grep -v '^[[:space:]]*#' "$toolchain"; } | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/talvane"
dir="$cache/qt-${version//[^A-Za-z0-9.+-]/_}-win64-$hash"
prefix="$dir/prefix"

if [ -f "$dir/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Two builds at once would trample each other's tree; the second waits.
exec 9>"$cache/qt-build.lock"
flock 9
if [ -f "$dir/.complete" ]; then
  echo "$prefix"
  exit 0
fi

say "building Qt $version for Windows into $dir (about 35 minutes on 2 cores, once)"
rm -rf "$dir"
mkdir -p "$dir/src"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

# apt-get source needs a deb-src entry. Debian's own archives get one in a
# file of its own, in the same form as the entries that are there already.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $version\$"; then
  list=/etc/apt/sources.list.d/talvane-deb-src.sources
  say "adding deb-src entries for Debian's archive in $list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$list" ] || [ ! -e "$f" ] && continue
    # A stanza is a paragraph; only those of a binary archive on a Debian or
    # Ubuntu mirror are copied, so no third-party source is asked for.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*(debian\.org|ubuntu\.com)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done | $sudo tee "$list" >/dev/null
  # The older one-line form, where the release still uses it.
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\(debian\.org\|ubuntu\.com\).*\)/deb-src \1/p' /etc/apt/sources.list |
      $sudo tee "${list%.sources}.list" >/dev/null
  fi
  "${apt[@]}" update -qq >&2 || say "apt-get update failed"
fi

# apt's download user must be able to write where the source goes.
chmod 777 "$dir/src"
(cd "$dir/src" && apt-get -q source "qt6-base=$version" >"$dir/source.log" 2>&1) || {
  cat "$dir/source.log" >&2
  say "apt-get source qt6-base=$version failed"
  exit 77
}
src="$(find "$dir/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
[ -f "$src/CMakeLists.txt" ] || { say "no qt6-base source tree in $dir/src"; exit 1; }

start=$SECONDS
say "configuring (log: $dir/configure.log)"
cmake -G Ninja -S "$src" -B "$dir/build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >"$dir/configure.log" 2>&1 || {
  tail -n 40 "$dir/configure.log" >&2
  say "configuring Qt failed"
  exit 1
}
say "building with $jobs jobs (log: $dir/build.log)"
nice cmake --build "$dir/build" -j"$jobs" >"$dir/build.log" 2>&1 || {
  tail -n 40 "$dir/build.log" >&2
  say "building Qt failed"
  exit 1
}
cmake --install "$dir/build" >"$dir/install.log" 2>&1 || {
  tail -n 20 "$dir/install.log" >&2
  say "installing Qt failed"
  exit 1
}
rm -rf "$dir/build" "$src"
say "Qt built in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
touch "$dir/.complete"
echo "$prefix"
