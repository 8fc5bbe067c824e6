#!/bin/sh
# The icons in assets/icons are checked in; this fails when make_icon.cpp
# has changed the drawing and nobody regenerated them.
#   icons_current.sh <make_icon> <assets/icons>
set -eu
make_icon=$1 committed=$2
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
    if ! cmp -s "$f" "$committed/$name"; then
        echo "assets/icons/$name differs from what make_icon draws now"
        stale=1
    fi
done
if [ "$stale" -ne 0 ]; then
    echo "regenerate with: QT_QPA_PLATFORM=offscreen make_icon <source>/assets/icons"
fi
exit "$stale"
