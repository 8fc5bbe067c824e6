#!/usr/bin/env bash
# The Debian package as a user meets it. Builds it with scripts/package-deb.sh,
# installs it with apt-get, checks that the files are where the desktop looks
# for them, starts talvane the way the menu entry does (its Exec in its Path)
# under Xvfb and looks at the window from outside, then purges the package
# and checks that nothing of it is left.
#
# It changes the machine, so it needs root or password-less sudo and apt; it
# says so and skips without them, and when talvane is installed already (it
# would purge the user's copy). Whatever happens, it purges what it installed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
id=io.github.talvane.Talvane
# What a desktop session on Debian or Ubuntu has, whatever runs this test.
session_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games

# --- Inside Xvfb and a D-Bus session: start the program, look at it. -------
# Called back by the main part below as: deb_test.sh --session <exec> <path>
#   <binary> <screenshot> <tmp>
if [ "${1:-}" = --session ]; then
  exec_line=$2 path=$3 binary=$4 shot=$5 tmp=$6
  failed=0
  fail() { echo "FAIL: $*"; failed=1; }
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  bus=$!
  sleep 1
  mkdir -m 700 "$tmp/home" "$tmp/runtime"
  # A clean environment, as the menu would give: nothing of this shell's
  # PATH or working folder may help the program find its files. Exec is
  # split into words as a launcher would; it carries no field codes.
  # shellcheck disable=SC2086
  (cd "$path" && exec env -i HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" \
      PATH="$session_path" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 \
      DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
      QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
      $exec_line) >"$tmp/talvane.log" 2>&1 &
  pid=$!

  # The main window is the program's one normal window; Talvane reports a
  # data file it cannot read in a message box, a dialog, before showing it.
  wid="" dialogs=0
  for _ in $(seq 1 100); do
    for w in $(xdotool search --onlyvisible --pid "$pid" --classname '^talvane$' 2>/dev/null); do
      case $(xprop -id "$w" _NET_WM_WINDOW_TYPE) in
        *DIALOG*) dialogs=$((dialogs + 1)) ;;
        *) wid=$w ;;
      esac
    done
    [ -n "$wid" ] || [ "$dialogs" -gt 0 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  [ "$dialogs" -eq 0 ] || fail "a message box opened at start-up"
  if [ -z "$wid" ]; then
    fail "no main window appeared"
  else
    title=$(xprop -id "$wid" WM_NAME | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p')
    [ "$title" = Talvane ] || fail "window title is '$title'"
    owner=$(xprop -id "$wid" _NET_WM_PID | sed -n 's/.* = //p')
    [ "$owner" = "$pid" ] || fail "the Talvane window belongs to pid '$owner', not the started $pid"
    exe=$(readlink "/proc/$pid/exe") cwd=$(readlink "/proc/$pid/cwd")
    [ "$exe" = "$binary" ] || fail "the running program is $exe, not $binary"
    [ "$cwd" = "$path" ] || fail "it runs in $cwd, not $path"
    /usr/bin/python3 "$here/listed_airfields.py" "$path/Airfields.txt" || fail "airfield list"
    sleep 0.5
    import -window root "$shot" 2>/dev/null || fail "no screenshot"
    colours=$(convert "$shot" -format %k info: 2>/dev/null || echo 0)
    [ "$colours" -gt 16 ] || fail "the screenshot holds $colours colours: nothing drawn"
  fi
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
  else
    fail "talvane exited on its own"
  fi
  wait "$pid" 2>/dev/null
  kill "$bus" 2>/dev/null
  # A purge cannot take away what the program wrote into the user's home.
  written=$(find "$tmp/home" "$tmp/runtime" -mindepth 1)
  [ -z "$written" ] || fail "talvane wrote files a purge leaves behind: $written"
  if [ "$failed" -ne 0 ]; then
    echo "--- talvane's output:"
    cat "$tmp/talvane.log"
  fi
  exit "$failed"
fi

# --- Main part --------------------------------------------------------------
# Exit 77: the stage cannot run on this machine (scripts/test.sh says so).
me="Debian package test"
. "$root/scripts/lib/common.sh"
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null ||
  skip "no apt-get or dpkg here"
for tool in xvfb-run xprop xdotool import dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is missing (an optional package of scripts/install-deps.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is missing (optional in scripts/install-deps.sh)"
can_be_root || skip "installing a package needs root or password-less sudo"
# Known to dpkg in any state but "not-installed": a package only unpacked,
# or removed with its configuration left, is still the user's.
on_machine() {
  local s
  s=$(dpkg-query -W -f='${db:Status-Status}' talvane 2>/dev/null) && [ "$s" != not-installed ]
}
on_machine && skip "talvane is installed on this machine already, and this test ends by purging it"

"$root/scripts/package-deb.sh" || { echo "FAIL: scripts/package-deb.sh"; exit 1; }
cd "$root" || exit 1
debs=(build-deb/talvane_*.deb)
deb="./${debs[0]}"
version=$(dpkg-deb -f "$deb" Version)

tmp=$(mktemp -d)
cleanup() {
  if on_machine; then
    echo "purging talvane left installed by a failed check"
    apt_get -y -q purge talvane >/dev/null 2>&1 || echo "could not purge talvane: do it by hand"
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failed=0
fail() { echo "FAIL: $*"; failed=1; }

echo "installing $deb with apt-get"
if ! install_packages "$deb" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: installing $deb with apt-get"
  exit 1
fi
got=$(dpkg-query -W -f='${db:Status-Status} ${Version}' talvane)
[ "$got" = "installed $version" ] || fail "dpkg says '$got' after the install"
dpkg -L talvane >"$tmp/files"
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
  shot="$root/build-deb/installed-talvane.png"
  echo "starting '$exec_line' in $path under Xvfb"
  # The D-Bus and AT-SPI daemons chatter; show it only with a failure.
  if ! xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
      "$here/deb_test.sh" --session "$exec_line" "$path" "$binary" "$shot" "$tmp" \
      >"$tmp/session.log" 2>&1; then
    cat "$tmp/session.log"
    fail "the installed program, started as the menu does"
  fi
  grep -h '^all .* are listed$' "$tmp/session.log"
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

if [ "$failed" -eq 0 ]; then
  echo "talvane $version installed, started from its menu entry and purged without trace"
fi
exit "$failed"
