#!/usr/bin/env bash
# Builds Talvane's page into build-web/site/: the static files a web server
# serves as they are, index.html at the root.
#   scripts/build-web.sh
#
# The core (places/ and route/, behind web/Binding.cpp) is compiled with
# Debian's emscripten into build-web/core/, on MPFR (on GMP's mini-gmp)
# built for WebAssembly once and cached (scripts/web-deps.sh). The map picture is the
# sample ColorMap.bmp as the map window reads it, written as PNG by
# tools/map_picture of the everyday build (build/) and served as lossless
# WebP, as the compass faces are. The page's own files come from web/, the
# sample place files from data/, the compass faces and the font from assets/
# (the font as WOFF2, woff2_compress); the scripts, emscripten's glue with
# them, are minified with terser.
# Installs what is missing (scripts/install-deps.sh, and emscripten).
# Exits 77 where emscripten or the GMP and MPFR sources cannot be had.
#
# JOBS: compilers at once (scripts/lib/common.sh).
set -euo pipefail
me=build-web
. "$(dirname "$0")/lib/common.sh"
out="$root/build-web"
site="$out/site"

"$root/scripts/install-deps.sh"
need_packages $(build_packages web)
# Debian's emscripten runs its JavaScript tools with the node on PATH, which
# finds Debian's modules (acorn) by itself only when it is Debian's own.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

deps="$("$root/scripts/web-deps.sh")" || exit $?
[ -f "$deps/include/mpfr.h" ] && [ -f "$deps/include/mini-gmp.h" ] && [ -f "$deps/lib/libmpfr.a" ] ||
  die "scripts/web-deps.sh gave $deps, which holds no MPFR on mini-gmp for WebAssembly"

# The map picture's converter comes from the everyday build, configured
# first where it is not there; only the converter is built.
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset default >/dev/null) || die "configuring the everyday build failed"
fi
cmake --build "$root/build" --target map_picture -j"$jobs" >/dev/null || die "building tools/map_picture failed"

mkdir -p "$out"
say "compiling the core with $(emcc --version | head -n 1)"
emcmake cmake -S "$root" -B "$out/core" -DCMAKE_BUILD_TYPE=MinSizeRel -DTALVANE_MAP_BUILD_PATHS=ON \
  -DMPFR_INCLUDE_DIR="$deps/include" -DMPFR_LIBRARY="$deps/lib/libmpfr.a" -DTALVANE_MPFR_MINI_GMP=ON \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; die "configuring the core failed"; }
cmake --build "$out/core" -j"$jobs" >"$out/build.log" 2>&1 || { cat "$out/build.log"; die "compiling the core failed"; }

# The site, made afresh: nothing of an earlier build lingers in it.
rm -rf "$site"
mkdir -p "$site/data"
cp "$root/web/index.html" "$root/web/manifest.webmanifest" "$site/"
# The style sheet without its comments and spaces (clean-css's first level,
# which only drops and shortens, never merges or reorders rules).
cleancss -O1 "$root/web/style.css" -o "$site/style.css" || die "clean-css could not minify style.css"
cp "$out/core/web/talvane-core.wasm" "$site/"
# The scripts a first visit runs, minified by terser: emscripten writes its
# glue without spaces but with its long names and the code of every
# environment it may meet, and terser shortens the names and drops what
# cannot run; the page's own scripts lose their comments and long names.
# Only names inside each module change: what the page and Node call
# (Module["FS"], the bound class) stays.
minify() { terser "$1" --module --compress --mangle -o "$2" || die "terser could not minify $1"; }
minify "$out/core/web/talvane-core.js" "$site/talvane-core.js"
minify "$root/web/main.js" "$site/main.js"
minify "$root/web/offline.js" "$site/offline.js"
# boot.js is a classic script, written for browsers too old for the rest.
terser "$root/web/boot.js" --compress --mangle -o "$site/boot.js" || die "terser could not minify boot.js"
cp "$root/data/Airfields.txt" "$root/data/BridName.Txt" "$root/data/Towns.Txt" "$site/data/"
# The desktop keeps the TrueType face; the page gets it as WOFF2, the same
# glyphs and tables Brotli-compressed, smaller than the TrueType file
# gzipped.
cp "$root/assets/fonts/TalvaneSans-Bold.ttf" "$out/"
woff2_compress "$out/TalvaneSans-Bold.ttf" >/dev/null || die "woff2_compress could not convert the font"
mv "$out/TalvaneSans-Bold.woff2" "$site/"
cp "$root/assets/icons/talvane-32.png" "$site/icon.png"
# The installed app's icons, as the manifest names them, losslessly packed
# tighter: Chromium fetches one on every first visit, once the page is up
# and has linked the manifest (web/offline.js), to see that the page can be
# installed.
mkdir -p "$site/icons"
for size in 48 192 512; do
  optipng -quiet -o7 -strip all "$root/assets/icons/talvane-$size.png" -out "$site/icons/talvane-$size.png" ||
    die "optipng could not pack talvane-$size.png"
done
# The pictures as lossless WebP, every pixel kept, in about half the bytes
# of the PNGs (the compass faces are the larger part of a first visit).
webp() { cwebp -quiet -lossless -z 9 -metadata none "$1" -o "$2" || die "cwebp could not convert $1"; }
webp "$root/assets/compass_face.png" "$site/compass_face.webp"
webp "$root/assets/compass_face@2x.png" "$site/compass_face@2x.webp"
"$root/build/tools/map_picture" "$root/data/ColorMap.bmp" "$out/map.png"
webp "$out/map.png" "$site/map.webp"

# The licences of what the page is made of: Talvane's own (the Expat text of
# the Debian copyright file), its font's, and GMP's and MPFR's, which are
# compiled into talvane-core.wasm.
mkdir -p "$site/licenses"
python3 - "$root/packaging/copyright" >"$site/licenses/Talvane-MIT.txt" <<'PY'
import re, sys
# The stand-alone paragraph, not a Files paragraph's License line.
m = re.search(r"\n\nLicense: Expat\n((?:[^\n]|\n )*)", open(sys.argv[1], encoding="utf-8").read())
if m:
    print("\n".join("" if l == " ." else l[1:] for l in m.group(1).split("\n")))
PY
[ -s "$site/licenses/Talvane-MIT.txt" ] || die "no Expat licence text in packaging/copyright"
cp "$root/assets/fonts/LICENSE" "$site/licenses/TalvaneSans-OFL.txt"
cp /usr/share/common-licenses/LGPL-3 "$site/licenses/GMP-MPFR-LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$site/licenses/GPL-3.0.txt"
# Last, once every other file is in place: the service worker, stamped
# with a hash of them all, so that any change is a new version for browsers
# that keep the page for offline use.
version="$(python3 "$root/scripts/lib/stamp_service_worker.py" "$site" "$root/web/sw.js")" ||
  die "could not write the service worker"
say "page built in $site (version $version)"
