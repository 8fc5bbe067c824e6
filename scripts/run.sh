#!/usr/bin/env bash
# Installs what is missing, builds Talvane and starts it on the sample data.
# Without a display it says so and runs under Xvfb, saving a screenshot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/data"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/app/talvane"
fi

shot="$root/build/talvane-screenshot.png"
echo "No display found: starting Talvane under Xvfb instead."
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" & pid=$!
  for i in $(seq 1 50); do
    xdotool search --name "^Talvane$" >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 1
  import -window root "$2"
  kill $pid
' _ "$root/build/app/talvane" "$shot"
echo "Screenshot of the running program: $shot"
