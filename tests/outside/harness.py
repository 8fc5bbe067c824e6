"""What every driver of Talvane's checks from outside stands on: reporting,
waiting, the X windows and their geometry, input through xdotool, the main
window driven in its client coordinates (main_window_layout.py), screenshots,
the controls read through AT-SPI, and the data files read as the program
reads them.

The X server, the window manager and the buses come from harness.sh; these
helpers only talk to whatever DISPLAY names. pyatspi is imported only by
the AT-SPI helpers, so a driver that reads no controls does not need it.

Run as a program it starts a command and saves a screenshot of the screen
once the command's main window shows:
  harness.py screenshot <png> [--timeout S] -- <command...>
"""
import argparse
import ctypes
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_layout as layout  # noqa: E402

# --- reporting ------------------------------------------------------------------

failures = 0


def report(ok, what, detail=""):
    """One line a check: "ok" or "FAIL", with the detail on a failure."""
    global failures
    if not ok:
        failures += 1
    print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f" -- {detail}" if detail and not ok else ""), flush=True)
    return bool(ok)


def require(ok, what, detail=""):
    """A step that a check stands on: silent when it holds, a failure when not."""
    return report(ok, what, detail) if not ok else True


# --- waiting and running ----------------------------------------------------------

def poll(probe, timeout=5.0, step=0.05):
    """The first true value probe gives within timeout, or its last value."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def run(*cmd, timeout=20):
    """A command's output; empty when it failed or took too long."""
    try:
        done = subprocess.run([str(c) for c in cmd], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ""
    return done.stdout if done.returncode == 0 else ""


class Program:
    """A program started for the checks, in its own process group so that
    whatever it starts (wine's, valgrind's) ends with it. Qt's platform is
    left to its default, X on DISPLAY: harness.sh clears any other, and the
    Windows build under wine would take a Linux one for its own."""

    def __init__(self, command, cwd=None, env=None, log=None, accessible=False):
        full_env = dict(os.environ)
        if accessible:
            full_env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        full_env.update(env or {})
        self.process = subprocess.Popen([str(c) for c in command], cwd=cwd, env=full_env, stdout=log,
                                        stderr=subprocess.STDOUT if log else None, start_new_session=True)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        """Its exit status once it has ended by itself, or None."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if not self.running():
                break
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                break
            self.wait(5)
        return self.process.poll()


# --- the X windows --------------------------------------------------------------

def numbers(prop_line):
    _, sep, values = prop_line.partition("=") if "=" in prop_line else prop_line.partition(":")
    return [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", values)] if sep else []


def root_prop(name):
    return numbers(run("xprop", "-root", "-notype", name))


def window_prop(win, name):
    return numbers(run("xprop", "-notype", "-id", win, name))


def title(win):
    for prop in ("_NET_WM_NAME", "WM_NAME"):
        m = re.search(r'= "(.*)"\s*$', run("xprop", "-notype", "-id", win, prop))
        if m:
            return re.sub(r"\\(.)", r"\1", m.group(1))
    return None


def wm_state(win):
    m = re.search(r"window state: (\w+)", run("xprop", "-id", win, "WM_STATE"))
    return m.group(1) if m else None


def viewable(win):
    return "IsViewable" in run("xwininfo", "-id", win)


def client_rect(win):
    """Screen position and size of a window's client area ("root": the
    screen's). From xwininfo: xdotool's position of a wine window under
    openbox is off by the frame."""
    info = run("xwininfo", *(["-root"] if win == "root" else ["-id", win]))
    fields = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    values = [re.search(rf"{f}:\s+(-?\d+)", info) for f in fields]
    return tuple(int(v.group(1)) for v in values) if all(values) else None


def frame_rect(win):
    """Screen rectangle of the frame the window manager draws around a window."""
    rect, extents = client_rect(win), window_prop(win, "_NET_FRAME_EXTENTS")
    if not rect or len(extents) != 4:
        return None
    left, right, top, bottom = extents
    return rect[0] - left, rect[1] - top, rect[2] + left + right, rect[3] + top + bottom


def windows_titled(name):
    """The visible windows whose title is name, whichever process owns them."""
    pattern = re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", name)
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", f"^{pattern}$").split()]


def program_windows(pid):
    """The managed top-level windows of the process, bottom to top."""
    return [w for w in root_prop("_NET_CLIENT_LIST_STACKING") if window_prop(w, "_NET_WM_PID") == [pid]]


def on_top(win, pid):
    shown = [w for w in program_windows(pid) if viewable(w)]
    return bool(shown) and shown[-1] == win


def new_window(pid, known, timeout=5.0):
    """A viewable window of the process that is not among known."""
    found = poll(lambda: [w for w in program_windows(pid) if w not in known and viewable(w)], timeout)
    return found[0] if found else None


def close_window(win):
    """What the window manager's close button sends: WM_DELETE_WINDOW."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        return False
    e = Event()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = int(win)
    e.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    e.xclient.format = 32
    e.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, int(win), 0, 0, ctypes.byref(e))
    x.XFlush(display)
    x.XCloseDisplay(display)
    return True


# --- input ----------------------------------------------------------------------

def click_screen(x, y):
    run("xdotool", "mousemove", "--sync", x, y, "click", "1")


def keys(*names, delay=40):
    run("xdotool", "key", "--delay", delay, *names)


def type_text(text, delay=40):
    run("xdotool", "type", "--delay", delay, "--", text)


def move_frame(win, x, y):
    run("xdotool", "windowmove", win, x, y)


def activate(win):
    run("xdotool", "windowactivate", "--sync", win)


# --- screenshots ----------------------------------------------------------------

def screenshot(window="root"):
    """The window (the whole screen by default) as (width, height, RGB bytes)."""
    ppm = subprocess.run(["import", "-silent", "-window", str(window), "-depth", "8", "ppm:-"],
                         capture_output=True, timeout=30).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    if not m:
        return None
    return int(m.group(1)), int(m.group(2)), ppm[m.end():]


def save_screenshot(path, window="root"):
    """The window saved as a picture file; true when the file is there."""
    if os.path.exists(path):
        os.remove(path)
    run("import", "-silent", "-window", window, path, timeout=30)
    return os.path.isfile(path) and os.path.getsize(path) > 0


# --- the main window --------------------------------------------------------------

class MainWindow:
    """Talvane's main window, driven as a user would: every point is a
    control's of main_window_layout, taken from where the window's client
    area is now. settle is a pause after each action, for a program that
    answers slowly (valgrind, qemu)."""

    def __init__(self, win, settle=0.0, key_delay=40):
        self.win = win
        self.settle = settle
        self.key_delay = key_delay

    def click(self, x, y):
        rect = client_rect(self.win)
        if rect:
            click_screen(rect[0] + x, rect[1] + y)
        time.sleep(self.settle)

    def pick(self, list_name, row):
        self.click(*layout.centre_of_item(layout.LISTS[list_name], row))

    def press(self, button):
        self.click(*layout.centre(layout.BUTTONS[button]))

    def focus_field(self, field):
        self.click(*layout.centre(layout.FIELDS[field]))

    def type_into(self, field, text, leave=False):
        """Clicks a field and types over what it holds; with leave, Tab
        takes the focus on, which is when the program reads the field."""
        self.focus_field(field)
        keys("ctrl+a", delay=self.key_delay)
        type_text(text, delay=self.key_delay)
        if leave:
            keys("Tab", delay=self.key_delay)
        time.sleep(self.settle)


def wait_for_main(pid=None, timeout=20.0, gone=lambda: False):
    """The program's main window once it shows, or None when it does not
    within timeout or gone() says it never will. Found by its title and its
    size, since a box with an error may be titled alike; of the process pid
    when given (a program under wine, or started through a shortcut, is not
    the process that owns its windows)."""
    def shown():
        return [w for w in windows_titled(layout.MAIN_TITLE)
                if (client_rect(w) or ())[2:] == layout.MAIN_CLIENT_SIZE
                and (pid is None or window_prop(w, "_NET_WM_PID") == [pid])]
    found = poll(lambda: shown() or gone(), timeout, 0.25)
    return found[0] if isinstance(found, list) else None


# --- the program's controls, through AT-SPI ---------------------------------------

def accessibility_bus_up():
    from gi.repository import Gio, GLib
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                      Gio.DBusCallFlags.NONE, 2000, None)
        return True
    except GLib.Error:
        return False


class Controls:
    """Reads one running program's controls by role and accessible name,
    as a screen reader does."""

    def __init__(self, pid):
        import pyatspi
        self.atspi = pyatspi
        self.pid = pid

    def app(self):
        for app in self.atspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.pid:
                    app.clearCache()
                    return app
            except Exception:  # an application that went away meanwhile
                pass
        return None

    def window(self, name):
        for win in self.app() or []:
            if win is not None and win.name == name:
                return win
        return None

    @staticmethod
    def role(node):
        """A node's role by name, the same on every AT-SPI: Debian 12's says
        "push button" where Debian 13's says "button"."""
        name = node.getRoleName()
        return "button" if name == "push button" else name

    def find(self, window_name, role, name=None):
        win = self.window(window_name)
        return self.atspi.findDescendant(
            win, lambda n: self.role(n) == role and (name is None or n.name == name)) if win else None

    def find_all(self, window_name, role):
        win = self.window(window_name)
        return self.atspi.findAllDescendants(win, lambda n: self.role(n) == role) if win else []

    def text(self, name):
        field = self.find(layout.MAIN_TITLE, "text", name)
        return field.queryText().getText(0, -1) if field else None

    def focused(self, role, name):
        control = self.find(layout.MAIN_TITLE, role, name)
        return bool(control) and control.getState().contains(self.atspi.STATE_FOCUSED)

    def focus(self):
        """Role and name of the main window's control that has the focus."""
        # The window's own controls only: a list's current item keeps its
        # focused state after the list has lost the focus.
        for node in self.window(layout.MAIN_TITLE) or []:
            if node is not None and node.getState().contains(self.atspi.STATE_FOCUSED):
                return self.role(node), node.name
        return None

    def list_items(self, name):
        """(item name, selected) for each item of a main-window list."""
        lst = self.find(layout.MAIN_TITLE, "list", name)
        if not lst:
            return []
        return [(item.name, item.getState().contains(self.atspi.STATE_SELECTED)) for item in lst if item]

    def walk(self):
        """(depth, role, name, description) of every node of the program."""
        out = []

        def visit(node, depth):
            try:
                out.append((depth, self.role(node), node.name, node.description))
                for child in node:
                    if child is not None:
                        visit(child, depth + 1)
            except Exception:  # a control that goes away while walked
                pass
        app = self.app()
        if app:
            visit(app, 0)
        return out

    def extents(self, node):
        e = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height


# --- the data files, read as the program reads them -------------------------------

def decoded(data):
    """A place file's text: by its byte-order mark, else UTF-8 when that is
    valid, else Windows-1252."""
    for mark, codec in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(mark):
            return data[len(mark):].decode(codec, errors="replace")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        # Python leaves five codes undefined; the program keeps them as the
        # control characters of the same number, as Latin-1 does.
        return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def lines_of(path):
    with open(path, "rb") as f:
        return decoded(f.read()).splitlines()


def airfield_names(path):
    """A header line, then six lines per airfield with the name first, cut
    to the ten characters the program keeps."""
    return [line[:10].strip() for line in lines_of(path)[1::6] if line.strip()]


def town_names(path):
    """Three lines per town, name first (cut to 25 characters), until a line XXXX."""
    names = []
    for line in lines_of(path)[::3]:
        name = line[:25].strip()
        if name == "XXXX":
            break
        if name:
            names.append(name)
    return names


def bridge_names(path):
    """Five lines per bridge, its number, then its name cut to 15
    characters. The list holds a row for every number up to the last, empty
    where the file has no bridge of that number."""
    lines = lines_of(path)
    named = {}
    for at in range(0, len(lines) - 1, 5):
        if lines[at].strip().isdigit():
            named[int(lines[at])] = lines[at + 1][:15].strip()
    return [named.get(n, "") for n in range(1, max(named, default=0) + 1)]


# --- run as a program -------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["screenshot"])
    parser.add_argument("png")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    program = Program(args.command)
    try:
        win = wait_for_main(program.pid, args.timeout, lambda: not program.running())
        if not win:
            print(f"no window titled {layout.MAIN_TITLE!r} after {args.timeout:.0f} s", file=sys.stderr)
            return 1
        time.sleep(1)  # drawn, not just mapped
        return 0 if save_screenshot(args.png) else 1
    finally:
        program.stop()


if __name__ == "__main__":
    sys.exit(main())
