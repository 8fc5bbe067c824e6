#!/usr/bin/env bash
# The web page's checks as one command:
#   tests/web/web_test.sh [site folder]      (default build-web/site)
# Installs what is missing (Debian's chromium, firefox-esr, webkit2gtk-driver
# and the X server they show on, nodejs and npm; the test tools pinned in
# package-lock.json, with npm ci), then runs with node's test runner
#   core.test.mjs    the core (WebAssembly) under Node, through the binding
#   page.test.mjs    the page in headless Chromium, with real mouse and keys
#   digits.test.mjs  the page's texts against the desktop core's
#                    (build/tools/route_texts) on worked and random routes
#   beside.test.mjs  a player's own files, the keyboard alone, and each
#                    text's contrast in three schemes
#   kneeboard.test.mjs  the page on a tablet or a phone with touch: the answer
#                    in view and large after two taps and Compute, at five
#                    sizes (screenshots in build-web/kneeboard/), the order
#                    seen, read and tabbed, taps on lists and the map, the
#                    wake lock, the desk's arrangement, the disabled look
#   audit.test.mjs   axe-core in the page, in each state a user brings it to
#   lighthouse.mjs   Lighthouse's mobile and desktop presets: accessibility
#                    and best practices 100; its line gives the scores, the
#                    performance score too, which as a speed figure is held
#                    to its target (95) by scripts/web-figures.sh, not here
#   offline.test.mjs the page kept by its service worker, offline, sending
#                    nothing elsewhere, installable, replaced by a new build
#   boot.test.mjs    a page that cannot run (from the disk, an old browser,
#                    a core file refused or damaged) says why, and only then
# and then the files of every_engine (below) once more in Firefox (ESR,
# through WebDriver BiDi) and in WebKitGTK (MiniBrowser, through
# WebKitWebDriver), each on an X server of the stage's own (Xvfb, openbox):
# TALVANE_ENGINE=firefox or webkit tells support.mjs which. Where Chromium
# can be had the other engines are required: one that cannot be installed
# fails the stage.
# One line per check, "ok" or "FAIL" (report in scripts/lib/common.sh), a
# file's whole output after a FAIL, the seconds each file and each engine
# took. A test an engine's driver cannot run is skipped in the file with a
# reason that starts "not in <engine>:" (support.mjs, lacks): it gets a
# "skip" line of its own with that reason, is counted apart from those
# passed, and leaves the exit status alone; any other skip in a file fails
# it. Exit 77 (skipped) only where a tool cannot be had here: for all of the
# stage, for Lighthouse alone (a Node older than it needs), whose line then
# says "skip" and why, and the others still run, or for an engine left out
# by TALVANE_ENGINES.
# Environment it reads:
#   TALVANE_ENGINES      the engines to run in (default: chromium firefox webkit)
#   TALVANE_CHROMIUM     the Chromium to drive (default: chromium on PATH)
#   TALVANE_FIREFOX      the Firefox to drive (default: firefox-esr on PATH)
#   TALVANE_ROUTE_TEXTS  the desktop core's route_texts (default build/tools/route_texts)
#   TALVANE_HOSTILE_BMPS the desktop's make_hostile_bmps (default build/tools/make_hostile_bmps)
#   TALVANE_DIGITS_ROUTES, TALVANE_DIGITS_SEED  random routes of digits.test.mjs
#   XDG_CACHE_HOME       npm's cache goes in talvane/npm under it (default ~/.cache)
#   TALVANE_LIGHTHOUSE_REPORTS  Lighthouse's reports go there (default build-web/lighthouse)
set -uo pipefail
me="web test"
# The outside checks' harness: scripts/lib/common.sh, and the X server and
# window manager Firefox and WebKitGTK show on, stopped at exit.
. "$(dirname "$0")/../outside/harness.sh"
here="$root/tests/web"
site="$(realpath -m "${1:-$root/build-web/site}")"
# The files run in every engine, not only in Chromium; a file opts in here,
# and skips in it what an engine cannot (support.mjs: lacks, chromiumAlone).
every_engine=(page digits beside kneeboard offline)
engines=(${TALVANE_ENGINES:-chromium firefox webkit})
wants() { [[ " ${engines[*]} " == *" $1 "* ]]; }
wants chromium || skip "TALVANE_ENGINES (${engines[*]}) leaves Chromium out, whose checks are the stage's own"
others=()
for engine in firefox webkit; do wants "$engine" && others+=("$engine"); done

# Only what is missing as a command: a Node from elsewhere (NodeSource's
# bundles its npm) must not have Debian's npm forced on top of it.
wanted=()
[ -n "${TALVANE_CHROMIUM:-}" ] || command -v chromium >/dev/null || wanted+=(chromium)
command -v node >/dev/null || wanted+=(nodejs)
command -v npm >/dev/null || wanted+=(npm)
if [ ${#wanted[@]} -gt 0 ]; then
  command -v apt-get >/dev/null && can_be_root || skip "no ${wanted[*]} here, and no apt-get as root to install them"
  need_packages "${wanted[@]}"
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || skip "no $tool here, and it could not be installed"
done
chromium="${TALVANE_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
[ -n "$chromium" ] && [ -x "$chromium" ] || skip "no chromium here, and it could not be installed"
export TALVANE_CHROMIUM="$chromium"
node_major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$node_major" -ge 18 ] || skip "node $(node --version) is older than 18, which the test runner needs"
say "node $(node --version), $("$chromium" --version 2>/dev/null | head -n1)"

passed=0
held() { report 0 "$1"; passed=$((passed + 1)); }
# The other engines, and the X server and window manager they show on;
# German compiled for WebKitGTK by localedef from Debian's locales. Where
# Chromium is, these are no longer optional: a failure is a FAIL.
engine_packages=(firefox-esr webkit2gtk-driver xvfb openbox x11-utils xdotool locales)
if [ ${#others[@]} -gt 0 ]; then
  mapfile -t wanted < <(missing "${engine_packages[@]}")
  if [ ${#wanted[@]} -gt 0 ]; then
    say "installing ${wanted[*]}"
    if install_packages "${wanted[@]}"; then
      held "the other engines are installed (${wanted[*]})"
    else
      fail "the other engines are installed (${wanted[*]})" "see above"
      others=()
    fi
  fi
fi
export TALVANE_FIREFOX="${TALVANE_FIREFOX:-$(command -v firefox-esr || command -v firefox || true)}"

if [ ! -f "$site/index.html" ] || [ ! -f "$site/talvane-core.js" ]; then
  fail "the site is built in $site" "no index.html or talvane-core.js there (scripts/build-web.sh builds it)"
  exit 1
fi
export TALVANE_SITE="$site"

export TALVANE_ROUTE_TEXTS="${TALVANE_ROUTE_TEXTS:-$root/build/tools/route_texts}"
if [ ! -x "$TALVANE_ROUTE_TEXTS" ] && [ -f "$root/build/CMakeCache.txt" ]; then
  say "building route_texts in build/"
  cmake --build "$root/build" --target route_texts -j "$jobs" >/dev/null 2>&1
fi
# The damaged map pictures, which core.test.mjs hands to the core's reader.
export TALVANE_HOSTILE_BMPS="${TALVANE_HOSTILE_BMPS:-$root/build/tools/make_hostile_bmps}"
if [ ! -x "$TALVANE_HOSTILE_BMPS" ] && [ -f "$root/build/CMakeCache.txt" ]; then
  say "building make_hostile_bmps in build/"
  cmake --build "$root/build" --target make_hostile_bmps -j "$jobs" >/dev/null 2>&1
fi
if [ -x "$TALVANE_ROUTE_TEXTS" ]; then
  held "the desktop core's route_texts is built ($TALVANE_ROUTE_TEXTS)"
else
  fail "the desktop core's route_texts is built ($TALVANE_ROUTE_TEXTS)" "cmake --preset default && cmake --build build --target route_texts"
fi

harness_begin
log="$harness_work"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/talvane/npm"
mkdir -p "$cache"
# Installed beside the build, not in the source tree (support.mjs, testTool).
export TALVANE_TEST_TOOLS="${TALVANE_TEST_TOOLS:-$root/build-web/test-tools}"
mkdir -p "$TALVANE_TEST_TOOLS"
cp "$here/package.json" "$here/package-lock.json" "$TALVANE_TEST_TOOLS/"
if (cd "$TALVANE_TEST_TOOLS" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --prefer-offline --cache "$cache") \
  >"$log/npm.log" 2>&1; then
  held "npm ci installs the pinned test tools"
else
  cat "$log/npm.log"
  fail "npm ci installs the pinned test tools"
  exit 1
fi

# run_file <engine> <file> <what>: one file's line, its seconds in it; the
# skips it holds, where the engine's driver forced them, each a line.
run_file() {
  local engine=$1 file=$2 what=$3 began=$SECONDS status seconds other
  # A hung browser ends in a failure, not in a stage that never ends.
  (cd "$here" && TALVANE_ENGINE="$engine" timeout 600 node --test --test-reporter=tap "$file.test.mjs") \
    >"$log/$engine-$file.log" 2>&1
  status=$?
  seconds=$((SECONDS - began))
  # TAP, whose "# SKIP" marks a skipped suite as well as a skipped test.
  other="$(grep '# SKIP' "$log/$engine-$file.log" | grep -v "# SKIP not in $engine: " || true)"
  if [ "$status" -eq 0 ] && [ -z "$other" ]; then
    held "$what ($file.test.mjs, ${seconds} s)"
  else
    cat "$log/$engine-$file.log"
    fail "$what ($file.test.mjs, ${seconds} s)" "output above${other:+; skipped not for the engine: $other}"
  fi
  while IFS= read -r line; do
    echo "skip $(sed -E 's/^ *ok [0-9]+ - (.*) # SKIP not in [a-z]+: (.*)$/\1 (in '"$engine"') -- \2/' <<<"$line")"
    engine_skips=$((engine_skips + 1))
  done < <(grep "# SKIP not in $engine: " "$log/$engine-$file.log" || true)
}
engine_skips=0

(cd "$here" && timeout 600 node --test --test-reporter=tap core.test.mjs) >"$log/core.log" 2>&1 &&
  ! grep -q '# SKIP' "$log/core.log" && held "the core under Node gives the worked figures and states (core.test.mjs)" ||
  { cat "$log/core.log"; fail "the core under Node gives the worked figures and states (core.test.mjs)" "output above"; }

# what_of <file> <engine's name>: what a file's line says it checks; the
# checks each engine leaves out are its skip lines.
what_of() {
  case "$1" in
    page) echo "the page in $2, by mouse and keyboard" ;;
    digits) echo "the page in $2 shows the desktop core's digits" ;;
    beside) echo "the page in $2 beside the simulator: own files, keyboard, three colour schemes" ;;
    kneeboard) echo "the page in $2 as a kneeboard: the answer in view at the touch sizes it shows, taps, wake lock, the desk unchanged" ;;
    audit) echo "axe-core finds no violation at start, after Compute, with a message, with the map" ;;
    offline) echo "the page in $2 offline after one visit, held to its own origin, installable, updated" ;;
    boot) echo "a page that cannot run says why: from the disk, without WebAssembly or <dialog>, a core file refused or damaged" ;;
  esac
}

began=$SECONDS
for file in page digits beside kneeboard audit offline boot; do
  run_file chromium "$file" "$(what_of "$file" Chromium)"
done
say "Chromium: $((SECONDS - began)) s for its files"

# Lighthouse's scores are the line itself; what fell short follows a FAIL.
export TALVANE_LIGHTHOUSE_REPORTS="${TALVANE_LIGHTHOUSE_REPORTS:-$root/build-web/lighthouse}"
skipped=0
(cd "$here" && timeout 600 node lighthouse.mjs "$site") >"$log/lighthouse.log" 2>&1
status=$?
scores="$(grep -E '^(mobile|desktop): ' "$log/lighthouse.log" | sed 's/ (Lighthouse.*//' | paste -sd ';' | sed 's/;/; /g')"
what="Lighthouse finds accessibility 100 and best practices 100 (lighthouse.mjs)"
case "$status" in
  0)
    held "$what: $scores"
    grep -A 20 'MISSED' "$log/lighthouse.log" | sed 's/^/  /' || true
    ;;
  77)
    echo "skip $what -- $(sed -n 's/^lighthouse: skipped: //p' "$log/lighthouse.log")"
    skipped=1
    ;;
  *)
    cat "$log/lighthouse.log"
    fail "$what${scores:+: $scores}" "output above; reports in $TALVANE_LIGHTHOUSE_REPORTS"
    ;;
esac

# The other engines: each file of every_engine, on a display of the stage's own.
if [ ${#others[@]} -gt 0 ]; then
  harness_start_x 1920x1400x24
  harness_start_wm
  versions=()
  for engine in "${others[@]}"; do
    case "$engine" in
      firefox) versions+=("$("$TALVANE_FIREFOX" --version 2>/dev/null | head -n1)") ;;
      webkit)
        minibrowser="$(compgen -G '/usr/lib/*/webkit2gtk-4.1/MiniBrowser' | head -n1)"
        versions+=("$("${minibrowser:-MiniBrowser}" --version 2>/dev/null | tail -n1) (MiniBrowser)") ;;
    esac
  done
  say "$(IFS=,; echo "${versions[*]}" | sed 's/,/, /g'), on $DISPLAY"
fi
for engine in "${others[@]}"; do
  began=$SECONDS
  name="$(sed 's/firefox/Firefox/; s/webkit/WebKit/' <<<"$engine")"
  for file in "${every_engine[@]}"; do
    run_file "$engine" "$file" "$(what_of "$file" "$name")"
  done
  say "$name: $((SECONDS - began)) s for its files"
done
for engine in firefox webkit; do
  wants "$engine" || { echo "skip the checks in $engine -- TALVANE_ENGINES (${engines[*]}) leaves it out"; skipped=$((skipped + 1)); }
done

echo "web: $passed passed, $checks_failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")$(
  [ "$engine_skips" -eq 0 ] || echo ", $engine_skips not run in an engine (each said above)")"
[ "$checks_failed" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
