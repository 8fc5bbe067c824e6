#!/usr/bin/env python3
"""Drives the Windows talvane.exe under wine from outside, on the X display
in DISPLAY, and prints one line per check; exits 1 when one fails.

  wine_checks.py --log <file> [--route] [--screenshot <png>] [--scheme <name>] -- <command...>

The command starts the program (wine and its arguments) in the folder of
the sample data; the checks end with wineserver -k, since a program
started through start.exe is not the command's child. Input goes in through
xdotool; what the program shows is read back through the clipboard (Ctrl+A,
Ctrl+C in a field, then xclip), which wine hands over to X, and through
window titles. With --route the texts of the main window are measured
in a screenshot (tests/outside/contrast.py): with --scheme, the colours the
prefix is set to, each text of both windows and the two boxes; without,
the light default's silver window and white heading box.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (MainWindow, Program, arguments, boxes, client_rect, keys, poll, report, require,  # noqa: E402
                     run, save_screenshot, screenshot, title, type_text, wait_for_main, windows_titled)
from main_window_layout import BUTTONS, MAIN_TITLE, MAP_TITLE  # noqa: E402
from sample_data import AIRFIELDS, FIRST_AIRFIELD, ROUTE_CITY, ROUTE_CITY_ROW  # noqa: E402
import contrast  # noqa: E402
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


def check_route(t, shot_file, scheme):
    """Florennes to Koln computed, the route of the README's screenshot (its
    figures are the suite's to check: SampleData.FlorennesToKoln runs under
    wine too); the screenshot is taken, and the texts measured, before any
    field is clicked into for its text, so that it shows the window as a
    player sees it."""
    ends = (FIRST_AIRFIELD, ROUTE_CITY)
    t.press("Clear")
    t.pick("Airfields", 0)
    t.pick("Cities", ROUTE_CITY_ROW)
    t.press("Compute")
    # The pointer off the controls: a button under it is drawn lit.
    origin = client_rect(t.win)[:2]
    run("xdotool", "mousemove", origin[0] + 250, origin[1] + 590)
    time.sleep(0.5)
    if shot_file:
        report(save_screenshot(shot_file, t.win), f"a screenshot of the route is saved in {shot_file}")
    shot = screenshot()
    if scheme:
        # With a route computed every button is enabled.
        contrast.check_groups(shot, origin, contrast.main_window_regions(BUTTONS), scheme)
    else:
        contrast.check_light_colours(shot, origin, "the default colours")
    shown = (t.text("From"), t.text("To"))
    report(shown == ends, f"a pick from each list fills From and To {ends}", f"From, To {shown}")


# What Qt draws for a box on Windows: the icon in its left column, the
# message right of it, the buttons in a row at the bottom.
BOX_ICON_COLUMN = 56
BOX_BUTTON_ROW = 44


def box_regions(shot, rect):
    """The message and the button captions of a box, in screen
    coordinates: the button row's buttons are where it differs from the
    box's own colour."""
    x, y, w, h = rect
    groups = {"box text": [("message", (x + BOX_ICON_COLUMN, y, w - BOX_ICON_COLUMN, h - BOX_BUTTON_ROW))]}
    face = contrast.commonest(shot, rect)
    width, _, data = shot
    columns = [cx for cx in range(x, x + w) if any(
        tuple(data[3 * (cy * width + cx):3 * (cy * width + cx) + 3]) != face for cy in range(y + h - BOX_BUTTON_ROW, y + h))]
    if columns:
        groups["box button caption"] = [("button row", contrast.inset(
            (columns[0], y + h - BOX_BUTTON_ROW, columns[-1] - columns[0] + 1, BOX_BUTTON_ROW), 6))]
    return groups


def check_box(t, scheme, name, want_title, bring_up):
    """A box brought up, its texts measured, and answered with Return."""
    known = [t.win, *windows_titled(MAP_TITLE)]
    bring_up()
    box = poll(lambda: (error_boxes(*known) or [None])[0], 5, 0.25)
    if not require(box and title(box) == want_title, f"{scheme}: the {name} box {want_title!r} comes up",
                   f"boxes {[title(w) for w in error_boxes(*known)]}"):
        return
    time.sleep(1)
    shot = screenshot()
    contrast.check_groups(shot, (0, 0), box_regions(shot, client_rect(box)), f"{scheme}: the {name} box")
    harness.activate(box)
    keys("Return")
    poll(lambda: not error_boxes(*known), 3)


def check_boxes(t, scheme):
    def same_ends():
        t.press("Clear")
        t.pick("Airfields", 0)
        t.pick("Airfields", 0)
        t.press("Compute")

    def typed_position():
        t.focus_field("From Pos X")
        keys("ctrl+a")
        type_text("12a")
        keys("Tab")
    check_box(t, scheme, '"Talvane" error', MAIN_TITLE, same_ends)
    check_box(t, scheme, "typed-position", "Error", typed_position)


# The scroll bars' thickness under wine's metrics (SM_CXVSCROLL).
SCROLL_BAR = 16


def check_map_window(t, scheme):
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
    if scheme and not up:
        # The arrows at each end of the two bars, along its right and bottom edges.
        x, y, w, h = client_rect(windows_titled(MAP_TITLE)[0])
        s = SCROLL_BAR
        squares = {"top of the vertical bar": (w - s, 0), "bottom of the vertical bar": (w - s, h - 2 * s),
                   "left of the horizontal bar": (0, h - s), "right of the horizontal bar": (w - 2 * s, h - s)}
        contrast.check_groups(screenshot(), (x, y), {"map scroll bar arrow": [
            (name, contrast.inset((left, top, s, s), 2)) for name, (left, top) in squares.items()]}, scheme)
        harness.activate(t.win)


def main():
    args = arguments("screenshot", "log", "command",
                     extra=[("--route", dict(action="store_true", help="also compute a route and open the map")),
                            ("--scheme", dict(help="the colour scheme the prefix is set to, for the texts measured"))])
    program, win = start(args.command, args.log)
    with program:
        if not report(win, f'the main window "{MAIN_TITLE}" shows',
                      "boxes instead: " + ", ".join(box_text(w) for w in error_boxes())):
            return 1
        up = error_boxes(win)
        report(not up, "no error box comes up at start-up", "boxes: " + ", ".join(box_text(w) for w in up))
        t = Talvane(win)
        # Under a scheme only the colours are new.
        if not args.scheme:
            check_airfields(t, list(AIRFIELDS))
        if args.route:
            check_route(t, args.screenshot, args.scheme)
            check_map_window(t, args.scheme)
            if args.scheme:
                check_boxes(t, args.scheme)
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
