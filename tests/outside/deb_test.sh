#!/usr/bin/env bash
# The Debian package as a user meets it. Builds it with scripts/package-deb.sh
# (or takes the one named, `deb_test.sh file.deb`: a package built on
# another release, which must serve this one too), installs it with
# apt-get, checks that the files are where the desktop looks for them,
# starts talvane the way the menu entry does (its Exec in its Path) on a
# private desktop (tests/outside/harness.sh) and looks at the window from
# outside (deb_session.py), then purges the package and checks that nothing
# of it is left.
#
# It changes the machine, so it needs root or password-less sudo and apt; it
# says so and skips without them, and when talvane is installed already (it
# would purge the user's copy). Whatever happens, it purges what it installed.
#
# One line per check, "ok" or "FAIL" (report in scripts/lib/common.sh). Exit
# 77 (scripts/test.sh says "skipped") only for what this machine lacks, and
# only before any check has failed.
set -uo pipefail
id=io.github.talvane.Talvane
me="Debian package test"
. "$(dirname "$0")/harness.sh"
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null ||
  skip "no apt-get or dpkg here"
# The optional packages of scripts/install-deps.sh that start it and look at it.
harness_need_stage package
can_be_root || skip "installing a package needs root or password-less sudo"
# Known to dpkg in any state but "not-installed": a package only unpacked,
# or removed with its configuration left, is still the user's.
on_machine() {
  local s
  s=$(dpkg-query -W -f='${db:Status-Status}' talvane 2>/dev/null) && [ "$s" != not-installed ]
}
on_machine && skip "talvane is installed on this machine already, and this test ends by purging it"

if [ $# -gt 0 ]; then
  deb="$(realpath -e "$1")" || { fail "the package $1 is there"; exit 1; }
else
  "$root/scripts/package-deb.sh" || { fail "scripts/package-deb.sh builds the package"; exit 1; }
  debs=("$root"/build-deb/talvane_*.deb)
  deb="${debs[0]}"
fi
cd "$root" || exit 1
version=$(dpkg-deb -f "$deb" Version) && [ -n "$version" ] ||
  { fail "dpkg-deb reads the version of $deb"; exit 1; }

harness_begin
tmp="$harness_work"
purge_leftover() {
  if on_machine; then
    echo "purging talvane left installed by a failed check"
    apt_get -y -q purge talvane >/dev/null 2>&1 || echo "could not purge talvane: do it by hand"
  fi
}
harness_on_exit purge_leftover

echo "installing $deb with apt-get"
if ! install_packages "$deb" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  fail "apt-get installs $deb"
  exit 1
fi
got=$(dpkg-query -W -f='${db:Status-Status} ${Version}' talvane)
[ "$got" = "installed $version" ] || fail "dpkg says '$got' after the install"
dpkg -L talvane >"$tmp/files" && [ -s "$tmp/files" ] || { fail "dpkg lists the package's files"; exit 1; }
ours() { grep -qxF "$1" "$tmp/files"; }

# Where the desktop looks: the entry in XDG_DATA_DIRS' applications/, the
# command on the session's PATH, the data in the entry's Path=, the icon in
# the hicolor theme, the metainfo where software centres read it.
entry=/usr/share/applications/$id.desktop
if ! ours "$entry"; then
  fail "the package has no $entry"
  exit 1
fi
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path=$(sed -n 's/^Path=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")

# What a desktop session on Debian or Ubuntu has on its PATH.
session_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
binary=$(PATH=$session_path command -v "${exec_line%% *}")
if [ -z "$binary" ] || ! ours "$binary"; then
  fail "Exec=$exec_line is not a command of the package on $session_path"
fi
[ -n "$binary" ] && ldd "$binary" | grep 'not found' && fail "libraries missing for $binary"
for f in Airfields.txt BridName.Txt Towns.Txt ColorMap.bmp; do
  ours "$path/$f" && [ -s "$path/$f" ] || fail "Path=$path holds no $f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  ours "/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" || fail "no ${size}px icon $icon"
done
ours "/usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "no scalable icon $icon"
metainfo=/usr/share/metainfo/$id.metainfo.xml
if ours "$metainfo"; then
  grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -qF "<release version=\"$version\"" "$metainfo" ||
    fail "the metainfo's release is not the package's version $version"
else
  fail "no $metainfo"
fi
for f in /usr/share/doc/talvane/copyright /usr/share/doc/talvane/changelog.gz \
         /usr/share/man/man6/talvane.6.gz; do
  ours "$f" || fail "no $f"
done

if [ -n "$binary" ] && [ -d "$path" ]; then
  shot="$(dirname "$deb")/installed-talvane.png"
  echo "starting '$exec_line' in $path on a private desktop"
  harness_desktop 1280x800x24
  mkdir "$tmp/session"
  harness_with_accessibility_bus "$harness_python" "$harness_support/deb_session.py" --exec "$exec_line" --path "$path" \
    --session-path "$session_path" --binary "$binary" --screenshot "$shot" --scratch "$tmp/session" ||
    fail "the installed program, started as the menu does"
  [ -f "$shot" ] && echo "screenshot of the installed program: $shot"
fi

echo "apt-get purge talvane"
if apt_get -y -q purge talvane >"$tmp/purge.log" 2>&1; then
  on_machine && fail "dpkg still lists talvane after the purge"
  # Folders may stay when another package shares them; nothing else may.
  while IFS= read -r f; do
    [ "$f" = /. ] && continue
    [ -e "$f" ] || [ -L "$f" ] || continue
    if [ -d "$f" ] && [ ! -L "$f" ] && dpkg-query -S "$f" >/dev/null 2>&1; then continue; fi
    fail "left after the purge: $f"
  done <"$tmp/files"
  compgen -G "/var/lib/dpkg/info/talvane.*" >/dev/null && fail "dpkg's records of talvane remain"
else
  cat "$tmp/purge.log"
  fail "apt-get purge talvane"
fi

if [ "$checks_failed" -eq 0 ]; then
  echo "talvane $version installed, started from its menu entry and purged without trace"
fi
[ "$checks_failed" -eq 0 ]
