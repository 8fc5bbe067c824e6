# Sourced by the scripts that build a library from Debian's own source
# package (scripts/windows-deps.sh, scripts/web-deps.sh), after
# scripts/lib/common.sh: how apt is made to hand over a source of the
# version the host's own package was built from, written once.
# The caller defines say (to stderr: these run inside $(...), whose stdout
# is the source tree's path).

# source_offered <source package> <version>: whether apt offers that source.
# Read whole: grep -q stopping early would fail the pipe under pipefail.
source_offered() {
  local sources
  sources="$(apt-cache showsrc "$1" 2>/dev/null || true)"
  grep -qx "Version: $2" <<<"$sources"
}

# fetch_debian_source <source package> <version> <folder>: unpacks that
# source there (its log in <folder>/../source.log) and prints the source
# tree's path. Returns 77 where this machine cannot have it (no right to
# add a deb-src entry, no Debian or Ubuntu archive known to apt, none that
# offers that version), 1 on a fault on the way. Run it in a subshell:
# it sets an exit trap there, which removes the entries when it ends.
fetch_debian_source() {
  local package=$1 version=$2 into=$3 list=/etc/apt/sources.list.d/talvane-deb-src src
  # One fetch at a time (scripts/test.sh starts Qt for Windows and GMP and
  # MPFR for the page at once): the entries are shared, and the first to
  # finish would take them away from under the other's download. The lock
  # is held until the subshell ends, after its trap has removed them.
  exec 8>>/tmp/talvane-deb-src.lock
  chmod 666 /tmp/talvane-deb-src.lock 2>/dev/null || true
  flock 8
  # apt-get source needs a deb-src entry. Debian's and Ubuntu's archives get
  # one for as long as the download takes, in the same form as their deb
  # entries; it is removed again (this runs in a subshell, whose exit ends
  # the trap), so the machine's apt is left as it was.
  if ! source_offered "$package" "$version"; then
    can_be_root || { say "adding a deb-src entry needs root or password-less sudo"; return 77; }
    say "adding deb-src entries for Debian's archive in $list.*, until the source is fetched"
    trap "as_root rm -f '$list.sources' '$list.list'; apt_get update -qq >&2 || true" EXIT
    deb_src_stanzas | as_root tee "$list.sources" >/dev/null &&
      deb_src_lines | as_root tee "$list.list" >/dev/null || { say "could not write $list.*"; return 1; }
    [ -s "$list.sources" ] || [ -s "$list.list" ] || { say "apt knows no Debian or Ubuntu archive"; return 77; }
    apt_get update -qq >&2 || { say "apt-get update failed with the deb-src entries"; return 1; }
    source_offered "$package" "$version" ||
      { say "Debian's archive offers no $package $version source"; return 77; }
  fi
  # apt's download user must be able to write where the source goes.
  chmod 777 "$into" || { say "cannot open $into to apt's download user"; return 1; }
  (cd "$into" && apt-get -q source "$package=$version" >"$into/../source.log" 2>&1) || {
    cat "$into/../source.log" >&2
    say "apt-get source $package=$version failed (the source is offered: a fault on the way)"
    return 1
  }
  src="$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)"
  [ -n "$src" ] || { say "no $package source tree in $into"; return 1; }
  echo "$src"
}

# The deb entries of Debian's and Ubuntu's archives as deb-src entries. A
# stanza of a .sources file is a paragraph; no third-party source is copied.
deb_src_stanzas() {
  local files
  mapfile -t files < <(apt_source_files deb822)
  # /dev/null first: with no file named, awk would read its standard input.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*(debian\.org|ubuntu\.com)/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' /dev/null "${files[@]}"
}
# The older one-line form, where the release still uses it.
deb_src_lines() {
  [ ! -f /etc/apt/sources.list ] || sed -n 's/^deb \(.*\(debian\.org\|ubuntu\.com\).*\)/deb-src \1/p' /etc/apt/sources.list
}
