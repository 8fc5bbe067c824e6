#!/usr/bin/env bash
# Checks Talvane for Windows as a player gets it, under wine on Xvfb with
# the openbox window manager, in a wine prefix made afresh for the run:
#   - the zip holds one folder, Talvane\, with exactly the DLLs the program
#     and its plugins import, and a README with Windows line ends;
#   - unzipped into a folder whose name is not ASCII, talvane.exe starts with
#     no error box, lists the sample airfields, computes a route (saved as
#     a screenshot; the suite under wine checks its figures), and opens the
#     map window with no error box over it (tests/outside/wine_checks.py
#     drives it), the light default's silver window and white heading box;
#   - run again with the High Contrast Black colours and the high-contrast
#     flag in the prefix's registry, every text of both windows and of the
#     two boxes reads at 4.5:1 or more (a screenshot kept beside the first);
#   - the installer, run silently, installs for the user alone, with a
#     Start-menu shortcut that starts the program on its data; its
#     uninstaller, run silently, leaves nothing of it behind.
# One line per check; exits 1 when one fails, 77 when the tools are missing
# (tests/outside/harness.sh sets up the display and says which).
#   wine_test.sh <talvane-*-win64.zip> <talvane-*-win64-setup.exe> <folder for the run and the screenshot>
set -uo pipefail
me="wine checks"
. "$(dirname "$0")/harness.sh"
. "$root/scripts/lib/windows.sh"
[ $# -eq 3 ] || die "usage: wine_test.sh <zip> <installer> <folder for the run>"
zip="$(realpath "$1")"
setup="$(realpath "$2")"
out="$(realpath "$3")"

harness_need_stage windows

# Kept after the run: the logs, and what the installer left, to read.
harness_begin "$out/wine-check"
work="$harness_work"
harness_on_exit "wineserver -k 2>/dev/null"
harness_desktop
# A prefix of its own: nothing of an earlier run or of the build's prefix
# can hide a file the installer leaves. The program must find its DLLs by
# itself, so no WINEPATH.
wine_env "$work/prefix"
unset WINEPATH
wine_boot || exit 1

# ---- the zip ------------------------------------------------------------------
# Every later check reads the unzipped folder: where the zip cannot be read
# or unpacked there is nothing to check, and that is a failure.
entries="$(unzip -Z1 "$zip")" || { fail "unzip can list $zip"; exit 1; }
tops="$(cut -d/ -f1 <<<"$entries" | sort -u | tr '\n' ' ')"
check "the zip holds one folder, Talvane (holds: $tops)" test "$tops" = "Talvane "

folder="$work/Données Kormund"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder" || { fail "the zip unpacks into $folder"; exit 1; }
app="$folder/Talvane"
[ -f "$app/talvane.exe" ] || { fail "the zip holds Talvane\\talvane.exe"; exit 1; }

# Every DLL imported by the program or a DLL or plugin beside it is there
# or is Windows' own (in the prefix's system32); every DLL there is imported.
# Names are compared without case, as Windows does.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
declare -A system=()
for dll in "$WINEPREFIX"/drive_c/windows/system32/*.dll; do
  dll="${dll##*/}"
  system["${dll,,}"]=1
done
missing="" unused=""
mapfile -t modules < <(cd "$app" && find . -iname '*.exe' -o -iname '*.dll' | sed 's|^\./||' | sort)
# With no system DLLs read, every import would count as missing; with no
# imports read, nothing would: neither may pass for a check.
[ ${#system[@]} -gt 0 ] || fail "the prefix's system32 holds DLLs to compare with"
declare -A imported=() beside=()
for module in "${modules[@]}"; do beside["${module,,}"]=1; done
for module in "${modules[@]}"; do
  while read -r dll; do
    [ -n "$dll" ] || continue
    imported["${dll,,}"]=1
    case "${dll,,}" in api-ms-*|ext-ms-*) continue ;; esac  # API sets: names Windows maps to its own DLLs
    [ -n "${beside[${dll,,}]:-}" ] || [ -n "${system[${dll,,}]:-}" ] || missing+=" $dll (by $module)"
  done < <(imports "$app/$module")
done
[ ${#imported[@]} -gt 0 ] || fail "objdump reads the DLLs the program imports"
for module in "${modules[@]}"; do
  case "$module" in */*|*.exe) continue ;; esac
  [ -n "${imported[${module,,}]:-}" ] || unused+=" $module"
done
check "every DLL the program and its plugins import is beside it or Windows' own${missing:+ (missing:$missing)}" test -z "$missing"
check "no DLL beside it goes unused${unused:+ (unused:$unused)}" test -z "$unused"
echo "     beside talvane.exe: ${modules[*]}"

# The manifest Windows reads before the program starts: the user's own
# rights, Windows 10 and 11, long paths, and no DPI setting, which would
# make Qt's own call to set it fail.
manifest() { grep -c -a -F "$@" "$app/talvane.exe" || true; }
check "talvane.exe carries its manifest: asInvoker, Windows 10 and 11, long paths, no DPI setting" \
  test "$(manifest asInvoker)$(manifest 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)$(manifest longPathAware)$(manifest -i dpiaware)" = 1110

# An empty or missing README would have as many Windows line ends as lines.
if [ -s "$app/README.txt" ]; then
  readme_lines=$(wc -l <"$app/README.txt")
  readme_crlf=$(grep -c $'\r$' "$app/README.txt")
  check "README.txt has Windows line ends ($readme_crlf of $readme_lines lines)" test "$readme_lines" = "$readme_crlf"
else
  fail "the zip holds a README.txt with text in it"
fi

# Started in its own folder, as a double-click in Explorer does.
(cd "$app" && "$harness_python" "$harness_support/wine_checks.py" --route \
   --screenshot "$out/talvane-win64.png" --log "$work/talvane-zip.log" -- wine talvane.exe) ||
  fail "the unzipped program under wine (wine_checks.py, above)"
wineserver -k 2>/dev/null
timeout 60 wineserver -w

# A row picked through UI Automation's selection, as voice control and
# switch access pick on Windows: a client needs wine's uiautomationcore
# to carry a selection over to the program, which Debian 12's wine 8.0
# has only as a stub (the AT-SPI checks pick through Qt's own bridge).
uia="$(compgen -G "/usr/lib/*/wine/x86_64-windows/uiautomationcore.dll" | head -n 1)" || true
what="a list row selected through UI Automation's SelectionItem pattern is a pick"
if [ -z "$uia" ]; then
  echo "skip $what -- skipped under $(wine --version): it has no uiautomationcore.dll"
elif grep -q __wine_stub_SelectionItemPattern_Select "$uia"; then
  echo "skip $what -- skipped under $(wine --version): its SelectionItemPattern_Select is a stub," \
    "and it has no CUIAutomation object to select through"
else
  echo "skip $what -- skipped under $(wine --version): it may carry a selection over, but no client for it" \
    "is written here yet"
fi

# ---- a contrast theme ------------------------------------------------------------
# High Contrast Black's colours, as Windows' own theme sets them, and its
# flag. Wine hands the colours to the program (GetSysColor) but does not
# report the flag (SPI_GETHIGHCONTRAST has no HCF_HIGHCONTRASTON), so here
# the theme is seen only in its colours. The system colours are read when
# wine starts, after the server above has stopped.
cat >"$work/high-contrast-black.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Colors]
"ActiveBorder"="0 0 0"
"ActiveTitle"="0 0 0"
"AppWorkspace"="0 0 0"
"Background"="0 0 0"
"ButtonAlternateFace"="0 0 0"
"ButtonDkShadow"="255 255 255"
"ButtonFace"="0 0 0"
"ButtonHilight"="255 255 255"
"ButtonLight"="255 255 255"
"ButtonShadow"="255 255 255"
"ButtonText"="255 255 255"
"GradientActiveTitle"="0 0 0"
"GradientInactiveTitle"="0 0 0"
"GrayText"="63 242 63"
"Hilight"="26 235 255"
"HilightText"="0 0 0"
"HotTrackingColor"="255 255 0"
"InactiveBorder"="0 0 0"
"InactiveTitle"="0 0 0"
"InactiveTitleText"="255 255 255"
"InfoText"="255 255 255"
"InfoWindow"="0 0 0"
"Menu"="0 0 0"
"MenuBar"="0 0 0"
"MenuHilight"="26 235 255"
"MenuText"="255 255 255"
"Scrollbar"="0 0 0"
"TitleText"="255 255 255"
"Window"="0 0 0"
"WindowFrame"="255 255 255"
"WindowText"="255 255 255"

[HKEY_CURRENT_USER\Control Panel\Accessibility\HighContrast]
"Flags"="127"
"High Contrast Scheme"="High Contrast Black"
REG
if timeout 120 wine regedit /S "$(winepath -w "$work/high-contrast-black.reg")" >"$work/regedit.log" 2>&1 &&
    wine reg query 'HKCU\Control Panel\Colors' /v Window 2>/dev/null | grep -q '0 0 0'; then
  (cd "$app" && "$harness_python" "$harness_support/wine_checks.py" --route \
     --scheme "High Contrast Black" --screenshot "$out/talvane-win64-high-contrast.png" \
     --log "$work/talvane-contrast.log" -- wine talvane.exe) ||
    fail "the unzipped program under High Contrast Black (wine_checks.py, above)"
else
  fail "the High Contrast Black colours are set in the prefix's registry" "log: $work/regedit.log"
fi
wineserver -k 2>/dev/null
timeout 60 wineserver -w

# ---- the installer -------------------------------------------------------------
# The prefix's files, but for the temporary folders (the uninstaller runs
# from a copy of itself there) and wine's own bookkeeping.
listing() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -ipath '*/temp' -prune -o -print | sort)
}
listing >"$work/before.txt"
# unix_path <%VARIABLE%>: the folder Windows names so, here, or a failure
# saying what wine answered: the checks below would otherwise look in "/".
unix_path() {
  local windows unix
  windows="$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')"
  unix="$(winepath -u "$windows" 2>/dev/null)"
  if [ -z "$windows" ] || [ "$windows" = "$1" ] || [ -z "$unix" ]; then
    echo "cmd said '$windows', winepath '$unix'" >&2
    return 1
  fi
  echo "$unix"
}
localappdata="$(unix_path '%LOCALAPPDATA%')" || { fail "wine names the folder %LOCALAPPDATA%"; exit 1; }
appdata="$(unix_path '%APPDATA%')" || { fail "wine names the folder %APPDATA%"; exit 1; }
programs="$appdata/Microsoft/Windows/Start Menu/Programs"
installed="$localappdata/Programs/Talvane"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvane'

timeout 120 wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer, run with /S, exits 0" "log: $work/setup.log"
timeout 120 wineserver -w
check "the installer puts talvane.exe in %LOCALAPPDATA%\\Programs\\Talvane" test -f "$installed/talvane.exe"
check "with the sample data beside it" test -f "$installed/Airfields.txt" -a -f "$installed/ColorMap.bmp"
check "and a Start-menu shortcut" test -f "$programs/Talvane.lnk"
check "and an uninstall entry under HKCU" \
  bash -c "wine reg query '$key' /v UninstallString 2>/dev/null | grep -q Uninstall.exe"

# The shortcut's "Start in" must be the folder with the data, or the
# program starts with a "File not found." box and empty lists. "start"
# opens the shortcut as the Start menu does and returns, even with /wait;
# the program is left to wineserver -k.
"$harness_python" "$harness_support/wine_checks.py" --log "$work/talvane-installed.log" \
  -- wine start "$(winepath -w "$programs/Talvane.lnk")" ||
  fail "the program started from its shortcut (wine_checks.py, above)"
wineserver -k 2>/dev/null
timeout 60 wineserver -w

timeout 120 wine "$installed/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller, run with /S, exits 0" "log: $work/uninstall.log"
timeout 120 wineserver -w
# The uninstaller runs on from its copy in the temporary folder.
for _ in $(seq 50); do [ -e "$installed" ] || break; sleep 0.2; done
check "the uninstaller removes the install folder" test ! -e "$installed"
check "and the Start-menu shortcut" test ! -e "$programs/Talvane.lnk"
check "and the uninstall entry" bash -c "! wine reg query '$key' >/dev/null 2>&1"
listing >"$work/after.txt"
[ -s "$work/before.txt" ] && [ -s "$work/after.txt" ] || fail "the prefix's files can be listed"
left="$(diff "$work/before.txt" "$work/after.txt" | sed -n 's/^[<>] //p' | tr '\n' ' ')"
check "and leaves the prefix's files as they were${left:+ (changed: $left)}" test -z "$left"

echo "wine checks: $checks_failed failed"
[ "$checks_failed" = 0 ]
