#!/usr/bin/env python3
"""Drives the Windows talvane.exe under wine from outside, on the X display
in DISPLAY, and prints one line per check; exits 1 when one fails.

  wine_checks.py --airfields <Airfields.txt> [--route] [--screenshot <png>] -- <command...>

The command starts the program (wine and its arguments) in the folder it
must read its data from; the checks end with wineserver -k, since a program
started through start.exe is not the command's child. Input goes in through
xdotool; what the program shows is read back through the clipboard (Ctrl+A,
Ctrl+C in a field, then xclip), which wine hands over to X, and through
window titles.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from main_window_layout import (AIRFIELD_LIST, CITY_LIST, CLEAR_BUTTON, COMPUTE_BUTTON, FIELDS,  # noqa: E402
                                MAIN_CLIENT_SIZE, MAIN_TITLE, MAP_TITLE, SELECT_FROM_MAP, centre_of_item)

# Talvane's boxes for a file that does not fit are captioned like the main
# window; its box for a bad typed position, and wine's for a program that
# crashed, have these titles.
ERROR_TITLES = ("Error", "Program Error")

# Florennes (the first airfield) to Koln (city 30) on the sample data, as
# the Linux program shows it.
ROUTE = ("Florennes", 30, "Koln")
ROUTE_FIGURES = {
    "Kilometers": "182.57",
    "Miles": "113.45",
    "Flight Time @ 250 MPH": "0 hr. 27 min. 14 sec.",
    "Kormund Time": "1634",
}

failures = 0


def report(ok, what, detail=""):
    global failures
    if not ok:
        failures += 1
    print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f" -- {detail}" if detail and not ok else ""), flush=True)
    return bool(ok)


def poll(probe, timeout, step=0.1):
    deadline = time.time() + timeout
    while True:
        value = probe()
        if value or time.time() > deadline:
            return value
        time.sleep(step)


def run(*cmd, timeout=10):
    try:
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ""
    return done.stdout if done.returncode == 0 else ""


def windows_titled(title):
    return run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").split()


def client_rect(win):
    """Where the window is on the screen and its size. xwininfo, since
    xdotool's position of a wine window under openbox is off by the frame."""
    info = {}
    for line in run("xwininfo", "-id", win).splitlines():
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    try:
        return tuple(int(info[key]) for key in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return (0, 0, 0, 0)


def main_windows():
    """The windows titled as the main window and of its size; a box with an
    error is titled alike, but smaller."""
    return [w for w in windows_titled(MAIN_TITLE) if client_rect(w)[2:] == MAIN_CLIENT_SIZE]


def box_text(win):
    """A box's title and, copied out of it as Windows lets one copy any
    message box's text, what it says."""
    title = run("xdotool", "getwindowname", win).strip()
    run("xdotool", "windowactivate", "--sync", win)
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    run("xdotool", "key", "--delay", "60", "ctrl+c")
    text = poll(lambda: run("xclip", "-selection", "clipboard", "-o", timeout=3), 2) or ""
    return repr(title) + (": " + " ".join(text.split()) if text else "")


def error_boxes(main):
    boxes = [w for w in windows_titled(MAIN_TITLE) if w != main]
    return boxes + [w for title in ERROR_TITLES for w in windows_titled(title)]


class Program:
    def __init__(self, command, log):
        self.process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.main = None
        self.origin = (0, 0)

    def running(self):
        return self.process.poll() is None

    def failed(self):
        """Whether the command ended in failure. A shortcut is started
        through start.exe, which may end as soon as the program is running."""
        return not self.running() and self.process.returncode != 0

    def wait_for_main(self, timeout):
        # A box at start-up holds the main window back until it is answered;
        # once one has been up a while, waiting on shows nothing more.
        start = time.time()
        boxed = lambda: time.time() - start > 10 and bool(error_boxes(None))
        found = poll(lambda: main_windows() or self.failed() or boxed(), timeout, 0.25)
        if isinstance(found, list):
            self.main = found[0]
            # Let the window manager settle the frame.
            time.sleep(1.5)
            self.origin = client_rect(self.main)[:2]
        return self.main

    def click(self, x, y):
        run("xdotool", "mousemove", "--sync", str(self.origin[0] + x), str(self.origin[1] + y), "click", "1")
        time.sleep(0.3)

    def pick(self, list_origin, row):
        self.click(*centre_of_item(list_origin, row))

    def text(self, field):
        """The field's text, copied out of it as a user would."""
        x, y = FIELDS[field]
        # Emptied first, so that a copy that fails cannot pass for the
        # last one. xclip stays behind to own the selection: no pipes to it.
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        self.click(x + 30, y + 10)
        run("xdotool", "key", "--delay", "60", "ctrl+a", "ctrl+c")
        return poll(lambda: run("xclip", "-selection", "clipboard", "-o", timeout=3), 3) or ""

    def stop(self):
        if self.running():
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)


def airfield_names(path):
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    # A header line, then six lines per airfield with the name first, cut to
    # the ten characters the program keeps.
    return [line[:10].strip() for line in lines[1::6] if line.strip()]


def check_airfields(p, expected):
    """Each airfield row, picked in pairs: From, then To."""
    shown = []
    for first in range(0, len(expected), 2):
        p.click(CLEAR_BUTTON[0] + 37, CLEAR_BUTTON[1] + 12)
        p.pick(AIRFIELD_LIST, first)
        shown.append(p.text("From"))
        if first + 1 < len(expected):
            p.pick(AIRFIELD_LIST, first + 1)
            shown.append(p.text("To"))
    report(shown == expected, f"the airfield list holds the {len(expected)} airfields of Airfields.txt, in order",
           f"picked {shown}")


def check_route(p, screenshot):
    """Florennes to Koln; the screenshot is taken before any field is
    clicked into for its text, so that it shows the window as a player
    sees it."""
    p.click(CLEAR_BUTTON[0] + 37, CLEAR_BUTTON[1] + 12)
    p.pick(AIRFIELD_LIST, 0)
    p.pick(CITY_LIST, ROUTE[1])
    p.click(COMPUTE_BUTTON[0] + 37, COMPUTE_BUTTON[1] + 12)
    time.sleep(0.5)
    if screenshot:
        run("import", "-silent", "-window", p.main, screenshot, timeout=30)
    ends = (p.text("From"), p.text("To"))
    report(ends == (ROUTE[0], ROUTE[2]), f"a pick from each list fills From and To ({ROUTE[0]}, {ROUTE[2]})",
           f"From {ends[0]!r}, To {ends[1]!r}")
    shown = {field: p.text(field) for field in ROUTE_FIGURES}
    report(shown == ROUTE_FIGURES, f"Compute shows the route's figures {ROUTE_FIGURES}", f"shown {shown}")


def check_map_window(p):
    p.click(SELECT_FROM_MAP[0] + 50, SELECT_FROM_MAP[1] + 12)
    if not report(poll(lambda: windows_titled(MAP_TITLE), 10, 0.25),
                  f'Select From Map opens the window "{MAP_TITLE}"'):
        return
    # The map picture is read when the window first shows; a fault in it
    # would come up as a box over the window.
    time.sleep(1.5)
    boxes = error_boxes(p.main)
    report(not boxes, "the map window shows its picture with no error box",
           "boxes: " + ", ".join(box_text(w) for w in boxes))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--airfields", required=True)
    parser.add_argument("--route", action="store_true", help="also compute a route and open the map")
    parser.add_argument("--screenshot")
    parser.add_argument("--log", required=True)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    with open(args.log, "ab") as log:
        p = Program(args.command, log)
        try:
            # The first start in a prefix is the slow one.
            if not report(p.wait_for_main(90), f'the main window "{MAIN_TITLE}" shows',
                          "boxes instead: " + ", ".join(box_text(w) for w in error_boxes(None))):
                return 1
            boxes = error_boxes(p.main)
            report(not boxes, "no error box comes up at start-up",
                   "boxes: " + ", ".join(box_text(w) for w in boxes))
            check_airfields(p, airfield_names(args.airfields))
            if args.route:
                check_route(p, args.screenshot)
                check_map_window(p)
        finally:
            p.stop()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
