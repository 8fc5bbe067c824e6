#!/usr/bin/env bash
# Prints the page's figures (bench/web_figures.mjs): the bytes a first visit
# transfers, gzipped, with and without the map picture; the median time
# from navigation to the lists filled over 20 loads in headless Chromium
# from 127.0.0.1; the time Compute takes in the page; and Lighthouse's
# scores, mobile and desktop (tests/web/lighthouse.mjs). Builds the page
# first (scripts/build-web.sh) and installs what is missing, the browser
# test tools of tests/web included (npm ci).
# The targets they are held to are in docs/performance.md.
set -euo pipefail
me=web-figures
. "$(dirname "$0")/lib/common.sh"
"$root/scripts/build-web.sh"
need_packages chromium
export TALVANE_TEST_TOOLS="$root/build-web/test-tools"
mkdir -p "$TALVANE_TEST_TOOLS"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$TALVANE_TEST_TOOLS/"
(cd "$TALVANE_TEST_TOOLS" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error \
  --cache "${XDG_CACHE_HOME:-$HOME/.cache}/talvane/npm" >/dev/null)
chromium="${TALVANE_CHROMIUM:-$(command -v chromium)}"
node "$root/bench/web_figures.mjs" "$root/build-web/site" "$chromium"
# Lighthouse's scores, its performance held to its target here (the web
# stage prints it without failing on it).
TALVANE_CHROMIUM="$chromium" TALVANE_HOLD_PERFORMANCE=1 node "$root/tests/web/lighthouse.mjs" "$root/build-web/site"
