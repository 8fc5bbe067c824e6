#!/usr/bin/env bash
# Installs the build twice, into a temporary prefix and staged under DESTDIR
# as a distribution package would, and checks that the desktop finds what it
# needs: the program, an entry whose Path= holds the four data files, every
# icon size and the metainfo.
# A line for each check that fails (report in scripts/lib/common.sh).
#   install_test.sh <cmake> <build dir> <bindir> <datadir> <app id>
set -u
me=install_test
. "$(dirname "$0")/../../scripts/lib/common.sh"
cmake=$1 build=$2 bindir=$3 datadir=$4 id=$5
here=$(dirname "$0")

tmp=$(mktemp -d)
# Every install rewrites the build's install_manifest.txt; keep the one from
# the developer's own install, which is what an uninstall would go by.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then cp -p "$manifest" "$tmp/manifest"; fi
restore() {
    if [ -f "$tmp/manifest" ]; then cp -p "$tmp/manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap restore EXIT
# Installed location of a GNUInstallDirs directory under a prefix.
under() { case $2 in /*) echo "$2" ;; *) echo "$1/$2" ;; esac; }

# Width x height from a PNG's IHDR chunk, which always starts at byte 16.
png_size() {
    set -- $(od -An -tu1 -j16 -N8 "$1")
    echo "$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))x$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))"
}

# check_tree <tree> <prefix>: files are looked for under <tree>, but the entry
# has to name places under <prefix>, where they will be once installed.
check_tree() {
    local tree=$1 prefix=$2 share entry expected path f out icon size png got
    share="$tree$(under "$prefix" "$datadir")"

    [ -x "$tree$(under "$prefix" "$bindir")/talvane" ] || fail "no executable talvane in $bindir"

    entry="$share/applications/$id.desktop"
    if [ ! -f "$entry" ]; then
        fail "no desktop entry $entry"
        return
    fi
    expected="$(under "$prefix" "$datadir")/talvane/data"
    path=$(sed -n 's/^Path=//p' "$entry")
    [ "$path" = "$expected" ] || fail "Path=$path, expected $expected"
    for f in Airfields.txt BridName.Txt Towns.Txt ColorMap.bmp; do
        [ -s "$tree$path/$f" ] || fail "$f missing from the folder Path= names"
    done
    out=$(desktop-file-validate "$entry" 2>&1)
    [ -z "$out" ] || fail "installed entry: $out"

    icon=$(sed -n 's/^Icon=//p' "$entry")
    for size in 16 22 24 32 48 64 128 256 512; do
        png="$share/icons/hicolor/${size}x${size}/apps/$icon.png"
        if [ -f "$png" ]; then
            got=$(png_size "$png")
            [ "$got" = "${size}x${size}" ] || fail "$png is $got"
        else
            fail "no icon $png"
        fi
    done
    grep -q '<svg' "$share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null ||
        fail "no scalable icon $icon.svg"

    # Checks the metainfo against the installed entry: launchable and id must
    # name a desktop file that is really there.
    sh "$here/appstream_check.sh" validate-tree "$tree$prefix" >"$tmp/tree.log" 2>&1 ||
        { cat "$tmp/tree.log"; fail "appstreamcli validate-tree"; }
}

prefix="$tmp/prefix"
if env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    check_tree "" "$prefix"
else
    cat "$tmp/install.log"
    fail "cmake --install --prefix $prefix"
fi

stage="$tmp/stage"
if DESTDIR="$stage" "$cmake" --install "$build" --prefix /opt/talvane >"$tmp/stage.log" 2>&1; then
    check_tree "$stage" /opt/talvane
else
    cat "$tmp/stage.log"
    fail "DESTDIR=$stage cmake --install --prefix /opt/talvane"
fi

[ "$checks_failed" -eq 0 ] || exit 1
echo "installed and checked under $prefix and DESTDIR $stage"
