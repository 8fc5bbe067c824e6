#!/usr/bin/env python3
"""Drives the Windows talvane.exe under wine from outside, on the X display
in DISPLAY, and prints one line per check; exits 1 when one fails.

  wine_checks.py --log <file> [--route] [--screenshot <png>] -- <command...>

The command starts the program (wine and its arguments) in the folder of
the sample data; the checks end with wineserver -k, since a program
started through start.exe is not the command's child. Input goes in through
xdotool; what the program shows is read back through the clipboard (Ctrl+A,
Ctrl+C in a field, then xclip), which wine hands over to X, and through
window titles.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (MainWindow, Program, arguments, boxes, keys, poll, report, run,  # noqa: E402
                     save_screenshot, title, wait_for_main, windows_titled)
from main_window_layout import MAIN_TITLE, MAP_TITLE  # noqa: E402
from sample_data import AIRFIELDS, FIRST_AIRFIELD, ROUTE_CITY, ROUTE_CITY_ROW  # noqa: E402
import harness  # noqa: E402


def clipboard_after(*key_names):
    """What the clipboard holds after the keys, emptied first so that a copy
    that fails cannot pass for the last one. xclip stays behind to own the
    selection: no pipes to it."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    keys(*key_names, delay=60)
    return poll(lambda: run("xclip", "-selection", "clipboard", "-o", timeout=3), 3, 0.1) or ""


def box_text(win):
    """A box's title and, copied out of it as Windows lets one copy any
    message box's text, what it says."""
    shown = title(win)
    harness.activate(win)
    text = clipboard_after("ctrl+c")
    return repr(shown) + (": " + " ".join(text.split()) if text else "")


def error_boxes(*known):
    """Talvane's boxes, and wine's for a program that crashed: whatever else
    is up, from any process (the program is not the command's child)."""
    return boxes([w for w in known if w])


class Talvane(MainWindow):
    """talvane.exe under wine, its fields read through the clipboard."""

    def __init__(self, win):
        super().__init__(win, settle=0.3)

    def text(self, field):
        """The field's text, copied out of it as a user would."""
        self.focus_field(field)
        return clipboard_after("ctrl+a", "ctrl+c")


def start(command, log):
    """The command started, and its main window once it shows. A box at
    start-up holds the main window back until it is answered; once one has
    been up a while, waiting on shows nothing more. A shortcut is started
    through start.exe, which may end as soon as the program is running, so
    only a command that failed has given up."""
    program = Program(command, log=log)
    began = time.monotonic()
    failed = lambda: not program.running() and program.process.returncode != 0  # noqa: E731
    boxed = lambda: time.monotonic() - began > 10 and bool(error_boxes())  # noqa: E731
    # The first start in a prefix is the slow one.
    win = wait_for_main(timeout=90, gone=lambda: failed() or boxed())
    if win:
        time.sleep(1.5)  # the window manager settles the frame
    return program, win


def check_airfields(t, expected):
    """Each airfield row, picked in pairs: From, then To."""
    shown = []
    for first in range(0, len(expected), 2):
        t.press("Clear")
        t.pick("Airfields", first)
        shown.append(t.text("From"))
        if first + 1 < len(expected):
            t.pick("Airfields", first + 1)
            shown.append(t.text("To"))
    report(shown == expected, f"the airfield list holds the {len(expected)} airfields of Airfields.txt, in order",
           f"picked {shown}")


def check_route(t, screenshot):
    """Florennes to Koln computed, the route of the README's screenshot (its
    figures are the suite's to check: SampleData.FlorennesToKoln runs under
    wine too); the screenshot is taken before any field is clicked into for
    its text, so that it shows the window as a player sees it."""
    ends = (FIRST_AIRFIELD, ROUTE_CITY)
    t.press("Clear")
    t.pick("Airfields", 0)
    t.pick("Cities", ROUTE_CITY_ROW)
    t.press("Compute")
    time.sleep(0.5)
    if screenshot:
        report(save_screenshot(screenshot, t.win), f"a screenshot of the route is saved in {screenshot}")
    shown = (t.text("From"), t.text("To"))
    report(shown == ends, f"a pick from each list fills From and To {ends}", f"From, To {shown}")


def check_map_window(t):
    t.press("Select From Map")
    if not report(poll(lambda: windows_titled(MAP_TITLE), 10, 0.25),
                  f'Select From Map opens the window "{MAP_TITLE}"'):
        return
    # The map picture is read when the window first shows; a fault in it
    # would come up as a box over the window.
    time.sleep(1.5)
    up = error_boxes(t.win, *windows_titled(MAP_TITLE))
    report(not up, "the map window shows its picture with no error box",
           "boxes: " + ", ".join(box_text(w) for w in up))


def main():
    args = arguments("screenshot", "log", "command",
                     extra=[("--route", dict(action="store_true", help="also compute a route and open the map"))])
    program, win = start(args.command, args.log)
    with program:
        if not report(win, f'the main window "{MAIN_TITLE}" shows',
                      "boxes instead: " + ", ".join(box_text(w) for w in error_boxes())):
            return 1
        up = error_boxes(win)
        report(not up, "no error box comes up at start-up", "boxes: " + ", ".join(box_text(w) for w in up))
        t = Talvane(win)
        check_airfields(t, list(AIRFIELDS))
        if args.route:
            check_route(t, args.screenshot)
            check_map_window(t)
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
