# Sourced by scripts/cross-windows.sh (the suite under wine) and
# tests/outside/wine_test.sh (the checks from outside): the one way a wine
# prefix of Talvane's is set up. Needs scripts/lib/common.sh first.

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
