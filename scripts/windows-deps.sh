#!/usr/bin/env bash
# Builds, once, a library Talvane for Windows needs that Debian ships for
# Linux only, from Debian's own source package, with the MinGW-w64 compilers
# (posix threads) of cmake/mingw-w64-x86_64.cmake, and prints the folder it
# is installed in (only that goes to stdout; the rest goes to stderr):
#   scripts/windows-deps.sh qt          Qt (qt6-base) Core, Gui, Widgets, Test
#   scripts/windows-deps.sh googletest  GoogleTest and GoogleMock, for the tests
#
# Each is kept in ${XDG_CACHE_HOME:-~/.cache}/talvane/<name>-<source
# version>-win64-<hash>/prefix, where the hash covers the configure options,
# the toolchain file and the compiler's version, so a change to any of them
# builds afresh. The version is that of the source package the host's own
# build was made from (dpkg's source:Version, which a binary-only rebuild
# does not change): Qt's moc, rcc and uic are the host's and must match. The
# source and the build tree live beside the prefix, outside the checkout, and
# are deleted once it is installed; the ".complete" stamp is written only
# after that, so a build cut short is done again from scratch. The build
# paths are mapped away (-ffile-prefix-map) and the toolchain writes no time
# stamps, so two cache folders get the same bytes (scripts/reproduce.sh qt).
#
# Qt's build is by far the longer; each build says how long it took. Exits 77 when
# this machine cannot have Debian's qt6-base source: no right to add a
# deb-src entry, no Debian or Ubuntu archive known to apt, or an archive
# that offers no source of that version. A download or a build that fails
# on the way fails (exit 1).
# Needs the MinGW compilers, cmake, ninja, dpkg-dev and the host's
# qt6-base-dev-tools and googletest (scripts/cross-windows.sh installs them).
#
# Environment it reads: JOBS (compilers at once, scripts/lib/common.sh) and
# XDG_CACHE_HOME (where the cache folder is).
set -euo pipefail
me=windows-deps
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/debsrc.sh"
say() { echo "$me: $*" >&2; }
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/talvane"

# source_version <binary package>: the version of the source it was built from.
source_version() {
  local v
  v="$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null)" || true
  [ -n "$v" ] || die "$1 is not installed"
  echo "$v"
}

# ---- how each is fetched and configured -------------------------------------
# What the program needs and the tests use; the rest is left out so the build
# stays short: modules, the image formats but PNG and BMP (and ICO), the text
# formats but HTML, the Direct2D platform plugin (direct2d1_1: direct2d
# itself would take the DirectWrite font engine out of Qt Gui too), the tools
# Qt builds for a target (qmake, androiddeployqt) and the widgets Talvane
# shows none of. Release builds for size, not speed: a shorter compile,
# smaller DLLs, and nothing Talvane does waits on Qt's speed.
# The offscreen platform the tests run on draws with FreeType, so it stays.
# tabletevent needs wintab.h, which Debian's source lacks; dynamicgl stays
# on without OpenGL unless told, and then does not compile.
qt_options=(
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
  -DFEATURE_optimize_size=ON
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_qmake=OFF
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_sessionmanager=OFF
  -DFEATURE_itemmodeltester=OFF
  -DFEATURE_calendarwidget=OFF
  -DFEATURE_datetimeedit=OFF
  -DFEATURE_mdiarea=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_colordialog=OFF
  -DFEATURE_filedialog=OFF
  -DFEATURE_undoview=OFF
  -DFEATURE_columnview=OFF
  -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF
  -DFEATURE_fontcombobox=OFF
  -DFEATURE_keysequenceedit=OFF
  -DFEATURE_splashscreen=OFF
  -DFEATURE_toolbox=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
googletest_options=(
  -DCMAKE_BUILD_TYPE=Release
  -Dgtest_disable_pthreads=OFF
)

# fetch_qt <version> <folder>: unpacks Debian's qt6-base source there and
# prints the source tree's path.
fetch_qt() {
  local src
  src="$(fetch_debian_source qt6-base "$@")" || return
  [ -f "$src/CMakeLists.txt" ] || { say "no qt6-base source tree in $2"; return 1; }
  echo "$src"
}

# fetch_googletest <version> <folder>: Debian's googletest package is the source.
fetch_googletest() {
  [ -f /usr/src/googletest/CMakeLists.txt ] || { say "googletest is not installed"; return 1; }
  echo /usr/src/googletest
}

# ---- built once, kept ---------------------------------------------------------
# cached_build <name> <version>: the prefix, built first where needed.
cached_build() {
  local name=$1 version=$2 options_var="${1}_options[@]"
  local options=("${!options_var}")
  # The build's own folder, mapped away in every path the compiler writes,
  # whichever cache folder it is in. Qt records the toolchain file it was
  # configured with, so it is a copy kept in that folder, not the
  # checkout's: Qt names no checkout.
  # Quoted for the shell that runs each compile, in case the cache folder's
  # name has a space: CMake splits its flags at spaces.
  local flags='"-ffile-prefix-map=@dir@=."'
  options+=("-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_TOOLCHAIN_FILE=@dir@/toolchain.cmake")
  local hash dir prefix src start status
  # The hash is of what the compiler is given; the quotes are the shell's.
  hash="$( { printf '%s\n' "${options[@]//\"/}" "$(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
             grep -v '^[[:space:]]*#' "$toolchain"; } | sha256sum | cut -c1-12)"
  dir="$cache/$name-${version//[^A-Za-z0-9.+-]/_}-win64-$hash"
  prefix="$dir/prefix"
  if [ ! -f "$dir/.complete" ]; then
    mkdir -p "$cache"
    # Two builds of one folder at once would trample each other's tree; the
    # second waits. Builds of other versions or options go on meanwhile.
    exec 9>"$dir.lock"
    flock 9
  fi
  if [ -f "$dir/.complete" ]; then
    echo "$prefix"
    return 0
  fi

  say "building $name $version for Windows into $dir (once)"
  rm -rf "$dir"
  mkdir -p "$dir/src"
  cp "$toolchain" "$dir/toolchain.cmake"
  # fetch_qt relies on set -e and its own exit trap: a subshell whose
  # status is taken without switching set -e off inside it.
  set +e
  src="$(set -e; "fetch_$name" "$version" "$dir/src")"
  status=$?
  set -e
  [ "$status" = 0 ] || { say "fetching $name's source gave up (exit $status)"; return "$status"; }
  # The same files, modes and dates whoever builds it, and a date the
  # compiler may write taken from the source's own changelog.
  release_build
  [ ! -f "$src/debian/changelog" ] ||
    export SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)"
  start=$SECONDS
  say "configuring (log: $dir/configure.log)"
  cmake -G Ninja -S "$src" -B "$dir/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]//@dir@/$dir}" >"$dir/configure.log" 2>&1 ||
    { tail -n 40 "$dir/configure.log" >&2; say "configuring $name failed"; return 1; }
  say "building with $jobs jobs (log: $dir/build.log)"
  nice cmake --build "$dir/build" -j"$jobs" >"$dir/build.log" 2>&1 ||
    { tail -n 40 "$dir/build.log" >&2; say "building $name failed"; return 1; }
  cmake --install "$dir/build" >"$dir/install.log" 2>&1 ||
    { tail -n 20 "$dir/install.log" >&2; say "installing $name failed"; return 1; }
  rm -rf "$dir/build" "$dir/src"
  say "$name built in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
  touch "$dir/.complete"
  echo "$prefix"
}

case "${1:-}" in
  qt) package=qt6-base-dev-tools ;;
  googletest) package=googletest ;;
  *) echo "usage: $0 qt|googletest" >&2; exit 2 ;;
esac
version="$(source_version "$package")"
cached_build "$1" "$version"
