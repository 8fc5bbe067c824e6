#!/usr/bin/env python3
"""Talvane on a real desktop, checked from outside the program.

Run by desktop_test.sh inside an X server with openbox and a D-Bus session
that carries the accessibility bus. Input goes in through xdotool, as a user's
would; the window manager's view (titles, WM_STATE, stacking, frames) is read
with xprop and xwininfo, the controls' contents through AT-SPI, colours from
a screenshot. Prints one line per check and exits 1 when any fails, 77 when
the accessibility bus never came up (nothing could be read).
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Controls, MainWindow, Program, accessibility_bus_up, client_rect, click_screen,  # noqa: E402
                     frame_rect, keys, move_frame, new_window, on_top, poll, program_windows, report,
                     require, root_prop, run, screenshot, title, viewable, wm_state, town_names, bridge_names)
from main_window_layout import BRIDGE_LIST, MAIN_CLIENT_SIZE, MAIN_TITLE, MAP_TITLE  # noqa: E402
import harness  # noqa: E402

ERROR_TITLE = "Error"
MAP_PICK_NAME = "Selected From Map"


def expected_map_pick(column, row):
    """The game position a click on map pixel (column, row) picks."""
    return round((column + 1) * 202.29268), round((739 - row) * 200.2)


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def coloured_share(shot, rect):
    """The share of a rectangle's pixels that are visibly not grey."""
    width, height, data = shot
    x0, y0, w, h = rect
    coloured = total = 0
    for y in range(max(y0, 0), min(y0 + h, height)):
        for x in range(max(x0, 0), min(x0 + w, width)):
            r, g, b = data[3 * (y * width + x):3 * (y * width + x) + 3]
            total += 1
            coloured += max(r, g, b) - min(r, g, b) > 32
    return coloured / total if total else 0.0


# --- the program under test ---------------------------------------------------

class Talvane:
    def __init__(self, app_path, data_dir, extra_env=None):
        self.data_dir = data_dir
        self.program = Program([app_path], cwd=data_dir, env=extra_env, accessible=True)
        self.pid = self.program.pid
        self.controls = Controls(self.pid)
        self.main = None
        self.window = None
        self.map = None

    def wait_for_main(self):
        self.main = new_window(self.pid, [], timeout=20)
        self.window = MainWindow(self.main)
        return self.main

    def stop(self):
        self.program.stop()

    def error_box(self):
        boxes = [w for w in program_windows(self.pid) if w not in self.known() and viewable(w)]
        return boxes[0] if boxes else None

    def known(self):
        return [w for w in (self.main, self.map) if w]

    def dismiss_error_box(self):
        """Presses Return on an open box and waits until it is gone."""
        if self.error_box():
            keys("Return")
            poll(lambda: not self.error_box(), 3)

    def clear_route(self):
        """Presses Clear until the route is empty: the press that takes the
        focus from a field holding letters only brings up the box."""
        for _ in range(3):
            self.dismiss_error_box()
            self.window.press("Clear")
            if poll(lambda: self.controls.text("From") == "" and self.controls.text("To") == "", 1.5):
                return True
        return False

    def type_into(self, field, text):
        """Clicks a field and types text into it; true once the field holds it."""
        self.window.focus_field(field)
        poll(lambda: self.controls.focused("text", field), 3)
        keys("ctrl+a")  # typed over what a pick left there
        harness.type_text(text)
        return poll(lambda: self.controls.text(field) == text, 3)


# --- the checks -----------------------------------------------------------------

def check_enter_on_compute(t):
    c = t.controls
    airfields = [name for name, _ in c.list_items("Airfields")]
    town = town_names(os.path.join(t.data_dir, "Towns.Txt"))[30]
    t.window.pick("Airfields", 0)
    t.window.pick("Cities", 30)
    picked = poll(lambda: (c.text("From"), c.text("To")) == (airfields[0], town), 3) if airfields else False
    if not require(picked, f"two list picks reach the route ({airfields[:1]}, {town})",
                   f"From {c.text('From')!r}, To {c.text('To')!r}"):
        return
    # One Tab at a time, each waited for, round to Compute wherever the
    # focus chain puts it.
    for _ in range(20):
        now = c.focus()
        if now == ("button", "Compute"):
            break
        keys("Tab")
        poll(lambda: c.focus() != now, 2)
    if not require(c.focus() == ("button", "Compute"), "Tab reaches the Compute button", f"focus {c.focus()}"):
        return
    keys("Return")
    done = poll(lambda: c.text("Kilometers") not in ("0", None) and c.text("Flight Time @ 250 MPH"), 3)
    report(done, "Return on the focused Compute button computes the route",
           f"Kilometers {c.text('Kilometers')!r}, flight time {c.text('Flight Time @ 250 MPH')!r}")


def check_error_title(t):
    typed = t.type_into("From Pos X", "abc")
    if not require(typed, "From Pos X takes abc"):
        return
    keys("Tab")
    box = poll(t.error_box, 5)
    shown = title(box) if box else None
    report(shown == ERROR_TITLE, f'the typed-position dialog is titled "{ERROR_TITLE}"',
           f"title {shown!r}" if box else "no dialog appeared")
    if box:
        t.dismiss_error_box()
        report(not t.error_box(), "Return in the dialog presses its own OK button")


def check_map_window(t):
    """Opens the map window; its title, then minimise and restore."""
    t.window.press("Select From Map")
    t.map = new_window(t.pid, [t.main], 5)
    if not require(t.map, "Select From Map opens the map window"):
        return False
    shown = poll(lambda: title(t.map) == MAP_TITLE and MAP_TITLE, 2) or title(t.map)
    report(shown == MAP_TITLE, f'the map window is titled "{MAP_TITLE}"', f"title {shown!r}")

    run("xdotool", "windowminimize", t.map)
    if require(poll(lambda: wm_state(t.map) == "Iconic", 3), "the window manager minimises the map window"):
        t.window.press("Select From Map")
        restored = poll(lambda: wm_state(t.map) == "Normal" and viewable(t.map) and on_top(t.map, t.pid), 3)
        report(restored, "Select From Map restores the minimised map window, in front",
               f"WM_STATE {wm_state(t.map)}, viewable {viewable(t.map)}, on top {on_top(t.map, t.pid)}")
    # The rest wants the map window shown, whatever the button did.
    run("xdotool", "windowactivate", t.map)
    return bool(poll(lambda: viewable(t.map) and on_top(t.map, t.pid), 3))


def check_scroll_bar_colour(t):
    bars = [t.controls.extents(b) for b in t.controls.find_all(MAP_TITLE, "scroll bar")]
    shot = screenshot()
    if not require(len(bars) == 2 and shot, "the map window shows two scroll bars", f"{len(bars)} scroll bars"):
        return
    shares = [coloured_share(shot, bar) for bar in bars]
    report(all(s >= 0.2 for s in shares), "the map window's scroll bars are coloured, not plain grey",
           "coloured share " + ", ".join(f"{s:.0%}" for s in shares))


def arrange(t, layout):
    """Puts the map window beside the main window, or over its right part
    with the position fields left uncovered; true when openbox agreed."""
    move_frame(t.main, 0, 0)
    poll(lambda: frame_rect(t.main) and frame_rect(t.main)[:2] == (0, 0), 3)
    main = frame_rect(t.main)
    # Over it, the map window covers the lists from the bridge list on.
    left = main[0] + main[2] + 8 if layout == "beside" else client_rect(t.main)[0] + BRIDGE_LIST[0]
    move_frame(t.map, left, 0)
    placed = poll(lambda: frame_rect(t.map) and frame_rect(t.map)[0] == left, 3)
    return placed and overlap(frame_rect(t.main), frame_rect(t.map)) == (layout == "over")


def map_point(t, over_main):
    """A screen point of the map picture that the map window shows, over the
    main window or clear of it, and the picture's pixel there."""
    image = t.controls.find(MAP_TITLE, "filler", "Map")
    if not image:
        return None
    ix, iy, iw, ih = t.controls.extents(image)
    mx, my, mw, mh = client_rect(t.map)
    main = frame_rect(t.main)
    # What is visible of the picture: inside the map's client area, and the
    # scroll bars (20 pixels) and the screen's edge left out.
    x0, y0 = max(ix, mx, 0), max(iy, my, 0)
    screen = client_rect("root")[2:]
    x1, y1 = min(ix + iw, mx + mw - 20, screen[0]), min(iy + ih, my + mh - 20, screen[1])
    if over_main:
        x1, y1 = min(x1, main[0] + main[2] - 10), min(y1, main[1] + main[3] - 10)
    else:
        x0 = max(x0, main[0] + main[2] + 10)
    if x0 >= x1 or y0 >= y1:
        return None
    x, y = (x0 + x1) // 2, (y0 + y1) // 2
    return (x, y), (x - ix, y - iy)


def check_map_click_with_bad_field(t, layout, end):
    """A click on the map while From Pos X holds abc; the pick sets the From
    end (and overwrites the field) or the To end (and leaves it)."""
    what = f"map window {layout} the main window, abc in From Pos X, a click on the map"
    c = t.controls
    ready = arrange(t, layout) and t.clear_route()
    if ready and end == "To":
        t.window.pick("Airfields", 0)
        ready = poll(lambda: c.text("From"), 3)
    ready = ready and t.type_into("From Pos X", "abc")
    if ready and layout == "over":
        run("xdotool", "windowraise", t.map)
        ready = poll(lambda: on_top(t.map, t.pid), 3)
    point = map_point(t, layout == "over") if ready else None
    if not require(point, f"{what}: the windows are placed and the field filled"):
        return
    (x, y), pixel = point
    click_screen(x, y)
    poll(lambda: t.error_box() or c.text(end) == MAP_PICK_NAME, 3)
    time.sleep(0.3)  # a box that comes after the pick counts too
    box = t.error_box()
    got = (c.text(end), c.text(f"{end} Pos X"), c.text(f"{end} Pos Z"))
    want = (MAP_PICK_NAME,) + tuple(str(v) for v in expected_map_pick(*pixel))
    report(not box and got == want, f"{what} makes the {end} pick there and shows no box",
           (f"box {title(box)!r}, " if box else "") + f"{end}, X, Z {got} instead of {want} (pixel {pixel})")
    t.dismiss_error_box()


def check_list_click_with_bad_field(t):
    what = "-500 in From Pos X, a click on an airfield"
    c = t.controls
    row = 3
    names = [name for name, _ in c.list_items("Airfields")]
    ready = len(names) > row and t.clear_route() and t.type_into("From Pos X", "-500")
    if not require(ready, f"{what}: the field is filled"):
        return
    t.window.pick("Airfields", row)
    report(poll(t.error_box, 3), f"{what} shows the box")
    t.dismiss_error_box()
    # Settled once the pick has arrived, or after a while when it never does;
    # a second pick of the same click would come right behind the first.
    poll(lambda: c.text("From"), 2)
    time.sleep(0.3)
    selected = [name for name, sel in c.list_items("Airfields") if sel]
    got = (selected, c.text("From"), c.text("To"))
    want = ([names[row]], names[row], "")
    report(got == want, f"{what}, after the box: the highlight and the route agree, one pick",
           f"highlighted, From, To {got} instead of {want}")


def check_bridge_pick(t):
    c = t.controls
    row = 4
    bridge = bridge_names(os.path.join(t.data_dir, "BridName.Txt"))[row]
    if not require(t.clear_route(), "Clear empties the route before a bridge pick"):
        return
    t.window.pick("Bridges", row)
    picked = poll(lambda: c.text("From") == bridge, 3)
    report(picked, f"a pick in the bridge list starts the route at the file's bridge ({bridge})",
           f"From {c.text('From')!r}")


def check_scale_2_placement(app_path, data_dir):
    t = Talvane(app_path, data_dir, {"QT_SCALE_FACTOR": "2"})
    try:
        main = t.wait_for_main()
        frame = poll(lambda: frame_rect(main), 5) if main else None
        area = root_prop("_NET_WORKAREA")[:4]
        if not require(frame and len(area) == 4, "at scale 2 the main window is shown"):
            return
        # Where the frame is larger than the work area only its top-left
        # corner can be inside, and that corner matters most: the title bar
        # and the Close button.
        inside = all(frame[i] >= area[i] and (frame[i + 2] > area[i + 2] or
                                              frame[i] + frame[i + 2] <= area[i] + area[i + 2]) for i in (0, 1))
        report(inside, "at scale 2 the main window's frame lies inside the work area, top-left corner first",
               f"frame {frame}, work area {tuple(area)}")
    finally:
        t.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()

    if not poll(accessibility_bus_up, 10, 0.2):
        return 77
    started = time.monotonic()

    t = Talvane(args.app, args.data)
    try:
        main_win = t.wait_for_main()
        if not require(main_win, "the main window appears"):
            return 1
        shown = poll(lambda: title(main_win) == MAIN_TITLE and MAIN_TITLE, 2) or title(main_win)
        report(shown == MAIN_TITLE, f'the main window is titled "{MAIN_TITLE}"', f"title {shown!r}")
        # The clicks below aim at the layout's client coordinates.
        size = client_rect(main_win)[2:]
        if not require(size == MAIN_CLIENT_SIZE, "the main window's client area is 771 x 608", f"{size}"):
            return 1
        if not require(poll(lambda: t.controls.window(MAIN_TITLE), 15), "the controls can be read through AT-SPI"):
            return 1
        check_enter_on_compute(t)
        check_error_title(t)
        if check_map_window(t):
            check_scroll_bar_colour(t)
            check_map_click_with_bad_field(t, "beside", "From")
            check_map_click_with_bad_field(t, "over", "To")
        check_list_click_with_bad_field(t)
        check_bridge_pick(t)
    finally:
        t.stop()
    check_scale_2_placement(args.app, args.data)

    print(f"desktop test: {'failed' if harness.failures else 'passed'} in {time.monotonic() - started:.0f} s",
          flush=True)
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
