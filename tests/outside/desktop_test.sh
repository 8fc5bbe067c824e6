#!/usr/bin/env bash
# Drives the real talvane binary on a real desktop: Xvfb with the openbox
# window manager, input from xdotool, and what the user sees read from outside
# (window manager properties, AT-SPI, screenshot pixels) by desktop_checks.py.
# One line per check; exits non-zero when a check fails. Where Xvfb, openbox
# or the accessibility bus cannot be had it says why and exits 77, which
# scripts/test.sh counts as skipped.
#   desktop_test.sh [path/to/talvane]     (default: build/app/talvane)
set -uo pipefail
me="desktop test"
. "$(dirname "$0")/harness.sh"
app="${1:-$root/build/app/talvane}"

# Its tools are optional packages there; one that could not be installed is
# found missing below and skips the test.
"$root/scripts/install-deps.sh" || die "scripts/install-deps.sh failed"
harness_need_stage desktop
[ -x "$app" ] || die "no program at $app"
app="$(realpath "$app")"

harness_begin
harness_desktop
harness_copy_data
harness_with_accessibility_bus "$harness_python" "$harness_support/desktop_checks.py" --app "$app" --data "$harness_work/data"
rc=$?
[ "$rc" = 77 ] && skip "the accessibility bus did not come up"
exit "$rc"
