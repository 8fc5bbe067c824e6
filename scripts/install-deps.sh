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
# reported.
set -euo pipefail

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
optional=(
  xvfb xauth xdotool x11-utils openbox imagemagick
  python3-pyatspi at-spi2-core dbus dbus-x11
  clang llvm libclang-rt-dev
  fonts-dejavu-core   # only the generators in tools/ draw with it
  fonts-liberation2   # only test_fonts reads it, to compare the bundled subset with
  clang-format-14     # the style check: this version and no other
)

. "$(dirname "$0")/apt-helpers.sh"

missing=()
for p in "${required[@]}"; do installed "$p" || missing+=("$p"); done
missing_optional=()
for p in "${optional[@]}"; do installed "$p" || missing_optional+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    if [ ${#missing[@]} -gt 0 ]; then
      echo "install-deps.sh: not root and no sudo; install these first: ${missing[*]}" >&2
      exit 1
    fi
    echo "install-deps.sh: not root and no sudo; optional packages left out: ${missing_optional[*]}"
    exit 0
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq

# An optional package is asked for only where this release has it.
available=()
unavailable=()
for p in "${missing_optional[@]}"; do
  # Read whole before grep looks: grep -q stops at the first match, and
  # under pipefail the SIGPIPE apt-cache then gets would count as "absent".
  policy="$(apt-cache policy "$p" 2>/dev/null || true)"
  if grep -q 'Candidate: [^(]' <<<"$policy"; then
    available+=("$p")
  else
    unavailable+=("$p")
  fi
done
[ ${#unavailable[@]} -gt 0 ] && echo "install-deps.sh: not available here, stages that need them will skip: ${unavailable[*]}"

to_install=("${missing[@]}" "${available[@]}")
[ ${#to_install[@]} -eq 0 ] && exit 0
echo "Installing: ${to_install[*]}"
if ! "${apt[@]}" install -y -qq --no-install-recommends "${to_install[@]}" >/dev/null; then
  # Whatever went wrong, the required packages alone may still go in.
  [ ${#missing[@]} -eq 0 ] || "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "install-deps.sh: some optional packages could not be installed: ${available[*]}"
fi
