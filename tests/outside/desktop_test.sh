#!/usr/bin/env bash
# Drives the real talvane binary on a real desktop and looks at it from
# outside (window manager's view, AT-SPI, screenshot pixels) with
# desktop_checks.py: by default under Xvfb with the openbox window manager,
# input from xdotool; with --wayland natively under sway (headless, no
# XWayland), input from wayvnc, with --wayland=gnome under GNOME Shell
# (headless, no XWayland), input from its virtual devices, and with
# --wayland=kwin under KWin on its virtual output, input from its fake
# devices (--wayland=kwin-windowed: KWin drawn into an X window, for the
# checks that measure pictures, which the virtual output does not give),
# keeping screenshots of the main window at each scale in the folder
# --shots names.
# One line per check; exits non-zero when a check fails. Where the desktop's
# tools or the accessibility bus cannot be had it says why and exits 77,
# which scripts/test.sh counts as skipped.
#   desktop_test.sh [--wayland[=sway|gnome|kwin|kwin-windowed]] [--shots <folder>] [path/to/talvane]   (default: build/app/talvane)
set -uo pipefail
me="desktop test"
wayland=0 compositor=sway shots=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wayland) wayland=1 me="wayland desktop test"; shift ;;
    --wayland=*) wayland=1 compositor="${1#--wayland=}" me="wayland desktop test (${1#--wayland=})"; shift ;;
    --shots) shots=(--shots "$(mkdir -p "$2" && cd "$2" && pwd)"); shift 2 ;;
    *) break ;;
  esac
done
. "$(dirname "$0")/harness.sh"
app="${1:-$root/build/app/talvane}"

# Its tools are optional packages there; one that could not be installed is
# found missing below and skips the test.
"$root/scripts/install-deps.sh" || die "scripts/install-deps.sh failed"
if [ "$wayland" = 0 ]; then harness_need_stage desktop
elif [ "$compositor" = sway ]; then harness_need_stage wayland
else harness_need_stage "$compositor"; fi
[ -x "$app" ] || die "no program at $app"
app="$(realpath "$app")"

harness_begin
if [ "$wayland" = 1 ]; then harness_wayland_desktop "$compositor"; else harness_desktop; fi
harness_copy_data
# KWin drawn into an X window is there for the pictures its virtual
# output cannot give; the rest was checked on that.
only=()
[ "$compositor" != kwin-windowed ] || only=(--pictures)
harness_with_accessibility_bus "$harness_python" "$harness_support/desktop_checks.py" --app "$app" \
  --data "$harness_work/data" "${shots[@]}" "${only[@]}"
rc=$?
[ "$rc" = 77 ] && skip "the accessibility bus did not come up"
exit "$rc"
