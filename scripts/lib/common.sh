# Sourced by every script of Talvane's that installs, builds or checks:
# what each of them needs, written once.
#   - root for apt: as root, or through password-less sudo, never a prompt;
#   - packages installed without removing or replacing anything;
#   - skip: a check that cannot run here says why and exits 77, which
#     scripts/test.sh reports as skipped, never as passed; only for a tool
#     or a right this machine lacks, never for a fault on the way, and never
#     once a check has failed;
#   - report: one line a check, "ok   <what>" or "FAIL <what> -- <detail>",
#     as tests/outside/harness.py's report() prints it.
# A script sets `me` (the name it speaks under) before sourcing this, or
# is named after its file. It gets `root`, the checkout's top folder.
# Environment it reads:
#   JOBS   how many compilers and tests run at once, in every build and
#          ctest run of the scripts (default: one per core)
#   TALVANE_APT_UPDATED  set by apt_update itself, so that apt's lists are
#          read once per run however many scripts ask; not set by hand
me="${me:-$(basename "$0" .sh)}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
jobs="${JOBS:-$(nproc)}"

say() { echo "$me: $*"; }
die() { echo "$me: $*" >&2; exit 1; }
skip() {
  if [ "$checks_failed" -gt 0 ]; then
    echo "$me: FAILED: $checks_failed checks failed before it had to stop: $*"
    exit 1
  fi
  echo "$me: skipped: $*"
  exit 77
}

# report <status> <what> [<detail>]: one check's line, "ok" for status 0,
# else "FAIL" with the detail, counted in checks_failed.
checks_failed=0
report() {
  if [ "$1" = 0 ]; then
    echo "ok   $2"
  else
    echo "FAIL $2${3:+ -- $3}"
    checks_failed=$((checks_failed + 1))
  fi
}
# check <what> <command...>: runs the command and reports whether it held.
check() {
  local what=$1
  shift
  if "$@"; then report 0 "$what"; else report 1 "$what"; fi
}
# fail <what> [<detail>]: a check that did not hold.
fail() { report 1 "$@"; }

# Whether apt can be run as root here without anyone typing a password.
can_be_root() {
  [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }
}
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}
# Talvane's scripts take turns with apt (scripts/test.sh runs some at once):
# installing waits for another's lock (DPkg::Lock::Timeout), but apt-get
# update gives up at once where another holds the lists. The lock is the
# system's own, as apt's are: a Debian tree of scripts/in-debian.sh, which
# shares this machine's /tmp, has its own.
apt_get() {
  as_root flock /var/lib/apt/talvane.lock \
    env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# installed <package>: whether dpkg has it installed.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# missing <package...>: prints those not installed, one per line.
missing() {
  local p
  for p in "$@"; do installed "$p" || echo "$p"; done
}

# apt's lists are read afresh once per run, however many scripts ask.
apt_update() {
  [ -z "${TALVANE_APT_UPDATED:-}" ] || return 0
  apt_get update -qq || return 1
  export TALVANE_APT_UPDATED=1
}

# available <package>: whether this release has it to install.
available() {
  local policy
  # Read whole before grep looks: grep -q stops at the first match, and
  # under pipefail the SIGPIPE apt-cache then gets would count as "absent".
  policy="$(apt-cache policy "$1" 2>/dev/null || true)"
  grep -q 'Candidate: [^(]' <<<"$policy"
}

# install_packages <package or ./file.deb ...>: installs them, unless apt
# would remove or replace a package the machine has. Returns 2 then, without
# installing; 3 when root cannot be had without a password; 1 when apt fails.
# The reason is printed on stderr.
install_packages() {
  local simulated
  [ $# -gt 0 ] || return 0
  can_be_root || { echo "$me: installing $* needs root or password-less sudo" >&2; return 3; }
  apt_update || { echo "$me: apt-get update failed" >&2; return 1; }
  # Read whole: grep -q stopping at the first match would fail the pipe
  # under pipefail, and the check with it.
  simulated="$(apt_get -s install --no-install-recommends "$@" 2>&1)" || true
  if grep -q '^Remv' <<<"$simulated"; then
    echo "$me: installing $* would remove: $(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$simulated" | tr '\n' ' ')" >&2
    return 2
  fi
  apt_get install -y -qq --no-install-recommends "$@" >/dev/null ||
    { echo "$me: apt-get could not install $*" >&2; return 1; }
}

# need_packages <package...>: installs those missing, or skips (exit 77)
# saying why: for the tools a check cannot run without.
need_packages() {
  local want
  mapfile -t want < <(missing "$@")
  [ ${#want[@]} -eq 0 ] && return 0
  say "installing ${want[*]}"
  install_packages "${want[@]}" 2>&1 || skip "${want[*]} could not be installed (see above)"
}

# ctest_skipped <ctest's output>: the names of the tests ctest lists as
# skipped ("The following tests did not run"), on one line.
ctest_skipped() {
  sed -n '/^The following tests did not run:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\) ([A-Za-z ]*)$/\1/p' "$1" |
    tr '\n' ' ' | sed 's/ $//'
}

# export_source_date <checkout>: SOURCE_DATE_EPOCH, the time of the last
# commit, unless the caller set it (scripts/reproduce.sh does, for a copy
# of the tree that has no .git). Compilers, archivers and the packaging
# steps write it wherever they would write the time of the build, so the
# same commit gives the same bytes whenever it is built.
export_source_date() {
  [ -z "${SOURCE_DATE_EPOCH:-}" ] || return 0
  SOURCE_DATE_EPOCH="$(git -C "$1" log -1 --format=%ct 2>/dev/null)" ||
    die "$1 is not a git checkout; set SOURCE_DATE_EPOCH to the release's time"
  export SOURCE_DATE_EPOCH
}

# release_build [checkout]: the world a download is built in, the same for
# whoever builds it: modes by a umask of 022; the C.UTF-8 locale, which
# every Debian has and in which a folder named with letters beyond ASCII
# can still be archived (CPack fails on one in plain C); UTC, since a zip
# stores its dates in local time; and the checkout's last commit's date.
release_build() {
  umask 022
  export LC_ALL=C.UTF-8 TZ=UTC
  unset LANGUAGE
  [ $# -eq 0 ] || export_source_date "$1"
}

# write_checksums <folder> <file...>: SHA256SUMS in the folder, for the
# files named (which lie in it), as sha256sum -c reads it.
write_checksums() {
  local folder=$1
  shift
  (cd "$folder" && sha256sum -- "$@" >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
}

# need_amd64_debian: skips (exit 77) unless this is an amd64 Debian-like
# machine, the one kind the cross builds start from.
need_amd64_debian() {
  command -v apt-get >/dev/null && command -v dpkg >/dev/null ||
    skip "this is not a Debian-like machine (no apt-get or dpkg)"
  [ "$(dpkg --print-architecture)" = amd64 ] ||
    skip "it cross-builds from amd64; this machine is $(dpkg --print-architecture)"
}

# apt_source_files deb822|one-line: the files this machine's apt reads its
# sources from, in that form, one a line.
apt_source_files() {
  local f
  if [ "$1" = deb822 ]; then set -- /etc/apt/sources.list.d/*.sources
  else set -- /etc/apt/sources.list /etc/apt/sources.list.d/*.list; fi
  for f in "$@"; do [ ! -f "$f" ] || echo "$f"; done
}

# made_folder <folder>: its absolute path, made first where it is not there.
made_folder() { mkdir -p "$1" && (cd "$1" && pwd); }

# The tools each stage's checks from outside run, as command=package, one
# list a stage (and one for each script with checks of its own: memcheck,
# arm64, atspi): scripts/install-deps.sh installs the packages of the
# desktop, wayland and package stages, the other scripts those of their own
# list, and each driver checks for the commands (harness_need_stage in
# tests/outside/harness.sh) and skips naming the first one missing. A command is a name on PATH, an absolute path,
# "pyatspi" (the module) or "qt-wayland" (Qt's Wayland platform plugin).
stage_tools() {
  local desktop="Xvfb=xvfb openbox=openbox xprop=x11-utils xwininfo=x11-utils import=imagemagick"
  local bus="dbus-run-session=dbus /usr/libexec/at-spi-bus-launcher=at-spi2-core pyatspi=python3-pyatspi"
  case "$1" in
    desktop) echo "$desktop xdotool=xdotool qt6ct=qt6ct $bus" ;;
    wayland) echo "sway=sway swaymsg=sway wayvnc=wayvnc grim=grim setpriv=util-linux qt-wayland=qt6-wayland $bus" ;;
    # The wayland stage's other compositor, where compositor_packages offers
    # it: GNOME Shell (mutter), headless.
    gnome) echo "gnome-shell=gnome-shell dbus-daemon=dbus-daemon dbus-send=dbus-bin unshare=util-linux" \
                "qt-wayland=qt6-wayland $bus" ;;
    # KWin, Plasma's compositor: headless on its virtual output, and drawn
    # into an X window where the checks need its pictures.
    kwin) echo "kwin_wayland=kwin-wayland kscreen-doctor=libkscreen-bin dbus-daemon=dbus-daemon" \
               "pywayland-scanner=python3-pywayland pywayland=python3-pywayland pywayland=python3-cffi-backend" \
               "$kwin_fake_input=plasma-wayland-protocols qt-wayland=qt6-wayland $bus" ;;
    kwin-windowed) echo "$(stage_tools kwin) Xvfb=xvfb import=imagemagick" ;;
    package) echo "$desktop $bus" ;;
    windows) echo "$desktop xdotool=xdotool xclip=xclip unzip=unzip wine=wine wineserver=wine wineboot=wine" \
                  "x86_64-w64-mingw32-objdump=binutils-mingw-w64-x86-64" ;;
    memcheck) echo "$desktop xdotool=xdotool valgrind=valgrind python3=python3" ;;
    arm64) echo "$desktop xdotool=xdotool qemu-aarch64=qemu-user" ;;
    atspi) echo "$bus" ;;
    *) die "no tool list for a stage named '$1'" ;;
  esac
}
# plasma_theme_packages: Plasma's own theme for Qt 6 programs with its
# Breeze style and colour schemes, under which the desktop stage measures
# the program too; only where the release has Plasma 6 (Debian 12's
# plasma-integration is Plasma 5's, for Qt 5 alone). One a line.
plasma_theme_packages() {
  local candidate
  candidate="$(apt-cache policy plasma-integration 2>/dev/null | sed -n 's/^ *Candidate: //p')"
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge 6 || return 0
  printf '%s\n' plasma-integration kde-style-breeze breeze
}
# The compositors besides sway that the wayland stage runs under, as
# name:package:least version: GNOME Shell 48 (Debian 12's 43 has neither
# the Eval nor the virtual input these checks drive it with as 48 has them)
# and KWin 6 (Debian 12's 5.27 scripts windows by other names), on its
# virtual output and then windowed, for the checks that measure pictures.
other_compositors=(gnome:gnome-shell:48 kwin:kwin-wayland:4:6 kwin-windowed:kwin-wayland:4:6)
# The protocol of KWin's fake input devices, which harness.py speaks.
kwin_fake_input=/usr/share/plasma-wayland-protocols/fake-input.xml
# compositor_offered <name>: whether this release has that compositor new
# enough; prints its version, or on stdout why not.
compositor_offered() {
  local entry name package least candidate
  for entry in "${other_compositors[@]}"; do
    IFS=: read -r name package least <<<"$entry"
    [ "$name" = "$1" ] || continue
    candidate="$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p')"
    if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then echo "this release has no $package"; return 1; fi
    dpkg --compare-versions "$candidate" ge "$least" ||
      { echo "this release's $package is $candidate, older than $least"; return 1; }
    echo "$package $candidate"
    return 0
  done
  die "no compositor named '$1'"
}
# compositor_packages: the packages of those compositors that this release
# offers, one a line.
compositor_packages() {
  local entry
  for entry in "${other_compositors[@]}"; do
    compositor_offered "${entry%%:*}" >/dev/null && stage_packages "${entry%%:*}"
  done | sort -u
}
# build_packages windows|arm64|web: what a cross build needs on this machine,
# beyond scripts/install-deps.sh, to build (and for Windows, to package and
# run the suite under wine).
build_packages() {
  case "$1" in
    windows) echo "g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64" \
                  "wine wine64 cmake ninja-build dpkg-dev python3 nsis zip unzip" \
                  "qt6-base-dev qt6-base-dev-tools googletest" ;;
    arm64) echo "g++-aarch64-linux-gnu qt6-base-dev qt6-base-dev-tools cmake dpkg-dev" ;;
    web) echo "emscripten webp optipng woff2 terser cleancss" ;;
    *) die "no build packages for '$1'" ;;
  esac
}
# stage_packages <stage...>: the Debian packages of their tools, once each.
stage_packages() {
  local stage tool
  for stage in "$@"; do
    for tool in $(stage_tools "$stage"); do echo "${tool#*=}"; done
  done | sort -u
}
# stage_commands <stage>: the commands of its tools.
stage_commands() {
  local tool
  for tool in $(stage_tools "$1"); do echo "${tool%%=*}"; done
}
