#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck, in a virtual X server, on
# a copy of data/, and drives one whole session with xdotool as a user
# would: picks from the three lists, Compute, positions typed and left with
# Tab (two of them refused with a box), Clear, the map opened, clicked twice
# and closed, Compute again, and Close. Prints valgrind's ERROR SUMMARY and
# fails unless it reports 0 errors.
#
#   scripts/memcheck.sh [build folder]        default: build/
#
# valgrind.supp silences faults inside Qt's and X's own libraries only;
# nothing of ours is ever suppressed. TALVANE_MEMCHECK_STEP sets the pause
# after each action in seconds (default 3: everything runs 20-50 times
# slower under valgrind). The log is kept and its path printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# ---- inside the virtual display: the session itself ------------------------
if [ "${1:-}" = "--session" ]; then
  app="$2" work="$3" log="$4"
  step="${TALVANE_MEMCHECK_STEP:-3}"
  cd "$work"

  valgrind --tool=memcheck --error-exitcode=99 \
    --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --suppressions="$root/scripts/valgrind.supp" --num-callers=40 \
    --log-file="$log" "$app" >"$work/talvane.out" 2>&1 &
  pid=$!

  fail() {
    echo "memcheck session: $*" >&2
    kill "$pid" 2>/dev/null || true
    exit 3
  }
  # The first visible window whose name matches, other than those given.
  find_window() {
    local pattern="$1" id
    shift
    for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
      case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
    done
    return 1
  }
  wait_window() {  # pattern, seconds, windows to pass over
    local pattern="$1" seconds="$2" id
    shift 2
    for _ in $(seq 1 "$seconds"); do
      if id=$(find_window "$pattern" "$@"); then echo "$id"; return 0; fi
      kill -0 "$pid" 2>/dev/null || fail "talvane ended while waiting for '$pattern'"
      sleep 1
    done
    fail "no window '$pattern' after $seconds s"
  }
  wait_gone() {
    for _ in $(seq 1 "$2"); do
      xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
      sleep 1
    done
    fail "window '$1' still open after $2 s"
  }
  # The window manager's close button, as the program sees it: without a
  # window manager here, WM_DELETE_WINDOW is sent straight to the window.
  close_window() {
    python3 - "$1" <<'EOF'
import ctypes, sys
from ctypes import c_char_p, c_int, c_long, c_ulong, c_void_p
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [c_char_p]
x.XInternAtom.restype = c_ulong
x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("message_type", c_ulong), ("format", c_int), ("data", c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", c_long * 24)]
x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [c_void_p]
x.XCloseDisplay.argtypes = [c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = window
e.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(e))
x.XFlush(display)
x.XCloseDisplay(display)
EOF
  }

  main=$(wait_window '^Talvane$' 300)
  sleep "$step"
  eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
  click() {  # x y in the main window, as laid out in TForm1
    xdotool mousemove --sync $((MAIN_X + $1)) $((MAIN_Y + $2)) click 1
    sleep "$step"
  }
  item() {  # list left edge, row: the lists start at y 32 with 13-pixel rows
    click $(($1 + 40)) $((32 + 2 + 13 * $2 + 6))
  }
  type_into() {  # x y text: select what is there, type, leave with Tab
    click "$1" "$2"
    xdotool key --delay 100 ctrl+a
    xdotool type --delay 150 "$3"
    xdotool key Tab
    sleep "$step"
  }
  answer_box() {  # the refusal's box, answered with Return
    local box
    box=$(wait_window "$1" 120 "$main")
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 1 60); do
      find_window "$1" "$main" >/dev/null || { sleep "$step"; return 0; }
      sleep 1
    done
    fail "box '$1' not answered"
  }
  readonly AIRFIELDS=328 BRIDGES=465 CITIES=605
  compute() { click 106 324; }

  item $AIRFIELDS 0         # From: an airfield
  item $BRIDGES 4           # To: a bridge
  compute
  item $CITIES 10           # From: a town
  item $CITIES 30           # To: a town the sample file may not have
  compute
  type_into 388 256 1000    # From Pos X, then on through the others
  type_into 388 301 2000
  type_into 388 347 150000
  type_into 388 390 90000
  compute
  type_into 388 256 12a     # refused: "Invalid Numerical Format"
  answer_box '^Error'
  type_into 388 390 99999999999   # refused: too large for a position
  answer_box '^Talvane$'
  click 207 324             # Clear
  click 158 356             # Select From Map
  map=$(wait_window 'Select From Map$' 120)
  sleep "$step"
  eval "$(xdotool getwindowgeometry --shell "$map" | sed 's/^/MAP_/')"
  xdotool mousemove --sync $((MAP_X + 300)) $((MAP_Y + 250)) click 1
  sleep "$step"
  xdotool mousemove --sync $((MAP_X + 600)) $((MAP_Y + 400)) click 1
  sleep "$step"
  close_window "$map"
  wait_gone 'Select From Map$' 120
  compute
  click 389 572             # Close

  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && fail "talvane still running 300 s after Close"
  status=0
  wait "$pid" || status=$?
  exit "$status"
fi

# ---- outside: build, set up, run the session, judge the log ----------------
build="${1:-$root/build}"
me=memcheck
. "$root/scripts/lib/common.sh"
need_packages valgrind xvfb xauth xdotool python3

if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --target talvane -j"$(nproc)" >/dev/null
else
  (cd "$root" && cmake --preset default -B "$build" >/dev/null && cmake --build "$build" --target talvane -j"$(nproc)" >/dev/null)
fi

work="$(mktemp -d -t talvane-memcheck.XXXXXX)"
cp "$root"/data/* "$work"/
log="$work/memcheck.log"
echo "Running talvane under valgrind in $work (a few minutes)..."
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$0" --session "$build/app/talvane" "$work" "$log" || status=$?

# One summary for the program; a helper it forks (D-Bus starting its session
# bus) may add its own, and every one must be clean.
summaries="$(grep -E 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //' || true)"
echo "${summaries:-no ERROR SUMMARY in $log}"
echo "valgrind log: $log"
if [ "$status" -ne 0 ] || [ -z "$summaries" ] || grep -qv 'ERROR SUMMARY: 0 errors' <<<"$summaries"; then
  echo "memcheck FAILED (session exit status $status)" >&2
  exit 1
fi
echo "memcheck passed: 0 errors"
