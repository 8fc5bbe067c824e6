#!/usr/bin/env bash
# Installs, with apt-get, whatever Talvane needs to build, test and run that
# this Debian machine does not have yet. Does nothing when all is there.
# Extra package names given as arguments are required too.
#
# The required packages exist under these names on every Debian and Ubuntu
# release that ships Qt 6. The optional ones serve stages that say so and
# skip where they are missing (the fuzzers, the desktop checks under Xvfb;
# the windows draw with the font the program carries, not with these):
# each is installed when this release has it, and a missing one is only
# reported. Needs root or password-less sudo for what is missing; it never
# asks for a password, and never removes a package to make room.
set -euo pipefail
me=install-deps
. "$(dirname "$0")/lib/common.sh"

required=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmpfr-dev
  libx11-dev
  desktop-file-utils appstream
  dpkg-dev file lintian python3-debian
  "$@"
)
# The desktop, wayland and package stages' tools come from their one list
# (stage_tools in scripts/lib/common.sh).
mapfile -t stage_tool_packages < <(stage_packages desktop wayland package; plasma_theme_packages; compositor_packages)
optional=(
  "${stage_tool_packages[@]}"
  clang llvm libclang-rt-dev
  fonts-dejavu-core   # only the generators in tools/ draw with it
  fonts-liberation2   # only test_fonts reads it, to compare the bundled subset with
  clang-format-19     # the style check: this version and no other
)

mapfile -t missing_required < <(missing "${required[@]}")
mapfile -t missing_optional < <(missing "${optional[@]}")
[ ${#missing_required[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

if ! can_be_root; then
  [ ${#missing_required[@]} -eq 0 ] ||
    die "not root and no password-less sudo; install these first: ${missing_required[*]}"
  say "not root and no password-less sudo; optional packages left out: ${missing_optional[*]}"
  exit 0
fi
apt_update || die "apt-get update failed"

# An optional package is asked for only where this release has it.
optional_here=() optional_absent=()
for p in "${missing_optional[@]}"; do
  if available "$p"; then optional_here+=("$p"); else optional_absent+=("$p"); fi
done
[ ${#optional_absent[@]} -eq 0 ] ||
  say "not available here, stages that need them will skip: ${optional_absent[*]}"

to_install=("${missing_required[@]}" "${optional_here[@]}")
[ ${#to_install[@]} -gt 0 ] || exit 0
say "installing ${to_install[*]}"
if ! install_packages "${to_install[@]}"; then
  # Whatever went wrong, the required packages alone may still go in.
  [ ${#missing_required[@]} -eq 0 ] || install_packages "${missing_required[@]}" ||
    die "the required packages could not be installed: ${missing_required[*]}"
  say "some optional packages could not be installed: ${optional_here[*]}"
fi
