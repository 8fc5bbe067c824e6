#!/usr/bin/env bash
# Builds Talvane's downloads twice and compares them byte for byte, so that
# anyone can rebuild a release from its source and check it against the
# published SHA256SUMS:
#   scripts/reproduce.sh [deb|windows|web|qt ...]  none named: deb, windows and web
#   deb      build-deb/talvane_<version>_<arch>.deb (scripts/package-deb.sh)
#   web      every file of the page and build-web/talvane-<version>-web.zip
#            (scripts/package-web.sh)
#   windows  talvane.exe as built, every file in the zip, the zip itself and
#            the installer (scripts/cross-windows.sh --package-only)
#   qt       Qt for Windows as scripts/windows-deps.sh builds it: by far
#            the longest build, so only when asked for
#
# The first build is this checkout's own, in its usual folder: built on
# where it is there already (the package and windows stages of
# scripts/test.sh leave them), so only the second costs a whole build. The
# second is made in a copy of the checkout's tracked files (as they are in
# the work tree, so a change not yet committed is in both) in another
# folder, later, with another umask, locale, time zone, user name, home
# and, where this runs as root, host name, and with the files of every
# folder listed in shuffled order (disorderfs). For qt, the first is the Qt
# in the usual cache, the second one built by the copy's scripts into
# another cache folder, with the same other umask, locale, time zone,
# user, home and host name.
#
# Prints one line per file: "same" or "DIFFERENT", and for each difference
# the first of what diffoscope finds (or cmp, without it). Exits 1 when a
# file differs or a build fails, else 77 (skipped) where a build cannot be
# made here.
#
# Environment it reads: SOURCE_DATE_EPOCH (the release's time, where the
# checkout has no git history), XDG_CACHE_HOME (where Qt for Windows is
# kept), JOBS (scripts/lib/common.sh).
set -euo pipefail
me=reproduce
. "$(dirname "$0")/lib/common.sh"
. "$root/scripts/lib/windows.sh"

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb windows web)
for k in "${kinds[@]}"; do
  case "$k" in deb|windows|web|qt) ;; *) echo "usage: $0 [deb|windows|web|qt ...]" >&2; exit 2 ;; esac
done

"$root/scripts/install-deps.sh" || die "scripts/install-deps.sh failed"
# diffoscope shows what differs, disorderfs shuffles the order in which the
# second build finds files in its folders; without them the comparison still
# holds, with less shown and less varied.
install_packages diffoscope-minimal disorderfs ||
  say "going on without diffoscope or disorderfs (see above): less is shown, and less varied"
export_source_date "$root"

work="$(mktemp -d -t talvane-reproduce.XXXXXX)"
cleanup() {
  if mountpoint -q "$second" 2>/dev/null; then
    fusermount -u "$second" 2>/dev/null || umount "$second" || return
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Another depth, a space and letters beyond ASCII: nothing of the first
# folder's name may survive into a download.
second="$work/zweiter Bau/Talvane-ß"

# ---- the second build's world ---------------------------------------------------
# A locale other than the caller's: one with another language where the
# machine has one, else the plain C locale against C.UTF-8.
other_locale() {
  local now="${LC_ALL:-${LANG:-C}}" l
  for l in fr_FR.utf8 de_DE.utf8 fr_CH.utf8 es_ES.utf8; do
    locale -a 2>/dev/null | grep -qx "$l" && [ "$l" != "$now" ] && { echo "$l"; return; }
  done
  case "$now" in C.UTF-8|C.utf8) echo C ;; *) echo C.UTF-8 ;; esac
}
# as_other <command...>: runs it as the second build: another umask, locale,
# time zone (fourteen hours east of UTC, across the date line from most
# callers), user name and home, and host name where a UTS namespace can be
# had (root).
as_other() {
  local home="$work/home of someone else"
  mkdir -p "$home" || { say "cannot make the second build's home $home"; return 1; }
  local env=(env LC_ALL="$(other_locale)" LANGUAGE=fr TZ=KIR-14 USER=reproducer LOGNAME=reproducer
             HOME="$home" XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}")
  if [ "$(id -u)" -eq 0 ] && unshare --uts true 2>/dev/null; then
    (umask 0007 && unshare --uts bash -c 'hostname talvane-second-build && exec "$@"' _ "${env[@]}" "$@")
  else
    say "not root: the host name stays as it is for the second build"
    (umask 0007 && "${env[@]}" "$@")
  fi
}

# The copy is seen through disorderfs where it can be had, which hands out
# every folder's entries in another order each time (an archiver or a glob
# that packs files in the order it finds them would show it).
copy_checkout() {
  mkdir -p "$work/files" "$second"
  (cd "$root" && git ls-files -z | tar -c --null -T - -f -) | (cd "$work/files" && tar -x -f -)
  if command -v disorderfs >/dev/null &&
     disorderfs --shuffle-dirents=yes "$work/files" "$second" >"$work/disorderfs.log" 2>&1; then
    say "the second build finds the files of each folder in shuffled order (disorderfs)"
  else
    say "no disorderfs here ($(tail -n 1 "$work/disorderfs.log" 2>/dev/null)): folders are read in their usual order"
    rmdir "$second"
    mv "$work/files" "$second"
  fi
}

# ---- comparing ------------------------------------------------------------------
differences=0
# differ <label> <first file> <second file>: says how, and counts it.
differ() {
  differences=$((differences + 1))
  echo "DIFFERENT  $1"
  if command -v diffoscope >/dev/null; then
    diffoscope --no-progress --text - "$2" "$3" 2>/dev/null | head -n 40 | sed 's/^/    /' || true
  else
    cmp -l "$2" "$3" | head -n 10 | sed 's/^/    /' || true
  fi
}
# same <label> <first file> <second file>
same() {
  if cmp -s "$2" "$3"; then
    echo "same       $1  sha256 $(sha256sum <"$2" | cut -d' ' -f1)"
  else
    differ "$@"
  fi
}
# in_own_words <tree's folder name> <file>: the text file with its folder's
# name, and the way up from the file to / (a relative path to /usr, say,
# whose length follows the folder's depth), both written as placeholders.
in_own_words() {
  local up
  up="$(realpath -m --relative-to="$(dirname "$2")" /)"
  sed -e "s|$1|@folder@|g" -e "s|${up//./\\.}/|@root@/|g" "$2"
}
# same_trees <label> <first folder> <second folder> [<first name> <second
# name>]: the same files, each the same; only differences are named. With
# the two names, a text file that differs only where it names its own
# build's folder (the first name in the first tree, the second in the
# second, by name or by the way up to /) counts as the same, and is listed.
same_trees() {
  local label=$1 a=$2 b=$3 name_a=${4:-} name_b=${5:-} f n=0 named=()
  if ! diff <(cd "$a" && find . -type f | LC_ALL=C sort) <(cd "$b" && find . -type f | LC_ALL=C sort) >"$work/lists"; then
    differences=$((differences + 1))
    echo "DIFFERENT  $label: not the same files"
    sed 's/^/    /' "$work/lists" | head -n 20
  fi
  while IFS= read -r f; do
    n=$((n + 1))
    [ -f "$b/$f" ] && ! cmp -s "$a/$f" "$b/$f" || continue
    if [ -n "$name_a" ] && grep -Iq . "$a/$f" &&
       cmp -s <(in_own_words "$name_a" "$a/$f") <(in_own_words "$name_b" "$b/$f"); then
      named+=("${f#./}")
    else
      differ "$label/${f#./}" "$a/$f" "$b/$f"
    fi
  done < <(cd "$a" && find . -type f | LC_ALL=C sort)
  echo "compared   $label: $n files"
  [ ${#named[@]} -eq 0 ] ||
    printf 'same       but where it names its own folder: %s\n' "${named[@]}"
}

# one_file <glob's matches...>: the one file a build made, or why not.
one_file() {
  [ $# -eq 1 ] && [ -f "$1" ] || die "not one file but: $*"
  echo "$1"
}

# ---- deb ----------------------------------------------------------------------------
reproduce_deb() {
  echo "==== the Debian package: this checkout's build-deb/, then a second build"
  "$root/scripts/package-deb.sh" >"$work/deb-first.log" 2>&1 ||
    { cat "$work/deb-first.log"; die "the first build of the package failed"; }
  as_other "$second/scripts/package-deb.sh" >"$work/deb-second.log" 2>&1 ||
    { cat "$work/deb-second.log"; die "the second build of the package failed"; }
  local a b
  a="$(one_file "$root"/build-deb/talvane_*.deb)"
  b="$(one_file "$second"/build-deb/talvane_*.deb)"
  same "$(basename "$a")" "$a" "$b"
}

# ---- windows --------------------------------------------------------------------
reproduce_windows() {
  echo "==== Talvane for Windows: this checkout's build-win64/, then a second build"
  local s=0
  "$root/scripts/cross-windows.sh" --package-only >"$work/win-first.log" 2>&1 || s=$?
  [ "$s" != 77 ] || { tail -n 3 "$work/win-first.log"; skip "the Windows build cannot be made here"; }
  [ "$s" = 0 ] || { tail -n 40 "$work/win-first.log"; die "the first Windows build failed"; }
  as_other "$second/scripts/cross-windows.sh" --package-only >"$work/win-second.log" 2>&1 ||
    { tail -n 40 "$work/win-second.log"; die "the second Windows build failed"; }
  local a="$root/build-win64" b="$second/build-win64" zip setup
  same talvane.exe "$a/app/talvane.exe" "$b/app/talvane.exe"
  zip="$(basename "$(one_file "$a"/talvane-*-win64.zip)")"
  setup="$(basename "$(one_file "$a"/talvane-*-win64-setup.exe)")"
  mkdir -p "$work/zip-a" "$work/zip-b"
  unzip -q "$a/$zip" -d "$work/zip-a" || die "$a/$zip does not unzip"
  unzip -q "$b/$zip" -d "$work/zip-b" || die "$b/$zip does not unzip"
  same_trees "$zip" "$work/zip-a" "$work/zip-b"
  same "$zip" "$a/$zip" "$b/$zip"
  same "$setup" "$a/$setup" "$b/$setup"
}

# ---- web ----------------------------------------------------------------------------
reproduce_web() {
  echo "==== the page: this checkout's build-web/, then a second build"
  local s=0
  "$root/scripts/package-web.sh" >"$work/web-first.log" 2>&1 || s=$?
  [ "$s" != 77 ] || { tail -n 3 "$work/web-first.log"; skip "the page cannot be built here"; }
  [ "$s" = 0 ] || { tail -n 40 "$work/web-first.log"; die "the first build of the page failed"; }
  as_other "$second/scripts/package-web.sh" >"$work/web-second.log" 2>&1 ||
    { tail -n 40 "$work/web-second.log"; die "the second build of the page failed"; }
  local a b
  a="$(one_file "$root"/build-web/talvane-*-web.zip)"
  b="$(one_file "$second"/build-web/talvane-*-web.zip)"
  same_trees "page" "$root/build-web/site" "$second/build-web/site"
  same "$(basename "$a")" "$a" "$b"
}

# ---- qt ---------------------------------------------------------------------------
reproduce_qt() {
  echo "==== Qt for Windows: the usual cache, then a second cache folder"
  local a b started=$SECONDS
  windows_dependency qt
  a="$windows_prefix"
  # The second cache's name is plain ASCII without a space, at another
  # depth. Qt's build writes its own qmake and pkg-config files wrongly in
  # any other: a space splits the paths of qt_ext_*.pri (which then name
  # the deleted build tree), a letter beyond ASCII breaks the .pc files and
  # leaves out the .prl files. Talvane uses none of them.
  b="$(as_other env XDG_CACHE_HOME="$work/second-cache" "$second/scripts/windows-deps.sh" qt)" ||
    die "the second Qt build failed"
  echo "Qt's second build took $(( (SECONDS - started) / 60 )) min"
  # Qt records where it was built and installed in a few text files for
  # qmake and for building Qt modules (.prl, .pc, target_qt.conf,
  # QtBuildInternalsExtra), which Talvane uses none of; the cache folders'
  # names differ there.
  same_trees "Qt" "$a" "$b" "$(dirname "$a")" "$(dirname "$b")"
}

# One copy serves every kind, made here: the mount outlives the kinds'
# subshells, and is undone on the way out.
copy_checkout
# Each kind on its own, so that one that cannot be built here hides no
# difference in another.
# Each in a subshell, with set -e in force inside it: its status is taken
# with set -e off outside only.
failed=() skipped=()
for k in "${kinds[@]}"; do
  set +e
  (
    set -e
    "reproduce_$k"
    [ "$differences" -eq 0 ] || die "$differences files differ"
  )
  status=$?
  set -e
  case "$status" in
    0) ;;
    77) skipped+=("$k") ;;
    *) failed+=("$k") ;;
  esac
done
[ ${#failed[@]} -eq 0 ] || die "not the same bytes, or not built: ${failed[*]}"
[ ${#skipped[@]} -eq 0 ] || skip "${skipped[*]} could not be built here (see above)"
say "every file the same in both builds"
