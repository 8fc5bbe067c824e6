#!/usr/bin/env bash
# Builds the Debian package build-deb/talvane_<version>_<arch>.deb from a
# fresh build with Debian's compiler and hardening flags, then runs lintian
# on it, which must report no error. Prints the package's size and the
# dependencies dpkg-shlibdeps found. Arguments go on to CMake, for example
# -DTALVANE_MAINTAINER="Name <address>".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
out="$root/build-deb"

# A package from a leftover cache could carry options nobody asked for.
rm -rf "$out"
# The folders the install creates go into the package as they are; Debian
# wants 0755 whatever umask the builder works with.
umask 022
cd "$root"  # dpkg-buildflags maps this folder to "." in the debug paths
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"  # CMake does not read CPPFLAGS
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTALVANE_BUILD_TESTS=OFF -DTALVANE_BUILD_BENCH=OFF -DTALVANE_BUILD_TOOLS=OFF "$@" >/dev/null
cmake --build "$out" -j"$(nproc)"
(cd "$out" && cpack -G DEB >/dev/null)

debs=("$out"/talvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no talvane .deb in $out"; exit 1; }
deb="${debs[0]}"

# Errors fail the build; warnings are printed and explained in the README.
# Lintian warns on stderr when run as root, which says nothing of the package.
echo "lintian $(basename "$deb"):"
if ! lintian --fail-on error "$deb" 2>/dev/null | tee "$out/lintian.log"; then
  echo "lintian found errors in $deb"
  exit 1
fi
[ -s "$out/lintian.log" ] || echo "  (nothing to report)"

echo "package: $deb"
echo "  size:      $(stat -c %s "$deb") bytes ($(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
echo "  Depends:   $(dpkg-deb -f "$deb" Depends)"
