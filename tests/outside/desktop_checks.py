#!/usr/bin/env python3
"""Talvane on a real desktop, checked from outside the program.

Run by desktop_test.sh in a D-Bus session that carries the accessibility
bus, on either desktop harness.py drives: an X server with openbox, or sway
on Wayland. Input goes in as a user's would (xdotool, or wayvnc's pointer
and keyboard); the window manager's view (titles, stacking, frames, and on
X WM_STATE) is read from outside, the controls' contents through AT-SPI,
colours from a screenshot. What only X can show (minimising, a window
placed by the program) is skipped on Wayland, saying so; what only Wayland
can show (the shell and app id of each window, text at the output's own
pixels at scales 2 and 1.5) is checked there. Prints one line per check and
exits 1 when any fails, 77 when the accessibility bus never came up
(nothing could be read).
"""
import fractions
import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (WAYLAND, Controls, MainWindow, Program, accessibility_bus_up, arguments, boxes,  # noqa: E402
                     client_rect, click_screen, close_window, frame_rect, keys,
                     move_frame, new_window, on_top, poll, program_windows, raise_window, report, require,
                     root_prop, run, no_pictures, save_screenshot, screenshot, skipped, title, viewable,
                     wait_for_main, wm_state)
from main_window_layout import BRIDGE_LIST, BUTTONS, LISTS, MAIN_CLIENT_SIZE, MAIN_TITLE, MAP_TITLE, map_pick  # noqa: E402
from sample_data import (BRIDGE, BRIDGE_ROW, FIRST_AIRFIELD, ROUTE_CITY, ROUTE_CITY_ROW,  # noqa: E402
                         ROUTE_FIGURES)
import contrast  # noqa: E402
import harness  # noqa: E402

ERROR_TITLE = "Error"
MAP_PICK_NAME = "Selected From Map"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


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

    def wait_for_main(self, size=MAIN_CLIENT_SIZE):
        self.main = wait_for_main(self.pid, 20, lambda: not self.program.running(), size)
        # Activated, as the launcher of a desktop session would have it (a
        # compositor gives a window nobody activated no focus: GNOME Shell).
        # Where the program draws the title bar, a first click goes there,
        # as a user's first might: under mutter 48 the first click a new
        # window gets is lost to it, focused or not, pointer over it or not.
        if self.main and WAYLAND:
            harness.activate(self.main)
            rect = frame_rect(self.main)
            if rect and harness.desktop.compositor.title_bar == "client":
                click_screen(rect[0] + 60, rect[1] + 20)
                time.sleep(0.3)
        self.window = MainWindow(self.main)
        return self.main

    def shown(self):
        """Title and client size of each of its windows, for a failure to name."""
        return [(title(w), (client_rect(w) or ())[2:]) for w in program_windows(self.pid)]

    def stop(self):
        self.program.stop()

    def error_box(self):
        up = boxes(self.known(), self.pid)
        return up[0] if up else None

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
        return self.window.type_into(field, text, controls=self.controls)


# --- the checks -----------------------------------------------------------------

def check_enter_on_compute(t):
    c = t.controls
    airfields = [name for name, _ in c.list_items("Airfields")]
    town = ROUTE_CITY
    t.window.pick("Airfields", 0)
    t.window.pick("Cities", ROUTE_CITY_ROW)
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


def open_map(t, again=False):
    """Select From Map pressed; true once a map window titled as it should
    be is up, in t.map. Opened again, the title is a step, not a check."""
    t.window.press("Select From Map")
    t.map = new_window(t.pid, [t.main], 5)
    if not require(t.map, "Select From Map opens the map window", f"windows {t.shown()}"):
        return False
    want = harness.as_shown(MAP_TITLE)
    shown = poll(lambda: title(t.map) == want and want, 2) or title(t.map)
    return (require if again else report)(
        shown == want and t.controls.window(MAP_TITLE), f'the map window is titled "{MAP_TITLE}"',
        f"title {shown!r}" + (f", shown as {want!r}" if want != MAP_TITLE else ""))


def check_map_window(t):
    """Opens the map window; then brings it back to the front with the
    button from behind the main window, and from minimised where there is
    such a thing. True when the map window is shown in front for what
    follows."""
    if not open_map(t):
        return False
    # Behind the main window, as after a click there. Where the compositor
    # does not raise what it activates, the focus is all it gives.
    raises = not WAYLAND or harness.desktop.compositor.raises_activated
    what = ("Select From Map brings the open map window from behind the main window to the front" if raises else
            f"Select From Map gives the open map window behind the main window the focus "
            f"(an older {harness.desktop.compositor.name} leaves a floating window it activates where it was "
            f"in the stack)")
    focused = harness.desktop.focused if WAYLAND else (lambda _win: True)

    def brought_back():
        return (on_top(t.map, t.pid) or not raises) and focused(t.map)
    harness.activate(t.main)
    if require(poll(lambda: not on_top(t.map, t.pid), 3), "the main window comes in front of the map window"):
        t.window.press("Select From Map")
        report(poll(brought_back, 3), what,
               f"windows bottom to top {t.shown()}, the map window focused {focused(t.map)}")
    what = "Select From Map restores the minimised map window, in front"
    minimise = getattr(harness.desktop.compositor, "minimise", None) if WAYLAND else None
    if WAYLAND and not minimise:
        skipped(what, "no Wayland client can minimise another's window, and sway has no minimised state")
    elif WAYLAND:
        # Minimised by the compositor, as its title bar's button does.
        minimise(t.map)
        if require(poll(lambda: not viewable(t.map), 3), "the compositor minimises the map window"):
            t.window.press("Select From Map")
            restored = poll(lambda: viewable(t.map) and on_top(t.map, t.pid), 3)
            report(restored, what, f"viewable {viewable(t.map)}, on top {on_top(t.map, t.pid)}")
    else:
        run("xdotool", "windowminimize", t.map)
        if require(poll(lambda: wm_state(t.map) == "Iconic", 3), "the window manager minimises the map window"):
            t.window.press("Select From Map")
            restored = poll(lambda: wm_state(t.map) == "Normal" and viewable(t.map) and on_top(t.map, t.pid), 3)
            report(restored, what,
                   f"WM_STATE {wm_state(t.map)}, viewable {viewable(t.map)}, on top {on_top(t.map, t.pid)}")
    # The rest wants the map window shown, whatever the button did.
    harness.activate(t.map)
    return require(poll(lambda: viewable(t.map) and on_top(t.map, t.pid), 3),
                   "the map window can be brought to the front for the checks on it",
                   f"viewable {viewable(t.map)}, on top {on_top(t.map, t.pid)}")


def check_map_closed_and_opened(t):
    """The map window closed as the compositor's or window manager's close
    does, then opened again with the button."""
    what = "the map window, closed by the " + ("compositor" if WAYLAND else "window manager")
    if not require(close_window(t.map), f"{what}: the close is sent"):
        return
    gone = poll(lambda: not boxes([t.main], t.pid), 3)
    if not report(gone, f"{what}, goes", f"windows {t.shown()}"):
        return
    # The button takes the focus from a field, which may hold letters.
    if require(t.clear_route(), f"{what}: Clear empties the route",
               f"From {t.controls.text('From')!r}, To {t.controls.text('To')!r}") and open_map(t):
        report(poll(lambda: viewable(t.map) and on_top(t.map, t.pid), 3), f"{what}, shows again in front",
               f"viewable {viewable(t.map)}, on top {on_top(t.map, t.pid)}")


def check_map_opened_and_closed_often(t):
    """The map window opened with the button and closed again ten times
    running, by its title bar's close button and by Alt+F4: each time it
    goes, and the program and the compositor both go on."""
    for how in ("its title bar's close button", "Alt+F4"):
        what = f"the map window opened and closed ten times by {how}"
        if not WAYLAND:
            skipped(what, "checked on Wayland, where the compositor or the program draws the title bar")
            continue
        if how != "Alt+F4" and not harness.desktop.close_button(t.main):
            skipped(what, f"{harness.desktop.compositor.name} draws no title bars here, nor does Qt under it")
            continue
        done, detail = 0, ""
        for time_round in range(10):
            if t.map is None or t.map not in program_windows(t.pid):
                if not t.clear_route() or not open_map(t, again=True):
                    detail = f"round {time_round + 1}: the map window did not open"
                    break
            poll(lambda: viewable(t.map), 3)
            time.sleep(0.3)  # drawn, title bar and all
            if how == "Alt+F4":
                harness.activate(t.map)
                poll(lambda: on_top(t.map, t.pid), 2)
                keys("alt+F4")
            else:
                click_screen(*harness.desktop.close_button(t.map))
            if not poll(lambda: t.map not in program_windows(t.pid), 3):
                detail = f"round {time_round + 1}: the map window is still there, windows {t.shown()}"
                break
            t.map = None
            done += 1
        alive = t.program.running() and bool(t.main in program_windows(t.pid))
        report(done == 10 and alive, f"{what}: it goes each time, and Talvane and the compositor go on",
               detail or f"Talvane running {t.program.running()}, its windows {t.shown()}")


def app_id_of_desktop_entry():
    """The app id the menu entry names: its file's name, less .desktop."""
    entries = glob.glob(os.path.join(ROOT, "packaging", "*.desktop.in"))
    return os.path.basename(entries[0])[:-len(".desktop.in")] if len(entries) == 1 else None


def check_native_windows(t):
    """On Wayland only the compositor knows how a window came: natively,
    through xdg-shell, or through XWayland; and the app id that ties it to
    the menu entry, for its icon and name in a dock or task switcher."""
    wins = {"main window": t.main, "map window": t.map}
    shells = {name: harness.desktop.shell(w) for name, w in wins.items()}
    report(all(s == "xdg_shell" for s in shells.values()),
           "the main window and the map window are native Wayland windows (xdg-shell, not XWayland)",
           f"shells {shells}")
    want = app_id_of_desktop_entry()
    ids = {name: harness.desktop.app_id(w) for name, w in wins.items()}
    report(want and all(i == want for i in ids.values()),
           f"both windows carry the desktop entry's app id {want}", f"app ids {ids}")


def check_scroll_bar_colour(t):
    if no_pictures():
        skipped("the map window's scroll bars are coloured, not plain grey", no_pictures())
        return
    bars = [t.controls.extents(b, t.map) for b in t.controls.find_all(MAP_TITLE, "scroll bar")]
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
    ix, iy, iw, ih = t.controls.extents(image, t.map)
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
    steps = [("the windows are placed", lambda: arrange(t, layout)), ("Clear empties the route", t.clear_route)]
    if end == "To":
        steps.append(("an airfield pick fills From", lambda: t.window.pick("Airfields", 0) or poll(
            lambda: c.text("From"), 3)))
    steps.append(("From Pos X takes abc", lambda: t.type_into("From Pos X", "abc")))
    if layout == "over":
        steps.append(("the map window comes to the front",
                      lambda: raise_window(t.map) or poll(lambda: on_top(t.map, t.pid), 3)))
    steps.append(("a point of the map picture is in sight", lambda: map_point(t, layout == "over")))
    for step, done in steps:
        point = done()
        if not require(point, f"{what}: {step}", f"main window {frame_rect(t.main)}, map {frame_rect(t.map)}"):
            return
    (x, y), pixel = point
    click_screen(x, y)
    poll(lambda: t.error_box() or c.text(end) == MAP_PICK_NAME, 3)
    time.sleep(0.3)  # a box that comes after the pick counts too
    box = t.error_box()
    got = (c.text(end), c.text(f"{end} Pos X"), c.text(f"{end} Pos Z"))
    want = (MAP_PICK_NAME,) + tuple(str(v) for v in map_pick(*pixel))
    report(not box and got == want, f"{what} makes the {end} pick there and shows no box",
           (f"box {title(box)!r}, " if box else "") + f"{end}, X, Z {got} instead of {want} (pixel {pixel})")
    t.dismiss_error_box()


def check_list_click_with_bad_field(t):
    what = "-500 in From Pos X, a click on an airfield"
    c = t.controls
    row = 3
    names = [name for name, _ in c.list_items("Airfields")]
    ready = len(names) > row and t.clear_route() and t.type_into("From Pos X", "-500")
    if not require(ready, f"{what}: the field is filled",
                   f"{len(names)} airfields, From {c.text('From')!r}, From Pos X {c.text('From Pos X')!r}"):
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


def action_named(node, name):
    """Does node's AT-SPI action called name; false where it has none."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    return name in names and action.doAction(names.index(name))


def heading(c):
    """The heading label's text: the label that "Heading" labels."""
    atspi = c.atspi
    for label in c.find_all(MAIN_TITLE, "label"):
        for relation in label.getRelationSet():
            if (relation.getRelationType() == atspi.RELATION_LABELLED_BY
                    and relation.getTarget(0).name == "Heading"):
                return label.name
    return None


def check_accessible_picks(t):
    """Florennes, then Koln, chosen through AT-SPI alone, as voice control,
    switch access or a script chooses: by the list's Selection interface
    where the toolkit offers one, and by the row's own Toggle action; then
    Compute by its Press action. Each way must pick as a click does."""
    c = t.controls

    def by_selection(lst, row):
        return lst.querySelection().selectChild(row)

    def by_toggle(lst, row):
        return action_named(lst.getChildAtIndex(row), "Toggle")

    def figures():
        return {name: heading(c) if name == "Heading" else c.text(name) for name in ROUTE_FIGURES}

    route = (("Airfields", 0, FIRST_AIRFIELD), ("Cities", ROUTE_CITY_ROW, ROUTE_CITY))
    for how, choose in (("the list's Selection interface", by_selection), ("the row's Toggle action", by_toggle)):
        what = f"{FIRST_AIRFIELD} to {ROUTE_CITY} chosen by {how}"
        if not require(t.clear_route(), f"{what}: Clear empties the route first",
                       f"From {c.text('From')!r}, To {c.text('To')!r}"):
            return
        try:
            done = [choose(c.find(MAIN_TITLE, "list", name), row) for name, row, _ in route]
        except NotImplementedError:
            skipped(what, "the lists offer no AT-SPI Selection interface (Qt has one from 6.5 on)")
            continue
        want = (FIRST_AIRFIELD, ROUTE_CITY)
        picked = poll(lambda: (c.text("From"), c.text("To")) == want, 3)
        if not report(picked, f"{what} fills From and To",
                      f"the requests answered {done}, From {c.text('From')!r}, To {c.text('To')!r}"):
            continue
        compute = c.find(MAIN_TITLE, "button", "Compute")
        pressed = bool(compute) and action_named(compute, "Press")
        report(pressed and poll(lambda: figures() == ROUTE_FIGURES, 3),
               f"{what}, then Compute's Press action, shows the route's heading, distance and times",
               f"pressed {pressed}, {figures()} instead of {ROUTE_FIGURES}")


def check_bridge_pick(t):
    c = t.controls
    row = BRIDGE_ROW
    bridge = BRIDGE
    if not require(t.clear_route(), "Clear empties the route before a bridge pick",
                   f"From {c.text('From')!r}, To {c.text('To')!r}"):
        return
    t.window.pick("Bridges", row)
    picked = poll(lambda: c.text("From") == bridge, 3)
    report(picked, f"a pick in the bridge list starts the route at the sample data's bridge ({bridge})",
           f"From {c.text('From')!r}")


def check_scale_2_placement(app_path, data_dir):
    what = "at scale 2 the main window's frame lies inside the work area, top-left corner first"
    if WAYLAND:
        skipped(what, "the compositor places the windows, not the program, and there is no _NET_WORKAREA")
        return
    t = Talvane(app_path, data_dir, {"QT_SCALE_FACTOR": "2"})
    try:
        main = t.wait_for_main(size=None)
        frame = poll(lambda: frame_rect(main), 5) if main else None
        area = root_prop("_NET_WORKAREA")[:4]
        if not require(frame and len(area) == 4, "at scale 2 the main window is shown"):
            return
        # Where the frame is larger than the work area only its top-left
        # corner can be inside, and that corner matters most: the title bar
        # and the Close button.
        inside = all(frame[i] >= area[i] and (frame[i + 2] > area[i + 2] or
                                              frame[i] + frame[i + 2] <= area[i] + area[i + 2]) for i in (0, 1))
        report(inside, what, f"frame {frame}, work area {tuple(area)}")
    finally:
        t.stop()


def grey_levels(shot, rect):
    """The rectangle of a screenshot as rows of luminance values."""
    width, height, data = shot
    x0, y0, w, h = rect
    return [[(299 * data[i] + 587 * data[i + 1] + 114 * data[i + 2]) // 1000
             for i in range(3 * (y * width + x0), 3 * (y * width + x0 + w), 3)]
            for y in range(y0, min(y0 + h, height))]


def sharpness(rows, period):
    """How crisp the text in rows is, whatever the font, by two measures.
    Edges: the sum of squared steps between neighbouring pixels over the sum
    of the steps, relative to the contrast: about one over the width of an
    edge in pixels, so a picture drawn with fewer pixels and enlarged
    smoothly scores lower. Evenness: the steps' share at each place in a
    pattern of period columns (and rows), lowest over highest: a picture
    enlarged by copying pixels has no steps at some places (0), one drawn
    at the output's own pixels has them everywhere (near 1). (edges,
    evenness)."""
    pixels = [v for row in rows for v in row]
    contrast = max(pixels) - min(pixels) if pixels else 0
    columns = list(zip(*rows))
    squares = steps = 0
    evenness = 1.0
    for lines in (rows, columns):
        at = [0] * period
        for line in lines:
            for i in range(len(line) - 1):
                d = line[i + 1] - line[i]
                squares += d * d
                steps += abs(d)
                at[i % len(at)] += d * d
        evenness = min(evenness, min(at) / max(at) if max(at) else 0.0)
    return (squares / (steps * contrast) if steps and contrast else 0.0), evenness


def period_of(scale):
    """Columns in which an enlargement by scale repeats: 2 for 2, 3 for 1.5."""
    return fractions.Fraction(scale).limit_denominator(8).numerator


def text_sharpness(shot, scale):
    """sharpness() of the text in the airfield and city lists of a
    screenshot of the main window taken at the output's own pixels."""
    found = []
    for name in ("Airfields", "Cities"):
        x, y, w, h = LISTS[name]
        # Inside the frame and clear of a scroll bar.
        inner = [round(v * scale) for v in (x + 3, y + 3, w - 24, h - 6)]
        found.append(sharpness(grey_levels(shot, inner), period_of(scale)))
    return min(e for e, _ in found), min(v for _, v in found)


def check_text_at_scales(app_path, data_dir, shots):
    """On Wayland the compositor sets the output's scale and the program
    draws at that many pixels a point, the text too: checked at scale 2 and
    at 1.5 against scale 1, each in a program started at that scale. With
    a Qt before 6.5 (Debian 12's 6.4) there is no fractional scale: at 1.5
    the program draws at 2 and sway shrinks the picture to the output;
    that too has to look crisp. A screenshot of each is kept in shots."""
    measured = {}
    for scale in (1, 2, 1.5):
        what = f"at output scale {scale:g} the main window's text is drawn at the output's pixels, crisp"
        compositor = harness.desktop.compositor
        if no_pictures():
            skipped(what, no_pictures())
            continue
        if not compositor.offers_scale(scale):
            skipped(what, f"{compositor.name} offers no scale {scale:g} for its monitor")
            continue
        if not require(harness.desktop.set_scale(scale), f"{what}: {compositor.name} takes the scale"):
            break
        t = Talvane(app_path, data_dir)
        try:
            if not require(t.wait_for_main(), f"{what}: the main window is shown", f"windows {t.shown()}"):
                continue
            time.sleep(1.5)  # drawn, not just mapped
            shot = screenshot(t.main, native=True)
            if shots:
                save_screenshot(os.path.join(shots, f"talvane-scale-{scale:g}.png"), t.main)
            size = tuple(round(v * scale) for v in MAIN_CLIENT_SIZE)
            if not require(shot and shot[:2] == size, f"{what}: a screenshot of {size[0]} x {size[1]} pixels",
                           f"{shot[:2] if shot else 'no screenshot'}"):
                continue
            measured[scale] = text_sharpness(shot, scale)
        finally:
            t.stop()
        if scale == 1 or 1 not in measured or scale not in measured:
            continue
        (edges, evenness), (edges_1, _) = measured[scale], measured[1]
        # Thresholds between what was measured drawn at the output's pixels
        # (edges 93 % of scale 1's at 2, 108 % at 1.5 shrunk from 2;
        # evenness 0.63 and 0.30) and enlarged from scale 1's pixels (edges
        # 37 % at 2 and 49 % at 1.5 enlarged smoothly; evenness 0 copied).
        report(edges >= 0.75 * edges_1 and evenness >= 0.15, what,
               f"edges {edges:.2f} against {edges_1:.2f} at scale 1 (wanted 75 % of it or more), "
               f"evenness {evenness:.2f} (wanted 0.15 or more; 0 for pixels copied)")
    harness.desktop.set_scale(1)


# --- colour schemes --------------------------------------------------------------

PLATFORM_THEMES = "/usr/lib/*/qt6/plugins/platformthemes"
BREEZE_DARK = "/usr/share/color-schemes/BreezeDark.colors"


def qt6ct_darker(config):
    """qt6ct with its "darker" colour scheme, as its settings dialog saves it."""
    os.makedirs(os.path.join(config, "qt6ct"), exist_ok=True)
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
        f.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\n")


def breeze_dark(config):
    """Plasma's own theme with Breeze Dark applied: Plasma writes the
    scheme's colours into kdeglobals."""
    with open(BREEZE_DARK) as scheme, open(os.path.join(config, "kdeglobals"), "w") as f:
        f.write(scheme.read() + "\n[General]\nColorScheme=BreezeDark\n\n[KDE]\nwidgetStyle=Breeze\n")
    # Breeze draws a scroll bar's arrows only where its settings ask for them.
    with open(os.path.join(config, "breezerc"), "w") as f:
        f.write("[Style]\nScrollBarAddLineButtons=1\nScrollBarSubLineButtons=1\n")


# (name, Qt's platform theme, what it needs installed, what writes its
# settings into a config folder of its own)
SCHEMES = [
    ("no platform theme", None, (), None),
    ('qt6ct "darker"', "qt6ct", (f"{PLATFORM_THEMES}/libqt6ct.so",), qt6ct_darker),
    ("Plasma's Breeze Dark", "kde", (f"{PLATFORM_THEMES}/KDEPlasmaPlatformTheme6.so",
                                     "/usr/lib/*/qt6/plugins/styles/breeze6.so", BREEZE_DARK), breeze_dark),
]


def alert_regions(t):
    """The boxes up as AT-SPI has them: (title, {group: [(name, screen
    rectangle)]}) of each, its labels' text and its buttons' captions."""
    found = []
    for win in t.controls.app() or []:
        if win is None or t.controls.role(win) not in ("alert", "dialog"):
            continue
        at = t.controls.atspi
        labels = at.findAllDescendants(win, lambda n: t.controls.role(n) == "label" and n.name)
        buttons = at.findAllDescendants(win, lambda n: t.controls.role(n) == "button")
        found.append((win.name, {"box text": [(n.name, t.controls.extents(n)) for n in labels],
                                 "box button caption": [(n.name, contrast.inset(t.controls.extents(n), 4))
                                                        for n in buttons]}))
    return found


def check_box(t, where, name, bring_up):
    """A box brought up, each of its texts measured, and dismissed."""
    what = f"{where}: the {name} box"
    if not require(bring_up() and poll(t.error_box, 5), f"{what} comes up"):
        return
    time.sleep(0.5)  # drawn, not just mapped
    up = alert_regions(t)
    if require(up, f"{what} can be read through AT-SPI", f"windows {t.shown()}"):
        contrast.check_groups(screenshot(), (0, 0), up[0][1], f"{what} {up[0][0]!r}")
    t.dismiss_error_box()


def check_scheme_in_window(t, where, shots):
    c = t.controls
    t.window.pick("Airfields", 0)
    t.window.pick("Cities", ROUTE_CITY_ROW)
    t.window.press("Compute")
    if not require(poll(lambda: c.text("Kilometers") not in ("0", None, ""), 3),
                   f"{where}: Florennes to Koln is computed", f"Kilometers {c.text('Kilometers')!r}"):
        return
    # The pointer off the controls: a button under it is drawn lit.
    origin = client_rect(t.main)[:2]
    run("xdotool", "mousemove", origin[0] + 250, origin[1] + 590)
    time.sleep(0.5)
    shot = screenshot()
    if shots:
        save_screenshot(os.path.join(shots, f"talvane-{where}.png"), t.main)
    buttons = [b for b in BUTTONS if (lambda n: n and n.getState().contains(c.atspi.STATE_ENABLED))(
        c.find(MAIN_TITLE, "button", b))]
    # The light default keeps the desktop's own palette, and with it the
    # desktop's highlight: the picked rows and the map's scroll bars, drawn
    # in it, are the desktop's to make readable, not the program's.
    light = where == SCHEMES[0][0]
    picked = {("Airfields", 0), ("Cities", ROUTE_CITY_ROW)} if light else ()
    contrast.check_groups(shot, origin, contrast.main_window_regions(buttons, picked), where)
    if light:
        contrast.check_light_colours(shot, origin, where)

    if open_map(t):
        time.sleep(1)
        # The map opens scrolled to the end of both bars, where a style may
        # draw the end arrows dimmed, as it does a disabled control: the
        # bars are scrolled to their middle, so that all four arrows act.
        bars = c.find_all(MAP_TITLE, "scroll bar")
        for bar in bars:
            value = bar.queryValue()
            value.currentValue = (value.minimumValue + value.maximumValue) // 2
        time.sleep(0.5)
        if shots:
            save_screenshot(os.path.join(shots, f"talvane-map-{where}.png"), t.map)
        # The arrows at each end of a bar, each in a square the bar's width
        # inside its frame.
        arrows = []
        for bar in bars:
            x, y, w, h = c.extents(bar, t.map)
            side = min(w, h)
            arrows += [(f"{end} of the {'horizontal' if w > h else 'vertical'} bar", contrast.inset(square, 2))
                       for end, square in (("start", (x, y, side, side)),
                                           ("end", (x + w - side, y + h - side, side, side)))]
        if not light:
            contrast.check_groups(screenshot(), (0, 0), {"map scroll bar arrow": arrows}, where)
        close_window(t.map)
        poll(lambda: not boxes([t.main], t.pid), 3)
        t.map = None
    harness.activate(t.main)

    def same_ends():
        t.clear_route()
        t.window.pick("Airfields", 0)
        t.window.pick("Airfields", 0)
        t.window.press("Compute")
        return True
    check_box(t, where, '"Talvane" error', same_ends)
    check_box(t, where, "typed-position", lambda: t.type_into("From Pos X", "12a") and keys("Tab") is None)


def check_colour_schemes(app_path, data_dir, shots):
    """The program under each colour scheme in turn, started afresh on this
    desktop with the scheme's platform theme and settings of its own: each
    text of the main window, the map window's scroll bars and the two boxes
    measured in screenshots; under the light default, the layout's own
    colours."""
    for name, theme, needs, configure in SCHEMES:
        what = f"the texts under {name}"
        if WAYLAND:
            skipped(what, "the colour schemes are measured in the desktop stage, on X")
            continue
        absent = [n for n in needs if not glob.glob(n)]
        if absent:
            skipped(what, f"{absent[0]} is not installed")
            continue
        config = os.path.join(os.environ["HOME"], "schemes", name.replace(" ", "-").replace('"', ""))
        os.makedirs(config, exist_ok=True)
        env = {"XDG_CONFIG_HOME": config}
        if theme:
            env["QT_QPA_PLATFORMTHEME"] = theme
            configure(config)
        t = Talvane(app_path, data_dir, env)
        try:
            if require(t.wait_for_main(), f"{name}: the main window is shown", f"windows {t.shown()}") and \
                    require(poll(lambda: t.controls.window(MAIN_TITLE), 15), f"{name}: the controls can be read"):
                check_scheme_in_window(t, name, shots)
        finally:
            t.stop()


def main():
    args = arguments("app", "data", extra=[
        ("--shots", dict(help="a folder for screenshots: of the main window at each scale (Wayland), and under each "
                                "colour scheme (X)")),
        ("--pictures", dict(action="store_true", help="only the checks that measure screenshots, for a compositor "
                                                      "whose other checks ran where it takes none"))])

    if not poll(accessibility_bus_up, 10, 0.2):
        return 77
    started = time.monotonic()

    t = Talvane(args.app, args.data)
    try:
        # Found by its title and its client size, at which the clicks below
        # aim at the layout's client coordinates.
        if not report(t.wait_for_main(), f'the main window "{MAIN_TITLE}" appears, its client area '
                      f'{MAIN_CLIENT_SIZE[0]} x {MAIN_CLIENT_SIZE[1]}', f"windows (title, size) {t.shown()}"):
            return 1
        if not require(poll(lambda: t.controls.window(MAIN_TITLE), 15), "the controls can be read through AT-SPI"):
            return 1
        if args.pictures:
            if open_map(t):
                check_scroll_bar_colour(t)
            return pictures_checked(t, args, started)
        check_enter_on_compute(t)
        check_accessible_picks(t)
        check_error_title(t)
        map_shown = check_map_window(t)
        if map_shown:
            if WAYLAND:
                check_native_windows(t)
            check_scroll_bar_colour(t)
            check_map_click_with_bad_field(t, "beside", "From")
            check_map_click_with_bad_field(t, "over", "To")
        check_list_click_with_bad_field(t)
        check_bridge_pick(t)
        # Last: the map window comes back wherever the desktop puts it,
        # which may be over the controls the checks above click.
        if map_shown:
            check_map_closed_and_opened(t)
            check_map_opened_and_closed_often(t)
    finally:
        t.stop()
    check_scale_2_placement(args.app, args.data)
    check_colour_schemes(args.app, args.data, args.shots)
    if WAYLAND:
        check_text_at_scales(args.app, args.data, args.shots)
    return finished(started)


def pictures_checked(t, args, started):
    t.stop()
    check_text_at_scales(args.app, args.data, args.shots)
    return finished(started)


def finished(started):
    print(f"desktop test on {harness.desktop.name}: {'failed' if harness.failures else 'passed'} in "
          f"{time.monotonic() - started:.0f} s", flush=True)
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
