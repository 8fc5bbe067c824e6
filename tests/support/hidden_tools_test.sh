#!/usr/bin/env bash
# The checks from outside, on a machine without their tools, must say
# "skipped" and why, and never pass; and where they are required (as .ci/run
# requires every stage) the same skip must fail the run. Runs
# scripts/test.sh's stages twice with a PATH that has every program of
# /usr/bin but xdotool, xclip, openbox, Xvfb and sway: first with nothing
# required, when the summary must report each stage as skipped for one of
# those and none as passed or failed; then with them all required, when
# each must be reported failed, naming the tool, and test.sh must fail.
#   tests/support/hidden_tools_test.sh [stage...]    default: desktop wayland windows
# scripts/test.sh's stage hidden-tools runs it on desktop, wayland and package, which
# skip at once. The windows stage builds and runs the suite under wine
# before its checks from outside skip: a few minutes with Qt for Windows
# built already.
set -uo pipefail
me="hidden tools test"
. "$(dirname "$0")/../../scripts/lib/common.sh"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(desktop wayland windows)
hidden=(xdotool xclip openbox Xvfb sway)
names_hidden="$(IFS='|'; echo "${hidden[*]}")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for program in /usr/bin/*; do
  [[ " ${hidden[*]} " == *" ${program##*/} "* ]] || ln -s "$program" "$work/bin/"
done

# run_hidden <log> <required stages>: scripts/test.sh on the stages with the
# tools hidden, its output in the log; returns test.sh's status.
run_hidden() {
  say "scripts/test.sh ${stages[*]}, without ${hidden[*]} on PATH, required: ${2:-none}"
  PATH="$work/bin:/usr/sbin" TALVANE_REQUIRED_STAGES="$2" "$root/scripts/test.sh" "${stages[@]}" 2>&1 | tee "$1"
  return "${PIPESTATUS[0]}"
}

# each_stage <log> <skipped|FAILED>: every stage is summed up so, for a reason
# that names a hidden tool.
each_stage() {
  local summary stage reason
  summary="$(sed -n '/^==== summary:/,$p' "$1")"
  for stage in "${stages[@]}"; do
    reason="$(sed -n "s/^$2: *$stage (\(.*\))\$/\1/p" <<<"$summary")"
    if [ -z "$reason" ]; then
      fail "stage '$stage' is summed up as $2" "$(tr '\n' ' ' <<<"$summary")"
    elif ! grep -qwE "$names_hidden" <<<"$reason"; then
      fail "stage '$stage' is summed up as $2 for a hidden tool" "its reason names none of ${hidden[*]}: $reason"
    else
      report 0 "stage '$stage' is summed up as $2: $reason"
    fi
  done
}

run_hidden "$work/optional.log" ""
status=$?
check "with nothing required, test.sh passes (exit $status)" test "$status" = 0
check "and its summary is all ${#stages[@]} stages skipped" \
  grep -qx "==== summary: 0 passed, ${#stages[@]} skipped, 0 failed" "$work/optional.log"
each_stage "$work/optional.log" skipped

run_hidden "$work/required.log" all
status=$?
check "with every stage required, test.sh fails (exit $status)" test "$status" != 0
check "and its summary is all ${#stages[@]} stages failed" \
  grep -qx "==== summary: 0 passed, 0 skipped, ${#stages[@]} failed" "$work/required.log"
each_stage "$work/required.log" FAILED

[ "$checks_failed" = 0 ] && say "passed" || say "$checks_failed checks failed"
[ "$checks_failed" = 0 ]
