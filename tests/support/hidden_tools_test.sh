#!/usr/bin/env bash
# The checks from outside, on a machine without their tools, must say
# "skipped" and why, and never pass or fail. Runs scripts/test.sh's desktop
# and windows stages with a PATH that has every program of /usr/bin but
# xdotool, xclip, openbox, Xvfb and sway, and fails unless the summary reports
# each stage as skipped for one of those, and none as passed or failed.
#   tests/support/hidden_tools_test.sh [stage...]    default: desktop wayland windows
# The windows stage builds and runs the suite under wine before its checks
# from outside skip: a few minutes with Qt for Windows built already.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
me="hidden tools test"
. "$root/scripts/lib/common.sh"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(desktop wayland windows)
hidden=(xdotool xclip openbox Xvfb sway)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for program in /usr/bin/*; do
  [[ " ${hidden[*]} " == *" ${program##*/} "* ]] || ln -s "$program" "$work/bin/"
done
say "scripts/test.sh ${stages[*]}, without ${hidden[*]} on PATH"
PATH="$work/bin:/usr/sbin" "$root/scripts/test.sh" "${stages[@]}" 2>&1 | tee "$work/test.log"

summary="$(sed -n '/^==== summary:/,$p' "$work/test.log")"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
grep -qx "==== summary: 0 passed, ${#stages[@]} skipped, 0 failed" <<<"$summary" ||
  fail "the summary is not all ${#stages[@]} stages skipped: $(head -n 1 <<<"$summary")"
for stage in "${stages[@]}"; do
  reason="$(sed -n "s/^skipped: $stage (\(.*\))\$/\1/p" <<<"$summary")"
  if [ -z "$reason" ]; then
    fail "no stage '$stage' reported as skipped"
  elif ! grep -qwE "$(IFS='|'; echo "${hidden[*]}")" <<<"$reason"; then
    fail "stage '$stage' skipped, but its reason names none of ${hidden[*]}: $reason"
  else
    echo "ok   stage '$stage' skipped: $reason"
  fi
done
[ "$failures" = 0 ] && say "passed" || say "failed"
[ "$failures" = 0 ]
