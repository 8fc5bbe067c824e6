#!/usr/bin/env bash
# What ctest starts each test of the Windows build through (scripts/
# cross-windows.sh makes it the emulator). wine hides every QT_* variable
# from the programs it runs and hands them WINEQT_* ones instead, renamed:
# the tests' QT_QPA_PLATFORM, QT_SCALE_FACTOR and the like go on as those.
for name in $(compgen -e); do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done
exec wine "$@"
