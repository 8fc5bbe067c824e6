#!/usr/bin/env bash
# Builds the Debian package build-deb/talvane_<version>_<arch>.deb (the
# "package" preset) with Debian's compiler and hardening flags, then runs lintian
# on it, which must report no error. Prints the package's size and the
# dependencies dpkg-shlibdeps found, and writes its checksum into
# build-deb/SHA256SUMS. Arguments go on to CMake, for example
# -DTALVANE_MAINTAINER="Name <address>".
#
# The same commit gives the same package, byte for byte, in any folder, at
# any time, for any user, umask, locale or time zone (scripts/reproduce.sh
# deb checks it): file dates are the last commit's (SOURCE_DATE_EPOCH), the
# build folder is mapped away in the binary and its debug data, and modes
# do not follow the caller's umask.
#
# JOBS sets how many compilers run at once (scripts/lib/common.sh).
set -euo pipefail
me=package-deb
. "$(dirname "$0")/lib/common.sh"
"$root/scripts/install-deps.sh"
# The folders the install creates go into the package as they are; Debian
# wants 0755 whatever umask the builder works with.
release_build "$root"
out="$root/build-deb"

cd "$root"  # dpkg-buildflags maps this folder to "." in the debug paths
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"  # CMake does not read CPPFLAGS
# The build folder is built on from run to run; only one configured with
# other flags or options is started afresh, so that no package carries
# options nobody asked for.
configured_with="$CXXFLAGS|$LDFLAGS|$*"
if [ -d "$out" ] && [ "$(cat "$out/.configured-with" 2>/dev/null)" != "$configured_with" ]; then
  rm -rf "$out"
fi
cmake --preset package "$@" >/dev/null
printf '%s' "$configured_with" >"$out/.configured-with"
cmake --build --preset package -j"$jobs"
rm -f "$out"/talvane_*.deb
(cd "$out" && cpack -G DEB >/dev/null)

debs=("$out"/talvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no talvane .deb in $out"; exit 1; }
deb="${debs[0]}"

# Errors fail the build; warnings are printed (CONTRIBUTING.md explains the notes).
# Lintian warns on stderr when run as root, which says nothing of the package.
echo "lintian $(basename "$deb"):"
if ! lintian --fail-on error "$deb" 2>/dev/null | tee "$out/lintian.log"; then
  echo "lintian found errors in $deb"
  exit 1
fi
[ -s "$out/lintian.log" ] || echo "  (nothing to report)"

write_checksums "$out" "$(basename "$deb")"
echo "package: $deb"
echo "  size:      $(stat -c %s "$deb") bytes ($(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
echo "  Depends:   $(dpkg-deb -f "$deb" Depends)"
echo "  Recommends: $(dpkg-deb -f "$deb" Recommends)"
echo "  SHA-256:   $(cut -d' ' -f1 "$out/SHA256SUMS")"
