#!/usr/bin/env python3
"""One whole session of Talvane as a user would have it, for memcheck.sh to
run under valgrind: picks from the three lists, Compute, positions typed and
left with Tab (two of them refused with a box, answered with Return), Clear,
the map opened, clicked twice and closed as the window manager's close
button does, Compute again, and Close.

  memcheck_session.py --data <folder> --step <seconds> --log <file> -- <command...>

The command (valgrind and the program) starts in the data folder. Exits
with the command's own status once the program has closed itself, or 3,
saying which step could not be done.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (MainWindow, Program, activate, arguments, boxes, click_screen, client_rect,  # noqa: E402
                     close_window, keys, poll, report, wait_for_main, windows_titled)
from main_window_layout import MAIN_TITLE, MAP_PICTURE_POINTS, MAP_TITLE  # noqa: E402


class Stop(Exception):
    pass


def wait_window(program, name, seconds, passed_over=()):
    """The first visible window titled name, other than those passed over."""
    found = poll(lambda: [w for w in windows_titled(name) if w not in passed_over] or not program.running(),
                 seconds, 1)
    if found is True:
        raise Stop(f"talvane ended while waiting for '{name}'")
    if not found:
        raise Stop(f"no window '{name}' after {seconds} s")
    return found[0]


def answer_box(program, why, main, step):
    """The box that refuses a typed position, answered with Return."""
    up = poll(lambda: boxes([main], program.pid) or not program.running(), 120, 1)
    if up is True:
        raise Stop(f"talvane ended while waiting for the box ({why})")
    if not up:
        raise Stop(f"no box ({why}) after 120 s")
    activate(up[0])
    keys("Return")
    if not poll(lambda: up[0] not in boxes([main], program.pid), 60, 1):
        raise Stop(f"the box ({why}) not answered")
    time.sleep(step)


def session(program, step):
    main = wait_for_main(program.pid, 300, lambda: not program.running())
    if not main:
        raise Stop(f"no window '{MAIN_TITLE}' after 300 s" if program.running() else
                   f"talvane ended while waiting for '{MAIN_TITLE}'")
    time.sleep(step)
    w = MainWindow(main, settle=step, key_delay=150)
    w.pick("Airfields", 0)          # From: an airfield
    w.pick("Bridges", 4)            # To: a bridge
    w.press("Compute")
    w.pick("Cities", 10)            # From: a town
    w.pick("Cities", 30)            # To: a town the sample file may not have
    w.press("Compute")
    for field, value in (("From Pos X", "1000"), ("From Pos Z", "2000"), ("To Pos X", "150000"),
                         ("To Pos Z", "90000")):
        w.type_into(field, value, leave=True)
    w.press("Compute")
    w.type_into("From Pos X", "12a", leave=True)  # refused: "Invalid Numerical Format"
    answer_box(program, "Invalid Numerical Format", main, step)
    w.type_into("To Pos Z", "99999999999", leave=True)  # refused: too large for a position
    answer_box(program, "too large for a position", main, step)
    w.press("Clear")
    w.press("Select From Map")
    map_window = wait_window(program, MAP_TITLE, 120)
    time.sleep(step)
    x, y = client_rect(map_window)[:2]
    for dx, dy in MAP_PICTURE_POINTS:
        click_screen(x + dx, y + dy)
        time.sleep(step)
    close_window(map_window)
    if not poll(lambda: not windows_titled(MAP_TITLE), 120, 1):
        raise Stop(f"window '{MAP_TITLE}' still open after 120 s")
    w.press("Compute")
    w.press("Close")
    status = program.wait(300)
    if status is None:
        raise Stop("talvane still running 300 s after Close")
    return status


def main():
    args = arguments("data", "log", "command", extra=[("--step", dict(type=float, default=3))])
    with Program(args.command, cwd=args.data, log=args.log) as program:
        try:
            return session(program, args.step)
        except Stop as stop:
            report(False, "the memcheck session is played to its end", str(stop))
            return 3


if __name__ == "__main__":
    sys.exit(main())
