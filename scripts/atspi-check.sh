#!/usr/bin/env bash
# Starts Talvane under Xvfb with the accessibility bridge on and lists what a
# screen reader sees, through AT-SPI (Debian: python3-pyatspi, at-spi2-core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" python3-pyatspi at-spi2-core dbus-x11
[ -x "$root/build/app/talvane" ] || "$root/scripts/build.sh"
cd "$root/data"
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  sleep 1
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$1" & pid=$!
  sleep 3
  /usr/bin/python3 "$2"; rc=$?
  kill $pid
  exit $rc
' _ "$root/build/app/talvane" "$root/scripts/atspi_check.py"
