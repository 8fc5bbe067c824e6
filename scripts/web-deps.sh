#!/usr/bin/env bash
# Builds, once, GNU MPFR for WebAssembly on GMP's mini-gmp, which the route
# arithmetic of the web build needs (route/ExtendedMpfr.h: MPFR at 64 bits,
# since wasm has no x87 long double), from Debian's own source packages
# (gmp, mpfr4) with Debian's emscripten, and prints the folder it is
# installed in (only that goes to stdout; the rest goes to stderr):
#   scripts/web-deps.sh        that folder: include/mpfr.h,
#                              include/mini-gmp.h, lib/libmpfr.a
#
# mini-gmp, GMP's own small C version of its mpn and mpz layers, in place
# of GMP itself: MPFR rounds every result correctly whatever does its limb
# arithmetic, so the digits are the same, and at 64 bits (two or three
# limbs) none of GMP's faster methods for large numbers is ever taken,
# though they are all linked in (Toom-Cook, FFT, divide and conquer), and
# they made GMP most of the page's wasm; mini-gmp is small. MPFR compiles
# mini-gmp.c into libmpfr.a itself (MPFR's doc/mini-gmp), and a program
# that includes mpfr.h defines MPFR_USE_MINI_GMP first (the build does,
# with TALVANE_MPFR_MINI_GMP).
#
# It is kept in ${XDG_CACHE_HOME:-~/.cache}/talvane/gmp-<gmp source
# version>-mpfr-<mpfr source version>-wasm-<hash>/prefix, since MPFR holds
# that very mini-gmp; the hash covers the configure options, the
# compiler flags, emcc's and its clang's versions and the autotools', so a change to any of
# them builds afresh. The versions are those of the source packages the
# host's libgmp-dev and libmpfr-dev were built from (dpkg's source:Version),
# so the web build and the host's portable build round alike. configure is
# remade with the host's autotools first, as Debian's own build does. Static C
# library only. The sources and the build tree live beside the prefix,
# outside the checkout, and are deleted once it is installed; the
# ".complete" stamp is written only after that, so a build cut short is done
# again from scratch. The build paths are mapped away (-ffile-prefix-map)
# and llvm-ar writes no time stamps, so two cache folders get the same
# libmpfr.a.
#
# The build says how long it took (a minute or two). Exits 77 when
# this machine cannot have the tools or the sources: emscripten (or the
# host's libgmp-dev, libmpfr-dev, m4, dpkg-dev) missing and not installable,
# no right to add a deb-src entry, no Debian or Ubuntu archive known to apt,
# or one that offers no source of that version. A download or a build that
# fails on the way fails (exit 1).
#
# Environment it reads: JOBS (compilers at once, scripts/lib/common.sh),
# XDG_CACHE_HOME (where the cache folder is) and NODE_PATH (where
# emscripten's JavaScript tools find their modules; Debian's
# /usr/share/nodejs when unset, since a node from elsewhere does not look
# there).
set -euo pipefail
me=web-deps
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/debsrc.sh"
say() { echo "$me: $*" >&2; }
cache="${XDG_CACHE_HOME:-$HOME/.cache}/talvane"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# source_version <binary package>: the version of the source it was built from.
source_version() {
  local v
  v="$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null)" || true
  [ -n "$v" ] || die "$1 is not installed"
  echo "$v"
}

# ---- how it is configured -----------------------------------------------------
# "none" is MPFR's generic C host; mini-gmp's limbs are C's unsigned long
# (32 bits on wasm32). -Os: a route is a few dozen MPFR calls on 64-bit
# numbers, microseconds whichever way they are compiled, while MPFR is half
# of the page's wasm, which a first visit downloads (-Os makes it an eighth
# smaller than -O2). -flto: the library is LLVM bitcode, which the page's
# link optimises together with the core (CMakeLists.txt).
cflags='-Os -flto -ffile-prefix-map=@dir@/=./'
mpfr_options=(
  --host=none
  --enable-static
  --disable-shared
  --with-mini-gmp=@mini_gmp@
)
# What of the tree is built: MPFR's library alone, since its manual would
# be remade (configure, which its version stamp follows, is newer) and that
# needs makeinfo; its mpfr.pc is installed from the top.
mpfr_subdir=src

# ---- built once, kept ---------------------------------------------------------
# fetched <source package> <version> <folder>: fetches and unpacks that
# source into <folder> and prints the tree's path.
fetched() {
  local package=$1 version=$2 into=$3 src status
  mkdir -p "$into"
  # fetch_debian_source relies on its own exit trap: a subshell whose status
  # is taken without switching set -e off inside it.
  set +e
  src="$(set -e; fetch_debian_source "$package" "$version" "$into")"
  status=$?
  set -e
  [ "$status" = 0 ] || { say "fetching $package's source gave up (exit $status)"; return "$status"; }
  echo "$src"
}

# build_one <name> <source package> <version> <folder>: fetches, configures,
# builds and installs it into <folder>/prefix; @mini_gmp@ in its options is
# $mini_gmp.
build_one() {
  local name=$1 package=$2 version=$3 dir=$4 src start options_var="${1}_options[@]"
  local options=("${!options_var}") subdir_var="${1}_subdir"
  local build="$dir/build-$name" subdir=${!subdir_var}
  src="$(fetched "$package" "$version" "$dir/src-$name")" || return
  # Debian's patches change configure.ac and Makefile.am only, and its build
  # remakes the rest from them (dh_autoreconf): so does this one.
  say "remaking $name's configure (log: $dir/$name-autoreconf.log)"
  (cd "$src" && autoreconf -f -i) >"$dir/$name-autoreconf.log" 2>&1 ||
    { tail -n 20 "$dir/$name-autoreconf.log" >&2; say "autoreconf of $name failed"; return 1; }
  # A date the compiler may write, taken from the source's own changelog.
  export SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)"
  start=$SECONDS
  mkdir -p "$build"
  say "configuring $name $version (log: $dir/$name-configure.log)"
  # configure found by a relative path, so that the compiler is handed the
  # sources by relative paths too: LLVM's bitcode, which the library holds
  # for the link's optimisation, names its source file as it was given,
  # where no prefix map reaches.
  (cd "$build" &&
     emconfigure "$(realpath --relative-to="$build" "$src")/configure" --prefix="$dir/prefix" \
       "${options[@]//@mini_gmp@/$mini_gmp}" \
       CFLAGS="${cflags//@dir@/$dir}") >"$dir/$name-configure.log" 2>&1 ||
    { tail -n 40 "$dir/$name-configure.log" >&2; say "configuring $name failed"; return 1; }
  say "building $name with $jobs jobs (log: $dir/$name-build.log)"
  nice emmake make -C "$build/$subdir" -j"$jobs" >"$dir/$name-build.log" 2>&1 ||
    { tail -n 40 "$dir/$name-build.log" >&2; say "building $name failed"; return 1; }
  { emmake make -C "$build/$subdir" install &&
      { [ "$subdir" = . ] || emmake make -C "$build" install-pkgconfigDATA; }; } >"$dir/$name-install.log" 2>&1 ||
    { tail -n 20 "$dir/$name-install.log" >&2; say "installing $name failed"; return 1; }
  rm -rf "$build" "$dir/src-$name"
  say "$name built in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
}

# cached_build <gmp version> <mpfr version>: the prefix, built first where needed.
cached_build() {
  local gmp_version=$1 mpfr_version=$2 hash dir
  # The hash is of what the compilers are given and of the compilers.
  hash="$( { printf '%s\n' "$cflags" "${mpfr_options[@]}" "$mpfr_subdir"
             emcc --version | head -n 1
             emcc -v 2>&1 | grep -m 1 'clang version'
             gcc --version | head -n 1
             dpkg-query -W -f='${Package} ${Version}\n' autoconf automake libtool; } | sha256sum | cut -c1-12)"
  dir="$cache/gmp-${gmp_version//[^A-Za-z0-9.+-]/_}-mpfr-${mpfr_version//[^A-Za-z0-9.+-]/_}-wasm-$hash"
  # configure takes its flags and paths as words split at spaces.
  case "$dir" in *[[:space:]]*) die "the cache folder's path has a space ($dir): set XDG_CACHE_HOME elsewhere" ;; esac
  if [ ! -f "$dir/.complete" ]; then
    mkdir -p "$cache"
    # Two builds of one folder at once would trample each other's tree; the
    # second waits. Builds of other versions or options go on meanwhile.
    exec 9>"$dir.lock"
    flock 9
  fi
  if [ -f "$dir/.complete" ]; then
    echo "$dir/prefix"
    return 0
  fi

  say "building MPFR $mpfr_version on the mini-gmp of GMP $gmp_version for WebAssembly into $dir (once)"
  rm -rf "$dir"
  mkdir -p "$dir"
  # The same files, modes and dates whoever builds it.
  release_build
  local gmp_src
  gmp_src="$(fetched gmp "$gmp_version" "$dir/src-gmp")" || return
  mini_gmp="$gmp_src/mini-gmp"
  [ -f "$mini_gmp/mini-gmp.c" ] && [ -f "$mini_gmp/mini-gmp.h" ] || die "GMP's source $gmp_version has no mini-gmp"
  build_one mpfr mpfr4 "$mpfr_version" "$dir" || return
  # mpfr.h includes it in place of gmp.h.
  install -m 644 "$mini_gmp/mini-gmp.h" "$dir/prefix/include/"
  rm -rf "$dir/src-gmp"
  # libtool's archives name the folder they were installed in, and a static
  # link has no use for them.
  rm -f "$dir/prefix/lib/"*.la
  touch "$dir/.complete"
  echo "$dir/prefix"
}

[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
need_amd64_debian >&2
# emconfigure and emmake come with emcc; the autotools (and m4) remake
# MPFR's configure and dpkg-parsechangelog reads the dates; the versions
# are the host's packages'.
need_packages emscripten libgmp-dev libmpfr-dev m4 autoconf automake libtool dpkg-dev gcc make >&2
cached_build "$(source_version libgmp-dev)" "$(source_version libmpfr-dev)"
