#!/usr/bin/env bash
# Installs what is missing, builds Talvane and starts it on the sample data.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it says so and
# runs it on a private desktop instead (tests/outside/harness.sh), saving a
# screenshot. JOBS: compilers at once (scripts/lib/common.sh).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/data"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/app/talvane"
fi

shot="$root/build/talvane-screenshot.png"
echo "No display found: starting Talvane on a private desktop (Xvfb) instead."
. "$root/tests/outside/harness.sh"
harness_need import
harness_begin
harness_desktop 1280x800x24
"$harness_python" "$harness_support/harness.py" screenshot "$shot" -- "$root/build/app/talvane"
echo "Screenshot of the running program: $shot"
