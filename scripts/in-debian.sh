#!/usr/bin/env bash
# Runs Talvane's test run inside another Debian release, on this machine:
#   scripts/in-debian.sh RELEASE [--deb FILE] [STAGE ...]
#   scripts/in-debian.sh RELEASE --prepare
# RELEASE is 12, 13, testing, unstable or a codename (bookworm, trixie ...).
# The STAGEs go to ./scripts/test.sh there, which knows them (none named:
# every one); its output and exit status are this script's. With --deb, a
# package built elsewhere (on this machine, by the package stage) is then
# installed, started and purged there too by tests/outside/deb_test.sh,
# the check that one .deb serves that release as well (with --deb and no
# stage named, that check alone runs). --prepare makes the tree ready and
# no more: made, brought up to date and given what scripts/install-deps.sh
# installs, so that scripts/test.sh can have it done while other stages run.
#
# The release's tree is made once with mmdebstrap (--variant=minbase), from
# the mirror and keyring this machine's own apt reads, with the updates and
# security suites where the mirror has them, and kept in
# ${XDG_CACHE_HOME:-~/.cache}/talvane/debian-<codename>-<arch>/root. The
# ".complete" stamp beside it is written last, so a tree cut short is made
# again from scratch. What scripts/install-deps.sh installs in it stays, so
# only the first run pays for it; each run brings the tree up to date with
# its release first (apt-get upgrade), else a cached tree would go on
# testing the point release it was made from.
#
# Each run gets a fresh copy of the checkout in the tree, /srv/talvane/run.*
# (the files git tracks plus those it would track, as they are in the
# working tree: uncommitted changes come along, build folders do not); the
# last run's copy is kept to look at and removed by the next. It runs in a
# chroot with /proc, /sys, /dev, /dev/pts, /dev/shm and the machine's /tmp
# mounted, in a mount namespace of its own: the mounts are taken down at
# exit, and could not outlive this script even if it were killed.
#
# Needs root (exit 77 without). Exits 77 when mmdebstrap cannot be
# installed; a release the mirror does not have is a failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
me=in-debian
. "$root/scripts/lib/common.sh"

usage() { echo "usage: $0 RELEASE [--deb FILE | --prepare] [STAGE ...]   (RELEASE: 12, 13, testing or a codename)" >&2; exit 2; }
[ $# -ge 1 ] || usage
release=$1
shift
deb="" prepare=""
if [ "${1:-}" = --prepare ]; then
  [ $# -eq 1 ] || usage
  prepare=1
  shift
elif [ "${1:-}" = --deb ]; then
  [ $# -ge 2 ] || usage
  deb="$(realpath -e "$2")" || die "no package $2"
  shift 2
fi
stages=("$@")

case "$release" in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  14) suite=forky ;;
  [a-z]*) suite=$release ;;
  *) usage ;;
esac

[ "$(id -u)" -eq 0 ] || skip "making a Debian tree and entering it with chroot needs root"
command -v apt-get >/dev/null && command -v dpkg >/dev/null ||
  skip "this is not a Debian-like machine (no apt-get or dpkg)"
arch="$(dpkg --print-architecture)"

# Everything below runs in a mount namespace of its own: what it mounts
# (mmdebstrap's mounts too) is seen by nothing else and goes with it.
if [ -z "${TALVANE_IN_DEBIAN_NS:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null ||
    skip "no mount namespace can be made here (unshare --mount fails), so no tree can be entered"
  exec env TALVANE_IN_DEBIAN_NS=1 unshare --mount --propagation private -- "$0" "$release" ${deb:+--deb "$deb"} ${prepare:+--prepare} "$@"
fi

need_packages mmdebstrap debian-archive-keyring

# ---- where this machine's apt fetches Debian from ---------------------------
# "URI suite..." of each deb source, from deb822 .sources files and one-line
# lists alike, with the keyring each is signed with (or "-").
host_sources() {
  local deb822 one_line
  mapfile -t deb822 < <(apt_source_files deb822)
  mapfile -t one_line < <(apt_source_files one-line)
  # /dev/null first: with no file named, awk would read its standard input.
  awk '
      function flush() { if (deb && uri != "") print uri, (key == "" ? "-" : key), suites; deb = 0; uri = ""; key = ""; suites = "" }
      FNR == 1 { flush() }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
      tolower($1) == "uris:" { uri = $2 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) suites = suites " " $i }
      tolower($1) == "signed-by:" && $2 ~ /^\// { key = $2 }
      END { flush() }' /dev/null "${deb822[@]}"
  awk '
      $1 != "deb" { next }
      { key = "-"; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) { if ($i ~ /signed-by=/) { key = $i; sub(/.*signed-by=/, "", key); sub(/\].*/, "", key) }
                                 if ($i ~ /\]$/) break }
          i++ }
        print $i, key, $(i + 1) }' /dev/null "${one_line[@]}"
}
mirror="" security="" keyring=""
while read -r uri key suites; do
  uri="${uri%/}"
  if [[ " $suites" == *-security* ]]; then
    [ -n "$security" ] || security=$uri
  elif [ -z "$mirror" ]; then
    mirror=$uri
    [ "$key" = - ] || keyring=$key
  fi
done < <(host_sources)
[ -n "$mirror" ] || die "this machine's apt has no Debian source to make the tree from (/etc/apt/sources.list*)"
# A mirror laid out as Debian's own has its security archive beside it.
[ -n "$security" ] || { [[ "$mirror" != */debian ]] || security="$mirror-security"; }
keyring="${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}"
[ -f "$keyring" ] || die "no keyring $keyring"

# The host's own word on the mirror's Release files (a mirror frozen in
# time needs Check-Valid-Until off) and on the way there (a proxy) holds
# for the tree too.
host_aptopts=()
while IFS= read -r line; do
  host_aptopts+=("$line")
done < <(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy)( |::)' || true)

# exists <URI> <suite>: whether the archive has that suite.
exists() {
  local tmp rc=0
  tmp="$(mktemp)"
  /usr/lib/apt/apt-helper download-file "$1/dists/$2/InRelease" "$tmp" >/dev/null 2>&1 || rc=1
  rm -f "$tmp"
  return $rc
}
exists "$mirror" "$suite" ||
  die "Debian '$suite' cannot be fetched from $mirror: the mirror has no such release, or cannot be reached"
source_lines=("deb $mirror $suite main")
exists "$mirror" "$suite-updates" && source_lines+=("deb $mirror $suite-updates main")
[ -z "$security" ] || ! exists "$security" "$suite-security" || source_lines+=("deb $security $suite-security main")

# ---- the tree, made once ----------------------------------------------------
cache="${XDG_CACHE_HOME:-$HOME/.cache}/talvane/debian-$suite-$arch"
tree="$cache/root"
mkdir -p "$cache"
# One run at a time in a tree: two would share its dpkg and its run folders.
exec 9>"$cache.lock"
flock -w 7200 9 || die "another run holds $cache.lock"

if [ ! -f "$cache/.complete" ]; then
  if [ -e "$tree" ]; then
    say "a tree cut short is made again: $tree"
    rm -rf --one-file-system "$tree"
  fi
  say "making the Debian $suite tree in $tree from $mirror ($(printf '%s; ' "${source_lines[@]:1}")keyring $keyring)"
  started=$SECONDS
  opts=()
  for o in "${host_aptopts[@]}"; do opts+=(--aptopt="$o"); done
  mmdebstrap --variant=minbase --mode=root --architectures="$arch" --keyring="$keyring" \
    "${opts[@]}" --quiet "$suite" "$tree" "${source_lines[@]}" ||
    die "mmdebstrap could not make the $suite tree (see above)"
  printf '%s\n' "${host_aptopts[@]}" >"$tree/etc/apt/apt.conf.d/99talvane-host"
  # No service starts inside: postinst scripts may not launch daemons.
  printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
  chmod 755 "$tree/usr/sbin/policy-rc.d"
  date -u +%FT%TZ >"$cache/.complete"
  say "tree made in $((SECONDS - started)) s"
fi

# ---- the run ----------------------------------------------------------------
mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM
mount_in() {  # mount_in <folder in the tree> <mount's arguments...>
  local at="$tree$1"
  shift
  mkdir -p "$at"
  mount "$@" "$at" || die "could not mount $* on $at"
  mounted+=("$at")
}
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
# The machine's own /tmp: an X server inside picks its display number
# knowing of those outside, whose sockets it would otherwise collide with.
for folder in /dev /dev/pts /dev/shm /tmp; do mount_in "$folder" --bind "$folder"; done
cp -L /etc/resolv.conf "$tree/etc/resolv.conf" 2>/dev/null || true

rm -rf --one-file-system "$tree"/srv/talvane/run.*
mkdir -p "$tree/srv/talvane"
run="$(mktemp -d "$tree/srv/talvane/run.XXXXXX")"
inside="${run#"$tree"}"
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || die "$root is not a git checkout: it copies the files git knows"
(cd "$root" && git ls-files -co --exclude-standard -z |
   while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
   tar -c --null -T - -f -) | tar -x -f - -C "$run"
if [ -n "$deb" ]; then
  mkdir -p "$run/given"
  cp "$deb" "$run/given/"
fi
# The copy has no .git: the dates the builds write are the checkout's.
export_source_date "$root"

# in_tree <command...>: runs it in the copy, as root in a clean environment;
# Talvane's own settings (TALVANE_*, JOBS) go along.
in_tree() {
  local env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
             TERM="${TERM:-dumb}" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" TALVANE_APT_UPDATED=1)
  local name
  while IFS= read -r name; do
    case "$name" in TALVANE_APT_UPDATED|TALVANE_IN_DEBIAN_NS) ;; *) env+=("$name=${!name}") ;; esac
  done < <(compgen -e | grep -E '^(TALVANE_|JOBS$)' || true)
  chroot "$tree" /usr/bin/env -i "${env[@]}" /bin/bash -c 'cd "$0" && exec "$@"' "$inside" "$@"
}

say "Debian $(cat "$tree/etc/debian_version"), checkout copied to $inside"
started=$SECONDS
in_tree apt-get -q -o DPkg::Lock::Timeout=600 update >/dev/null || die "apt-get update failed in the tree"
in_tree env DEBIAN_FRONTEND=noninteractive apt-get -qq -y -o DPkg::Lock::Timeout=600 upgrade >/dev/null ||
  die "apt-get upgrade failed in the tree"
say "tree brought up to date with $suite's updates in $((SECONDS - started)) s"
if [ -n "$prepare" ]; then
  in_tree ./scripts/install-deps.sh || die "scripts/install-deps.sh failed in the tree"
  say "tree ready after $((SECONDS - started)) s"
  exit 0
fi

# worst <status> <status>: a failure outweighs a skip, which outweighs a pass.
worst() {
  local a=$1 b=$2
  if [ "$a" -ne 0 ] && [ "$a" -ne 77 ]; then echo "$a"
  elif [ "$b" -ne 0 ] && [ "$b" -ne 77 ]; then echo "$b"
  elif [ "$a" -eq 77 ] || [ "$b" -eq 77 ]; then echo 77
  else echo 0; fi
}
status=0
# A package alone, with no stage named, is checked alone.
if [ -z "$deb" ] || [ ${#stages[@]} -gt 0 ]; then
  in_tree ./scripts/test.sh "${stages[@]}" || status=$?
fi
if [ -n "$deb" ]; then
  say "the package given, $(basename "$deb"), installed, started and purged in Debian $suite"
  deb_status=0
  { in_tree ./scripts/install-deps.sh && in_tree ./tests/outside/deb_test.sh "given/$(basename "$deb")"; } ||
    deb_status=$?
  status="$(worst "$status" "$deb_status")"
fi
say "Debian $suite: exit $status after $((SECONDS - started)) s; the copy it ran in: $tree$inside"
exit "$status"
