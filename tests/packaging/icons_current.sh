#!/bin/sh
# The icons in assets/icons are checked in; this fails when MakeIcon.cpp
# has changed the drawing and nobody regenerated them. The SVG is the
# drawing's own text and must match exactly. The PNGs are rasterised, and
# another machine may round an antialiased edge one colour level apart, so
# they are compared by their decoded pixels with a small tolerance.
#   icons_current.sh <make_icon> <pixels_close> <assets/icons>
set -eu
make_icon=$1 pixels_close=$2 committed=$3
tolerance=4   # colour levels of 255, per channel
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/out"
if ! "$make_icon" "$tmp/out" >"$tmp/log" 2>&1; then
    cat "$tmp/log"
    echo "make_icon failed"
    exit 1
fi
stale=0
for f in "$tmp"/out/*; do
    name=$(basename "$f")
    if [ ! -f "$committed/$name" ]; then
        echo "assets/icons/$name is drawn now but not checked in"
        stale=1
        continue
    fi
    case "$name" in
    *.png) "$pixels_close" "$tolerance" "$committed/$name" "$f" || stale=1 ;;
    *) cmp -s "$f" "$committed/$name" || { echo "assets/icons/$name differs from what make_icon writes now"; stale=1; } ;;
    esac
done
for f in "$committed"/*; do
    [ -e "$tmp/out/$(basename "$f")" ] || { echo "assets/icons/$(basename "$f") is no longer drawn"; stale=1; }
done
if [ "$stale" -ne 0 ]; then
    echo "regenerate with: QT_QPA_PLATFORM=offscreen make_icon <source>/assets/icons"
fi
exit "$stale"
