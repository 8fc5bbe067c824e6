#!/usr/bin/env bash
# Start-up time and peak memory of Talvane beside the minimal Qt window
# (bench/MinimalWindow.cpp), seen from outside: both run under one Xvfb
# server, their runs interleaved so that load on the machine hits both, and
# the medians are compared.
#
#   scripts/startup.sh [build-dir]        (default: build-bench)
#   RUNS=10 SETTLE_MS=1000 WAIT_QUIET=600 scripts/startup.sh
#   EXTRA_PROGRAMS="before|Talvane|/path/to/old/talvane" scripts/startup.sh
#   BUILD_TYPE=Release scripts/startup.sh     the bench build's type, where
#                                             it is configured afresh
# TALVANE_STARTUP_BUS is its own: set when it runs itself again under a
# session bus. JOBS: compilers at once (scripts/lib/common.sh).
#
# Start-up is the time from spawning the process to the X server's MapNotify
# for the window with the program's title (bench/StartupProbe.cpp: no
# polling, the same clock for every program). Peak memory is the child's
# ru_maxrss from wait4 once it has exited, the figure GNU time's %M prints;
# each program is left SETTLE_MS after mapping, then closed through
# WM_DELETE_WINDOW as a window manager would, and quits on its own.
#
# A third program, the minimal window with one line of text in it
# (minimal_label_window), shows what any Qt window pays to draw text at all:
# the minimal window never loads a font. Talvane's targets are held against
# it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-bench}" 2>/dev/null && pwd || echo "${1:-$root/build-bench}")"
runs="${RUNS:-10}"
settle="${SETTLE_MS:-1000}"

# A desktop session has a bus; without one, every Qt program would spend its
# start-up spawning dbus-launch. One bus serves all runs.
if [ -z "${TALVANE_STARTUP_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec env TALVANE_STARTUP_BUS=1 dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

me=startup.sh
. "$root/tests/outside/harness.sh"
harness_need Xvfb
[ -f "$build/CMakeCache.txt" ] ||
  (cd "$root" && cmake --preset bench -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null)
cmake --build "$build" -j"$jobs" --target talvane minimal_window minimal_label_window >/dev/null
cmake --build "$build" --target startup_probe >/dev/null 2>&1 ||
  { echo "startup.sh: bench/startup_probe did not build; it needs Xlib (scripts/install-deps.sh installs libx11-dev)" >&2; exit 2; }

# An X server of its own and no window manager, as docs/performance.md
# describes.
harness_begin
work="$harness_work"
harness_start_x
harness_copy_data
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI

. "$root/scripts/lib/busy.sh"

probe="$build/bench/startup_probe"
# name|window title|program; each runs in the copy of data/, as Talvane is meant to.
programs=("talvane|Talvane|$build/app/talvane"
          "minimal_window|Minimal|$build/bench/minimal_window"
          "minimal_label_window|Minimal label|$build/bench/minimal_label_window")
# EXTRA_PROGRAMS="name|title|program;..." runs more programs in the same
# rounds, for instance another build of Talvane to compare a change with.
if [ -n "${EXTRA_PROGRAMS:-}" ]; then
  IFS=';' read -r -a extra <<<"$EXTRA_PROGRAMS"
  programs+=("${extra[@]}")
fi

run_one() {  # name title program -> appends "ms kb" to $work/<name>
  local line
  if ! line="$(cd "$work/data" && "$probe" --settle "$settle" "$2" "$3" 2>>"$work/$1.err")"; then
    echo "startup.sh: $1 failed: $line" >&2
    tail -n 5 "$work/$1.err" >&2
    exit 2
  fi
  sed -E 's/.*startup_ms=([0-9.]+).*maxrss_kb=([0-9]+).*/\1 \2/' <<<"$line" >>"$work/$1"
}

echo "machine busy before: $(wait_quiet) % of $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg))"
# One unmeasured run each, so both find the libraries and fonts in the page cache.
for p in "${programs[@]}"; do
  IFS='|' read -r name title prog <<<"$p"
  run_one "$name" "$title" "$prog"
  : >"$work/$name"
done
for i in $(seq 1 "$runs"); do
  # The order turns every round, so neither always runs right after the other.
  n=${#programs[@]}
  for k in $(seq 0 $((n - 1))); do
    IFS='|' read -r name title prog <<<"${programs[$(((i + k) % n))]}"
    run_one "$name" "$title" "$prog"
  done
done
echo "machine busy after:  $(busy_percent) % (a figure taken on a busy machine is only a rough one)"

median() {  # column file
  sort -n -k"$1","$1" "$2" | awk -v c="$1" '{v[NR]=$c} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

floor_ms="$(median 1 "$work/minimal_window")"
floor_kb="$(median 2 "$work/minimal_window")"
echo
printf '%-22s %16s %14s %10s %12s\n' program "start-up ms" "ratio" "peak KB" "over floor"
for p in "${programs[@]}"; do
  IFS='|' read -r name _ _ <<<"$p"
  ms="$(median 1 "$work/$name")"
  kb="$(median 2 "$work/$name")"
  awk -v n="$name" -v ms="$ms" -v kb="$kb" -v fms="$floor_ms" -v fkb="$floor_kb" \
    'BEGIN {printf "%-22s %16.2f %14.3f %10d %+12d\n", n, ms, ms / fms, kb, kb - fkb}'
done
echo "(medians of $runs runs each; start-up = spawn to MapNotify; peak = ru_maxrss, as GNU time %M)"
echo "all runs (ms KB):"
for p in "${programs[@]}"; do
  IFS='|' read -r name _ _ <<<"$p"
  echo "  $name: $(tr '\n' ';' <"$work/$name")"
done

# The targets are held against the window with one line of text: any Qt
# window that shows text pays for the font machinery.
ms="$(median 1 "$work/talvane")"
kb="$(median 2 "$work/talvane")"
label_ms="$(median 1 "$work/minimal_label_window")"
label_kb="$(median 2 "$work/minimal_label_window")"
awk -v ms="$ms" -v kb="$kb" -v lms="$label_ms" -v lkb="$label_kb" 'BEGIN {
  r = ms / lms; d = kb - lkb
  printf "target start-up <= 1.2 x minimal_label_window: %.3f  %s\n", r, (r <= 1.2 ? "met" : "MISSED")
  printf "target peak memory <= minimal_label_window + 6 MB (6144 KB): %+d KB  %s\n", d, (d <= 6144 ? "met" : "MISSED")
}'

# GNU time reads the same counter; one run each shows they agree.
if [ -x /usr/bin/time ]; then
  for p in "${programs[@]:0:2}"; do
    IFS='|' read -r name title prog <<<"$p"
    kb="$(cd "$work/data" && /usr/bin/time -f '%M' "$probe" --settle "$settle" "$title" "$prog" 2>&1 >/dev/null | tail -n1)"
    echo "GNU time %M, one more run of $name: $kb KB"
  done
fi
