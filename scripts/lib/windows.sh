# Sourced by scripts/cross-windows.sh (the build for Windows and its suite
# under wine), scripts/reproduce.sh and tests/outside/wine_test.sh (the
# checks from outside): Qt for Windows had one way, and the one way a wine
# prefix of Talvane's is set up. Needs scripts/lib/common.sh first.

# windows_dependency <qt|googletest>: $windows_prefix, the folder
# scripts/windows-deps.sh built it into (once). Skips (77) where this machine
# cannot have its source; fails where the build failed. It sets a variable
# rather than printing, so a skip's reason reaches the caller's output.
windows_dependency() {
  local status=0
  windows_prefix="$("$root/scripts/windows-deps.sh" "$1")" || status=$?
  [ "$status" != 77 ] || skip "Debian's source of $1 cannot be had on this machine (see above)"
  [ "$status" = 0 ] || die "scripts/windows-deps.sh $1 failed (exit $status)"
}

# wine_env <prefix folder>: wine's settings for a run in that prefix. No
# menu entries on this machine's desktop from the installer's shortcut, and
# no offer to download Mono or Gecko into the prefix.
wine_env() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
}

# wine_boot: makes $WINEPREFIX afresh, unless a wine_boot before finished
# it (its stamp is there), and waits for wine to settle. wine installed but
# failing to make a prefix is a fault, not a missing tool: it says why and
# returns 1. The log is wineboot.log beside the prefix.
wine_boot() {
  local log
  log="$(dirname "$WINEPREFIX")/wineboot.log"
  [ ! -f "$WINEPREFIX/.talvane-ready" ] || return 0
  rm -rf "$WINEPREFIX"
  if ! timeout 300 wineboot -i >"$log" 2>&1; then
    tail -n 20 "$log"
    echo "$me: wineboot could not make the prefix $WINEPREFIX (log: $log)"
    return 1
  fi
  if ! timeout 120 wineserver -w; then
    echo "$me: wine's server did not settle within 2 minutes after wineboot"
    return 1
  fi
  touch "$WINEPREFIX/.talvane-ready"
}
