#!/usr/bin/env bash
# Configures and builds Talvane with a preset of CMakePresets.json, the
# everyday one (into build/) unless another is named. Extra arguments go to
# CMake's configure step.
#   scripts/build.sh [preset] [-DNAME=VALUE ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset=default
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  preset="$1"
  shift
fi
cd "$root"  # presets name their folders from the source folder
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
