#!/usr/bin/env bash
# Installs what is missing, builds Talvane and starts it on the sample data.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it says so and
# runs it on a private desktop instead (tests/outside/harness.sh), saving a
# screenshot. JOBS: compilers at once (scripts/lib/common.sh).
#   scripts/run.sh          the desktop program
#   scripts/run.sh --web    the page instead (scripts/build-web.sh), served
#                           on 127.0.0.1 only until Ctrl-C, at the address
#                           it prints (port TALVANE_WEB_PORT, default 8250;
#                           0 takes a free one)
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"

if [ "${1:-}" = --web ]; then
  "$root/scripts/build-web.sh"
  exec node "$root/tests/web/serve.mjs" "$root/build-web/site" "${TALVANE_WEB_PORT:-8250}"
fi
[ $# -eq 0 ] || { echo "usage: $0 [--web]" >&2; exit 2; }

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
