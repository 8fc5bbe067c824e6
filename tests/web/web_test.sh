#!/usr/bin/env bash
# The web page's checks as one command:
#   tests/web/web_test.sh [site folder]      (default build-web/site)
# Installs what is missing (Debian's chromium, nodejs and npm; the test tools
# pinned in package-lock.json, with npm ci), then runs with node's test runner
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
# One line per check, "ok" or "FAIL" (report in scripts/lib/common.sh), a
# file's whole output after a FAIL. Exit 77 (skipped) only where a tool
# cannot be had here: for all of the stage, or for Lighthouse alone (a Node
# older than it needs), whose line then says "skip" and why, and the others
# still run.
# Environment it reads:
#   TALVANE_CHROMIUM     the Chromium to drive (default: chromium on PATH)
#   TALVANE_ROUTE_TEXTS  the desktop core's route_texts (default build/tools/route_texts)
#   TALVANE_HOSTILE_BMPS the desktop's make_hostile_bmps (default build/tools/make_hostile_bmps)
#   TALVANE_DIGITS_ROUTES, TALVANE_DIGITS_SEED  random routes of digits.test.mjs
#   XDG_CACHE_HOME       npm's cache goes in talvane/npm under it (default ~/.cache)
#   TALVANE_LIGHTHOUSE_REPORTS  Lighthouse's reports go there (default build-web/lighthouse)
set -uo pipefail
me="web test"
. "$(dirname "$0")/../../scripts/lib/common.sh"
here="$root/tests/web"
site="$(realpath -m "${1:-$root/build-web/site}")"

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
passed=0
held() { report 0 "$1"; passed=$((passed + 1)); }
if [ -x "$TALVANE_ROUTE_TEXTS" ]; then
  held "the desktop core's route_texts is built ($TALVANE_ROUTE_TEXTS)"
else
  fail "the desktop core's route_texts is built ($TALVANE_ROUTE_TEXTS)" "cmake --preset default && cmake --build build --target route_texts"
fi

log="$(mktemp -d "${TMPDIR:-/tmp}/talvane-web.XXXXXX")"
trap 'rm -rf "$log"' EXIT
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

for file in core page digits beside kneeboard audit offline boot; do
  case "$file" in
    core) what="the core under Node gives the worked figures and states" ;;
    page) what="the page in Chromium, by mouse and keyboard" ;;
    digits) what="the page shows the desktop core's digits" ;;
    beside) what="the page beside the simulator: own files, keyboard, three colour schemes" ;;
    kneeboard) what="the page as a kneeboard: the answer in view at five touch sizes, taps, wake lock, the desk unchanged" ;;
    audit) what="axe-core finds no violation at start, after Compute, with a message, with the map" ;;
    offline) what="the page offline after one visit, held to its own origin, installable, updated" ;;
    boot) what="a page that cannot run says why: from the disk, without WebAssembly or <dialog>, a core file refused or damaged" ;;
  esac
  # A hung browser ends in a failure, not in a stage that never ends.
  # TAP, whose "# SKIP" marks a skipped suite as well as a skipped test.
  if (cd "$here" && timeout 600 node --test --test-reporter=tap "$file.test.mjs") >"$log/$file.log" 2>&1 &&
    ! grep -q '# SKIP' "$log/$file.log"; then
    held "$what ($file.test.mjs)"
  else
    cat "$log/$file.log"
    fail "$what ($file.test.mjs)" "output above"
  fi
done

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

echo "web: $passed passed, $checks_failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
[ "$checks_failed" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
