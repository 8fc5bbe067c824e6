#!/usr/bin/env bash
# Installs what is missing, builds Talvane and runs its tests, headless, in
# stages; the stages and what each checks are listed below (stages) and
# printed by --list.
#
#   scripts/test.sh [stage ...]    no stage named: every one, as CI runs it
#   scripts/test.sh --list         the stages, in order, with what each checks
#
# While working, `ctest --preset quick` (unit and window tests) takes seconds.
# Every stage runs even after one has failed, so one failure hides no other;
# a stage this machine cannot run says why and counts as skipped, and so
# does a ctest or sanitizers stage in which ctest skipped a test (the names
# are in the summary). The last lines sum up, and the script fails if any
# stage did, or if the set-up (scripts/install-deps.sh) or the build did:
# those two are summed up only when they fail.
#
# Environment it reads:
#   TALVANE_REQUIRED_STAGES  the stages that must run on this machine, "all"
#                 or names (space or comma apart): a skip of one of them
#                 fails, saying why. .ci/run requires all. Default: none.
#   TALVANE_FUZZ_SECONDS     each fuzzer's time (default 20 s)
#   JOBS                     compilers and tests at once (scripts/lib/common.sh)
set -uo pipefail
me=test.sh
. "$(dirname "$0")/lib/common.sh"

# The stages run again inside Debian 13; the .deb built here must serve it too.
debian_stages=(ctest desktop wayland package)
fuzz_seconds="${TALVANE_FUZZ_SECONDS:-20}"
# The one list of stages, in the order they run, each with what it checks.
# reproducible comes after package and windows: their builds are the first
# of each pair.
stages=(
  "ctest|every unit, window, slow and packaging test (build/)"
  "desktop|the real program on a desktop: Xvfb and openbox"
  "wayland|the same checks natively on Wayland: sway, and GNOME Shell 48 and KWin 6 where the release has them, headless"
  "package|the Debian package built, linted, installed, started, purged"
  "debian-13|the ${debian_stages[*]} stages again inside Debian 13, in a tree made once and kept in ~/.cache/talvane, and this .deb installed, started and purged there (scripts/in-debian.sh)"
  "fuzz|each fuzzer for ${fuzz_seconds} s (scripts/fuzz.sh)"
  "sanitizers|the ctest suite again under AddressSanitizer and UBSan (build-asan/)"
  "windows|Talvane for Windows built in build-win64/, its suite under wine, the zip and the installer made and checked from outside (scripts/cross-windows.sh; Qt for Windows is built once, kept in ~/.cache/talvane)"
  "web|the page: the core built for WebAssembly (scripts/build-web.sh; GMP and MPFR for it built once, kept in ~/.cache/talvane), its route tables under Node, the page driven in headless Chromium and again in Firefox and WebKitGTK, and the same digits as the desktop's core (tests/web/web_test.sh)"
  "reproducible|the .deb, the zip (and each file in it), the installer and the page's zip built a second time elsewhere, compared byte for byte with those of the package, windows and web stages (scripts/reproduce.sh)"
  "hidden-tools|this script's own skips: the desktop, wayland and package stages run with their tools hidden from PATH must say \"skipped\", and fail where they are required (tests/support/hidden_tools_test.sh)"
)
all_stages=("${stages[@]%%|*}")
describe() {
  local s
  for s in "${stages[@]}"; do [ "${s%%|*}" != "$1" ] || echo "${s#*|}"; done
}
if [ "${1:-}" = --list ]; then
  for s in "${all_stages[@]}"; do printf '%-13s %s\n' "$s" "$(describe "$s")"; done
  exit 0
fi

passed=() failed=() skipped=()
took() { echo "$(( (SECONDS - $1) / 60 )) min $(( (SECONDS - $1) % 60 )) s"; }
log="$(mktemp)"
declare -A early_pid=()
finish() {
  local name
  for name in "${!early_pid[@]}"; do
    [ -f "$log.$name.status" ] || kill -- -"${early_pid[$name]}" 2>/dev/null || true
  done
  rm -f "$log" "$log".*
}
trap finish EXIT

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${all_stages[@]}")
IFS=", " read -r -a required_stages <<<"${TALVANE_REQUIRED_STAGES:-}"
[ "${required_stages[*]:-}" != all ] || required_stages=("${all_stages[@]}")
for w in "${wanted[@]}" "${required_stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $w "* ]] ||
    { echo "test.sh: no stage named '$w'; the stages are: ${all_stages[*]}" >&2; exit 2; }
done
selected() { [[ " ${wanted[*]} " == *" $1 "* ]]; }
required() { [[ " ${required_stages[*]} " == *" $1 "* ]]; }
[ ${#required_stages[@]} -eq 0 ] || echo "test.sh: required on this machine: ${required_stages[*]}"

# stage <name> <what it checks> <command...>: exit 0 passes, 77 is "cannot
# run here" (a failure where the stage is required), else fails. A skip's
# reason is the last "skipped: <why>" the stage printed.
stage() {
  local name=$1 status why started=$SECONDS
  echo "==== $name: $2"
  shift 2
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  echo "==== $name: took $(took "$started")"
  why="$(sed -n 's/.*skipped: //p' "$log" | tail -n 1)"
  why="${why:-no reason given}"
  case "$status" in
    0) passed+=("$name") ;;
    77)
      if required "$name"; then
        failed+=("$name (required on this machine, but skipped: $why)")
        echo "FAILED: $name is required on this machine, and skipped: $why"
      else
        skipped+=("$name ($why)")
        echo "SKIPPED: $name"
      fi ;;
    127) failed+=("$name (exit 127: a command not found)"); echo "FAILED: $name (exit 127: a command it ran was not found; see above)" ;;
    *) failed+=("$name (exit $status)"); echo "FAILED: $name (exit $status)" ;;
  esac
}

# The set-up and the build are no stages of their own: they count, as
# failed, only when they fail, and the stages run on regardless.
prepare() {
  local name=$1 status
  shift
  "$@"
  status=$?
  [ "$status" = 0 ] || { failed+=("$name ($1, exit $status)"); echo "FAILED: $name ($1, exit $status)"; }
  return "$status"
}
prepare setup "$root/scripts/install-deps.sh"

# Three things are made once and kept in ~/.cache/talvane, and take long
# where they are not there yet: Qt for Windows, a long compile nothing else
# needs until the windows stage, the Debian 13 tree, mostly downloads and
# dpkg, and GMP and MPFR for WebAssembly, for the web stage. They start
# now, in the background at low priority, in what the stages before theirs
# leave of the machine; the stage that needs one waits
# for it and shows its output. Where it failed or skipped, so does that
# stage, with its reason, rather than making it again on the stage's time;
# where it passed, the stage does its own work as ever, finding it made.
# early <name> <niceness> <command...>: its output in $log.<name>, its exit
# status in $log.<name>.status once it ends; a session of its own, ended
# with test.sh. Where the kernel groups the processes of each session
# (autogroup), a session shares the processors with the others by its
# group's niceness, not its processes': the group is given it too.
early() {
  local name=$1 niceness=$2
  shift 2
  setsid nice -n "$niceness" bash -c \
    '{ echo "$1" >/proc/self/autogroup; } 2>/dev/null; "${@:2}"; echo $? >"$0"' \
    "$log.$name.status" "$niceness" "$@" </dev/null >"$log.$name" 2>&1 &
  early_pid[$name]=$!
  echo "test.sh: started in the background: $name"
}
# await <name>: waits for what early started, prints its output and returns
# its exit status (1 where it ended without one). A stage runs in a
# subshell, which cannot wait for the main shell's jobs: it looks.
await() {
  local pid=${early_pid[$1]:-} started=$SECONDS status
  [ -n "$pid" ] || return 0
  echo "test.sh: waiting for $1, started in the background"
  while [ ! -f "$log.$1.status" ] && kill -0 "$pid" 2>/dev/null; do sleep 2; done
  sed 's/^/  | /' "$log.$1"
  status="$(cat "$log.$1.status" 2>/dev/null)" || true
  echo "test.sh: $1 ended (exit ${status:-unknown: it was ended}) after $(took "$started") of waiting"
  [ "$status" = 0 ] || { [ "$status" = 77 ] && return 77; echo "test.sh: $1 failed, above"; return 1; }
}
if selected windows; then
  early windows-dependencies 19 "$root/scripts/cross-windows.sh" --dependencies-only
fi
if selected debian-13; then
  early debian-13-tree 10 "$root/scripts/in-debian.sh" 13 --prepare
fi
if selected web; then
  early web-dependencies 10 "$root/scripts/web-deps.sh"
fi
# The everyday build serves the ctest and desktop stages alike; a build
# folder left from before is built on, not started afresh.
built=0
if selected ctest || selected desktop || selected wayland; then
  prepare build "$root/scripts/build.sh" && built=1
fi
need_build() { [ "$built" = 1 ] || { echo "test.sh: not run: the build failed (above)"; return 1; }; }

# run_ctest <preset> <build folder>: the preset's tests. Fails when one
# fails (a test whose REQUIRED_FILES are missing is one: ctest counts it
# failed), and when there are none (the presets' noTestsAction); when ctest
# skipped any (its "did not run" list: a test that exited 77, as one with a
# GTEST_SKIP does, or printed its SKIP_REGULAR_EXPRESSION), exits 77 naming
# them, with each one's own reason from ctest's log.
run_ctest() {
  local out="$log.ctest" status names
  (cd "$root" && ctest --preset "$1" -j"$jobs") 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  names="$(ctest_skipped "$out")"
  rm -f "$out"
  [ "$status" = 0 ] || { echo "test.sh: ctest --preset $1 failed"; return 1; }
  [ -n "$names" ] || return 0
  # Each skipped test's reason: what it printed where it skipped.
  awk -v names=" $names " '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; keep = index(names, " " name " ") > 0 }
    keep && /regular expression/ { next }
    keep && /(: Skipped$|skipped)/ { print "  " name ": " $0; if ($0 ~ /: Skipped$/) next_line = 1; next }
    keep && next_line { print "  " name ":   " $0; next_line = 0 }
  ' "$2/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
  echo "test.sh: skipped: ctest skipped $names"
  return 77
}

run_stage_ctest() { need_build && run_ctest default "$root/build"; }
run_stage_desktop() { need_build && "$root/tests/outside/desktop_test.sh" "$root/build/app/talvane"; }
# Under sway, then under each other compositor this release has new enough
# (compositor_offered): one it has not is a skip line, and so is one that
# could not be had, unless the stage is required. A failure under any fails
# the stage; sway's skip is the stage's.
run_stage_wayland() {
  local status=0 name why rc
  need_build || return
  "$root/tests/outside/desktop_test.sh" --wayland "$root/build/app/talvane" || status=$?
  for name in "${other_compositors[@]%%:*}"; do
    if ! why="$(compositor_offered "$name")"; then
      echo "skip the wayland checks under $name -- skipped on this release: $why"
      continue
    fi
    echo "test.sh: the wayland checks again under $name ($why)"
    rc=0
    "$root/tests/outside/desktop_test.sh" --wayland="$name" "$root/build/app/talvane" || rc=$?
    case "$rc" in
      0) ;;
      77) if required wayland; then echo "test.sh: the checks under $name are required, and skipped"; status=1; fi ;;
      *) status=1 ;;
    esac
  done
  return "$status"
}
# Skips itself without root/sudo or apt.
run_stage_package() { "$root/tests/outside/deb_test.sh"; }
run_stage_debian-13() {
  local debs given=()
  await debian-13-tree || return
  selected package || "$root/scripts/package-deb.sh"
  debs=("$root"/build-deb/talvane_*_amd64.deb)
  [ -f "${debs[0]}" ] && given=(--deb "${debs[0]}")
  "$root/scripts/in-debian.sh" 13 "${given[@]}" "${debian_stages[@]}" || return
  [ ${#given[@]} -gt 0 ] ||
    { fail "a package built here, to install in Debian 13" "no build-deb/talvane_*_amd64.deb"; return 1; }
}
run_stage_fuzz() { "$root/scripts/fuzz.sh" "$fuzz_seconds"; }
run_stage_sanitizers() {
  "$root/scripts/build.sh" sanitizers || { echo "test.sh: the sanitizers' build failed"; return 1; }
  run_ctest sanitizers "$root/build-asan"
}
# Skips itself where MinGW-w64 or wine cannot be installed.
run_stage_windows() {
  await windows-dependencies || return
  "$root/scripts/cross-windows.sh" "$root/build-win64"
}
run_stage_web() {
  await web-dependencies || return
  "$root/scripts/build-web.sh" || return
  "$root/tests/web/web_test.sh" "$root/build-web/site"
}
run_stage_reproducible() { "$root/scripts/reproduce.sh" deb windows web; }
run_stage_hidden-tools() { "$root/tests/support/hidden_tools_test.sh" desktop wayland package; }

for s in "${all_stages[@]}"; do
  selected "$s" && stage "$s" "$(describe "$s")" "run_stage_$s"
done

echo "==== summary: ${#passed[@]} passed, ${#skipped[@]} skipped, ${#failed[@]} failed"
for s in "${passed[@]}"; do echo "passed:  $s"; done
for s in "${skipped[@]}"; do echo "skipped: $s"; done
for s in "${failed[@]}"; do echo "FAILED:  $s"; done
echo "test.sh: took $(took 0)"
# The last line again in the plain form a CI reads: "N passed, N failed".
echo "stages: ${#passed[@]} passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
[ ${#failed[@]} -eq 0 ]
