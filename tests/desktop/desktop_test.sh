#!/usr/bin/env bash
# Drives the real talvane binary on a real desktop: Xvfb with the openbox
# window manager, input from xdotool, and what the user sees read from outside
# (window manager properties, AT-SPI, screenshot pixels) by desktop_checks.py.
# One line per check; exits non-zero when a check fails. Where Xvfb, openbox
# or the accessibility bus cannot be had it says why and exits 77, which
# scripts/test.sh counts as skipped.
#   desktop_test.sh [path/to/talvane]     (default: build/app/talvane)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
app="${1:-$root/build/app/talvane}"

skip() {
  echo "desktop test skipped: $*"
  exit 77
}

# Its tools are optional packages there; one that could not be installed is
# found missing below and skips the test.
"$root/scripts/install-deps.sh" || echo "desktop test: install-deps.sh failed"
for tool in Xvfb openbox xdotool xprop xwininfo import dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher is not installed"
# Debian's pyatspi lives in the system interpreter, not in one put before it.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi cannot be imported by $python"
if [ ! -x "$app" ]; then
  echo "desktop test: no program at $app"
  exit 1
fi
app="$(realpath "$app")"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n 1 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# Nothing of the caller's desktop or settings reaches the window manager or
# the program: a home, runtime and config folder of their own.
mkdir -m 700 "$work/home" "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_STYLE_OVERRIDE \
  QT_QPA_PLATFORMTHEME SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# A window manager announces itself on the root window when it is running.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  skip "openbox did not start: $(tail -n 1 "$work/openbox.log")"

mkdir "$work/data"
cp "$root/data/"* "$work/data/"

# A session bus of its own, with the accessibility bus on it, as a desktop
# session has; the checks read the program's controls through it.
# The buses' own complaints (an fd limit a container refuses) go to a log;
# the checks keep the caller's stderr on descriptor 3.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  "$1" "$2" --app "$3" --data "$4" 2>&3
  rc=$?
  kill $launcher 2>/dev/null
  exit $rc
' _ "$python" "$here/desktop_checks.py" "$app" "$work/data" 3>&2 2>"$work/dbus.log"
rc=$?
[ "$rc" = 77 ] && skip "the accessibility bus did not come up"
exit "$rc"
