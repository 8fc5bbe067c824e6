#!/usr/bin/env bash
# Configures and builds Talvane with a preset of CMakePresets.json, the
# everyday one (into build/) unless another is named. Extra arguments go to
# CMake's configure step, whose output is kept in <build folder>/configure.log;
# only which arithmetic it chose and what it skipped are shown.
#   scripts/build.sh [preset] [-DNAME=VALUE ...]
# JOBS: compilers at once (scripts/lib/common.sh).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
preset=default
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  preset="$1"
  shift
fi
cd "$root"  # presets name their folders from the source folder
configure_log="$(mktemp)"
trap 'rm -f "$configure_log"' EXIT
if ! cmake --preset "$preset" "$@" >"$configure_log" 2>&1; then
  cat "$configure_log"
  die "configuring the $preset preset failed"
fi
grep -E 'skipped|Route arithmetic:' "$configure_log" || true
cmake --build --preset "$preset" -j"$jobs"
