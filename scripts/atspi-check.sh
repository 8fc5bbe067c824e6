#!/usr/bin/env bash
# Starts Talvane on a private desktop (tests/outside/harness.sh) with the
# accessibility bridge on and lists what a screen reader sees, through
# AT-SPI (Debian: python3-pyatspi, at-spi2-core).
set -euo pipefail
. "$(dirname "$0")/../tests/outside/harness.sh"
"$root/scripts/install-deps.sh" $(stage_packages atspi)
[ -x "$root/build/app/talvane" ] || "$root/scripts/build.sh"
harness_need_stage atspi
harness_begin
harness_desktop 1280x800x24
harness_with_accessibility_bus "$harness_python" "$root/tests/outside/atspi_check.py" \
  --app "$root/build/app/talvane" --data "$root/data"
