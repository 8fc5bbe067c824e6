#!/usr/bin/env bash
# Builds the whole of Talvane and its tests for 64-bit ARM on this x86-64
# Debian machine, runs the Qt-free tests under qemu-aarch64 (then the Qt
# ones, offscreen), then starts the arm64 talvane through qemu on a private
# desktop (tests/outside/harness.sh) on a copy of data/, computes a route
# and saves a screenshot (tests/outside/arm64_session.py). On arm64
# long double is a 128-bit quad, so this build gets the portable (MPFR)
# route arithmetic: the worked routes of the route tests are its proof.
#
#   scripts/cross-arm64.sh [build folder]        default: build-arm64/
#
# The arm64 libraries (Qt, MPFR, GoogleTest and what they need) are not
# installed: dpkg would insist on upgrading the machine's own amd64 packages
# to the arm64 ones' versions. Their .debs are fetched with apt-get download
# and unpacked with dpkg-deb into <build>/sysroot instead; the compiler is
# Debian's g++-aarch64-linux-gnu with its own C library, and moc, rcc and uic
# are the host's. Needs the arm64 architecture known to apt (the script adds
# it: that changes no installed package). Only the first run fetches them;
# each step prints how long the script has run. Not part of scripts/test.sh.
# Exits 77, saying why, where it cannot run here. JOBS sets how many
# compilers and tests run at once (default 2 here).
set -euo pipefail
me=cross-arm64
. "$(dirname "$0")/../tests/outside/harness.sh"
build="$(made_folder "${1:-$root/build-arm64}")"
sysroot="$build/sysroot"
triple=aarch64-linux-gnu
jobs="${JOBS:-2}"

started=$SECONDS
took() { echo "$(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"; }
step() { echo; echo "==== $* (after $(took))"; }

need_amd64_debian
can_be_root || skip "adding the arm64 architecture to apt needs root or password-less sudo"

# ---- host tools -------------------------------------------------------------
step "host tools"
need_packages $(build_packages arm64) $(stage_packages arm64)
harness_need_stage arm64

# ---- the arm64 sysroot ------------------------------------------------------
# What the toolchain brings itself (C library, libstdc++, their headers) is
# left out of the sysroot so that its headers never shadow the toolchain's;
# the arm64 C library is kept as the run-time root for qemu.
target_packages=(qt6-base-dev qt6-qpa-plugins libmpfr-dev libgtest-dev libgmock-dev libgl-dev)
if [ ! -f "$sysroot/.complete" ]; then
  step "arm64 libraries into $sysroot"
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg (no package changes)"
    as_root dpkg --add-architecture arm64
    apt_get update -qq
  elif ! apt-cache show libc6:arm64 >/dev/null 2>&1; then
    apt_get update -qq
  fi
  debs="$build/debs"
  mkdir -p "$debs"
  # The closure apt would install, arm64 packages only; nothing is installed.
  mapfile -t wanted < <(apt_get -s install --no-install-recommends \
      "${target_packages[@]/%/:arm64}" |
    sed -n 's/^Inst \([^ :]*\):arm64 (\([^ ]*\) .*/\1:arm64=\2/p' |
    grep -Ev '^(libc6-dev|linux-libc-dev|libstdc\+\+-[0-9]+-dev|libgcc-[0-9]+-dev|libcrypt-dev|libnsl-dev|rpcsvc-proto|libtirpc-dev):')
  [ ${#wanted[@]} -gt 0 ] || die "apt found no arm64 packages"
  echo "${#wanted[@]} arm64 packages"
  (cd "$debs" && chmod 777 . && apt-get download -q "${wanted[@]}" >/dev/null)
  echo "fetched into $debs: $(du -sh "$debs" | cut -f1)"
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Absolute symbolic links (libfoo.so -> /lib/...) must stay in the sysroot.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  touch "$sysroot/.complete"
fi

# ---- configure and build ----------------------------------------------------
step "configure and build for arm64 in $build"
toolchain="$build/arm64-toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER $triple-gcc)
set(CMAKE_CXX_COMPILER $triple-g++)
set(CMAKE_LIBRARY_ARCHITECTURE $triple)
set(CMAKE_FIND_ROOT_PATH "$sysroot" /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries' headers come after the toolchain's own.
set(CMAKE_CXX_FLAGS_INIT "-idirafter $sysroot/usr/include/$triple -idirafter $sysroot/usr/include")
set(CMAKE_C_FLAGS_INIT "\${CMAKE_CXX_FLAGS_INIT}")
set(_links "-L$sysroot/usr/lib/$triple -Wl,-rpath-link,$sysroot/usr/lib/$triple -Wl,-rpath-link,$sysroot/lib/$triple")
set(CMAKE_EXE_LINKER_FLAGS_INIT "\${_links}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "\${_links}")
# Tests run through qemu; the guest's /usr/lib is the sysroot's.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;$sysroot)
EOF
(cd "$root" && cmake --preset arm64 -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain") \
  >"$build/configure.log" || { cat "$build/configure.log"; exit 1; }
grep -E 'Route arithmetic' "$build/configure.log" || true
cmake --build "$build" -j"$jobs"
file "$build/app/talvane"

# ---- the Qt-free tests under qemu --------------------------------------------
step "Qt-free tests under qemu-aarch64"
qt_free=(test_route test_places)
(cd "$build" && ctest --output-on-failure -R "^($(IFS='|'; echo "${qt_free[*]}"))\$")

# ---- the Qt tests too, offscreen -------------------------------------------
# packaging_icons_current starts the arm64 make_icon from a shell script,
# which only binfmt_misc could hand to qemu; it is left out.
plugins="$sysroot/usr/lib/$triple/qt6/plugins"
step "Qt tests, offscreen, under qemu-aarch64 (without packaging_icons_current)"
(cd "$build" && QT_PLUGIN_PATH="$plugins" ctest --output-on-failure \
   -E "^($(IFS='|'; echo "${qt_free[*]}")|packaging_icons_current)\$")

# ---- the program itself, under Xvfb through qemu -----------------------------
step "arm64 talvane under Xvfb through qemu"
shot="$build/talvane-arm64.png"
harness_begin
harness_desktop 1280x800x24
harness_copy_data
# Qt finds its plugins from where libQt6Core lies, which qemu hides.
QT_PLUGIN_PATH="$plugins" "$harness_python" "$root/tests/outside/arm64_session.py" --data "$harness_work/data" \
  --screenshot "$shot" --log "$harness_work/talvane.out" -- qemu-aarch64 -L "$sysroot" "$build/app/talvane" ||
  { cat "$harness_work/talvane.out"; die "the arm64 talvane did not compute a route under Xvfb"; }
echo "Screenshot of the arm64 talvane with a computed route: $shot"
echo "cross-arm64: took $(took)"
