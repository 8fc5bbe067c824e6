"""What every driver of Talvane's checks from outside stands on: reporting,
waiting, the windows and their geometry, input, the main window driven in
its client coordinates (main_window_layout.py), screenshots, and the
controls read through AT-SPI. The names the drivers expect in the lists are
the sample data's, known in sample_data.py.

The desktop comes from harness.sh, and the same calls serve both kinds it
starts: an X server with openbox (xprop, xwininfo, xdotool, import), or
a Wayland compositor without X: sway (swaymsg, wayvnc over RFB, grim),
GNOME Shell (its Eval and Screenshot interfaces) or KWin (its scripts,
its fake input, kscreen-doctor, import), chosen by the
environment: Wayland when WAYLAND_DISPLAY is set and DISPLAY is not, the
compositor HARNESS_COMPOSITOR names. pyatspi is imported
only by the AT-SPI helpers, so a driver that reads no controls does not
need it.

Run as a program it starts a command and saves a screenshot of the screen
once the command's main window shows:
  harness.py screenshot <png> [--timeout S] -- <command...>
"""
import argparse
import atexit
import ctypes
import json
import os
import re
import signal
import socket
import struct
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


def skipped(what, why):
    """A check this desktop cannot make: said, and neither passed nor failed."""
    print(f"skip {what} -- skipped on {desktop.name}: {why}", flush=True)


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
    what harness.sh left: none under X (the Windows build under wine would
    take a Linux one for its own), Wayland's on sway."""

    def __init__(self, command, cwd=None, env=None, log=None, accessible=False):
        """log: a file the output is added to, by its path or open."""
        full_env = dict(os.environ)
        if accessible:
            full_env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        full_env.update(env or {})
        self.own_log = open(log, "ab") if isinstance(log, (str, os.PathLike)) else None
        out = self.own_log or log
        self.process = subprocess.Popen([str(c) for c in command], cwd=cwd, env=full_env, stdout=out,
                                        stderr=subprocess.STDOUT if out else None, start_new_session=True)
        self.pid = self.process.pid

    # As a context, it is stopped however the block ends.
    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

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
        if self.own_log:
            self.own_log.close()
            self.own_log = None
        return self.process.poll()


# --- a driver's command line -----------------------------------------------------

OPTIONS = {
    "app": dict(required=True, help="the program"),
    "data": dict(required=True, help="the folder the program reads its files from"),
    "log": dict(required=True, help="where the program's output goes"),
    "screenshot": dict(help="a picture file for the screen"),
}


def arguments(*names, extra=()):
    """A driver's command line: the options of OPTIONS named, its own
    (extra: pairs of a flag and add_argument's keywords), and with "command"
    the program to start and its arguments, after them."""
    parser = argparse.ArgumentParser()
    for name in names:
        if name != "command":
            parser.add_argument(f"--{name}", **OPTIONS[name])
    for flag, options in extra:
        parser.add_argument(flag, **options)
    if "command" in names:
        parser.add_argument("command", nargs="+")
    return parser.parse_args()


# --- the desktop: X ---------------------------------------------------------------

def numbers(prop_line):
    _, sep, values = prop_line.partition("=") if "=" in prop_line else prop_line.partition(":")
    return [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", values)] if sep else []


def root_prop(name):
    return numbers(run("xprop", "-root", "-notype", name))


def window_prop(win, name):
    return numbers(run("xprop", "-notype", "-id", win, name))


def wm_state(win):
    m = re.search(r"window state: (\w+)", run("xprop", "-id", win, "WM_STATE"))
    return m.group(1) if m else None


def saved(path, command):
    """Runs the command that saves a picture in path; true when the file is
    there (an old one is removed first, so it cannot pass for a new one)."""
    if os.path.exists(path):
        os.remove(path)
    run(*command, timeout=30)
    return os.path.isfile(path) and os.path.getsize(path) > 0


def ppm_picture(ppm):
    """(width, height, RGB bytes) of a binary PPM, or None."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm or b"")
    return (int(m.group(1)), int(m.group(2)), ppm[m.end():]) if m else None


class X11:
    """The X server in DISPLAY with its window manager: windows are X ids,
    read with xprop and xwininfo, input goes in through xdotool."""
    name = "X11"

    def title(self, win):
        for prop in ("_NET_WM_NAME", "WM_NAME"):
            m = re.search(r'= "(.*)"\s*$', run("xprop", "-notype", "-id", win, prop))
            if m:
                return re.sub(r"\\(.)", r"\1", m.group(1))
        return None

    def viewable(self, win):
        return "IsViewable" in run("xwininfo", "-id", win)

    def client_rect(self, win):
        """Screen position and size of a window's client area ("root": the
        screen's). From xwininfo: xdotool's position of a wine window under
        openbox is off by the frame."""
        info = run("xwininfo", *(["-root"] if win == "root" else ["-id", win]))
        fields = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        values = [re.search(rf"{f}:\s+(-?\d+)", info) for f in fields]
        return tuple(int(v.group(1)) for v in values) if all(values) else None

    def frame_rect(self, win):
        """Screen rectangle of the frame the window manager draws around a window."""
        rect, extents = self.client_rect(win), window_prop(win, "_NET_FRAME_EXTENTS")
        if not rect or len(extents) != 4:
            return None
        left, right, top, bottom = extents
        return rect[0] - left, rect[1] - top, rect[2] + left + right, rect[3] + top + bottom

    def windows_titled(self, name):
        """The visible windows whose title is name, whichever process owns them."""
        pattern = re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", name)
        return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", f"^{pattern}$").split()]

    def all_windows(self):
        """The managed top-level windows, bottom to top."""
        return root_prop("_NET_CLIENT_LIST_STACKING")

    def owner(self, win):
        found = window_prop(win, "_NET_WM_PID")
        return found[0] if len(found) == 1 else None

    def close_window(self, win):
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

        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(Event)]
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

    def click_screen(self, x, y):
        run("xdotool", "mousemove", "--sync", x, y, "click", "1")

    def keys(self, *names, delay=40):
        run("xdotool", "key", "--delay", delay, *names)

    def type_text(self, text, delay=40):
        run("xdotool", "type", "--delay", delay, "--", text)

    def move_frame(self, win, x, y):
        run("xdotool", "windowmove", win, x, y)

    def activate(self, win):
        run("xdotool", "windowactivate", "--sync", win)

    def raise_window(self, win):
        run("xdotool", "windowraise", win)

    def screenshot(self, window="root", native=False):
        """The window (the whole screen by default) as (width, height, RGB
        bytes). X has one pixel a point, so native changes nothing."""
        return ppm_picture(subprocess.run(["import", "-silent", "-window", str(window), "-depth", "8", "ppm:-"],
                                          capture_output=True, timeout=30).stdout)

    def save_screenshot(self, path, window="root"):
        """The window saved as a picture file; true when the file is there."""
        return saved(path, ["import", "-silent", "-window", window, path])


# --- the desktop: Wayland ---------------------------------------------------------

# X keysyms, which RFB speaks, of the keys the drivers press by name; any
# other single character is its own keysym.
KEYSYMS = {"Return": 0xff0d, "Tab": 0xff09, "F4": 0xffc1, "Escape": 0xff1b, "BackSpace": 0xff08, "Delete": 0xffff,
           "Home": 0xff50, "Left": 0xff51, "Up": 0xff52, "Right": 0xff53, "Down": 0xff54, "End": 0xff57,
           "space": 0x20, "ctrl": 0xffe3, "shift": 0xffe1, "alt": 0xffe9, "super": 0xffeb}
# The characters a US keyboard types with Shift, as a VNC viewer sends them.
SHIFTED = set('~!@#$%^&*()_+{}|:"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ')


class Rfb:
    """The few lines of RFB (version 3.8, no security) that make wayvnc
    move its virtual pointer and press keys on its virtual keyboard.
    Nothing is asked of the frame buffer, so the server sends nothing
    back; the size it names at the start maps points to its pixels."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        if not self.receive(12).startswith(b"RFB 003."):
            raise OSError("not an RFB server")
        self.sock.sendall(b"RFB 003.008\n")
        offered = self.receive(self.receive(1)[0])
        if 1 not in offered:
            raise OSError(f"the server wants a password (security types {list(offered)})")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self.receive(4))[0] != 0:
            raise OSError("the server refused the connection")
        self.sock.sendall(b"\x01")  # shared: others may look on
        self.width, self.height = struct.unpack(">HH", self.receive(4))
        self.receive(16)  # pixel format
        self.receive(struct.unpack(">I", self.receive(4))[0])  # desktop name

    def receive(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise OSError("the RFB server closed the connection")
            data += chunk
        return data

    def pointer(self, x, y, buttons=0):
        self.sock.sendall(struct.pack(">BBHH", 5, buttons, max(0, min(x, self.width - 1)),
                                      max(0, min(y, self.height - 1))))

    def key(self, keysym, down):
        self.sock.sendall(struct.pack(">BBxxI", 4, int(down), keysym))

    def close(self):
        self.sock.close()


class Sway:
    """sway, by its IPC (swaymsg): windows are its container ids, input goes
    in through wayvnc over RFB, screenshots come from grim. Windows are
    floating and borderless, so a window's frame is its client area."""
    name = "sway"
    title_bar = None  # none drawn: every border is off
    # It focuses a window it activates; 1.7 leaves a floating one where it
    # was in the stack, 1.10 raises it.
    raises_activated = False

    def __init__(self):
        self.rfb = None

    def windows(self):
        """Every window sway manages, bottom to top (floating windows in
        the order sway stacks them), as Wayland.windows describes them."""
        try:
            tree = json.loads(run("swaymsg", "-r", "-t", "get_tree") or "{}")
        except ValueError:
            return []
        found = []

        def visit(node):
            if node.get("pid") is not None:
                r, inner = node["rect"], node["window_rect"]
                found.append(dict(id=node["id"], name=node.get("name"), pid=node["pid"], app_id=node.get("app_id"),
                                  shell=node.get("shell"), visible=bool(node.get("visible")),
                                  focused=bool(node.get("focused")),
                                  frame=(r["x"], r["y"], r["width"], r["height"]),
                                  client=(r["x"] + inner["x"], r["y"] + inner["y"], inner["width"],
                                          inner["height"])))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                visit(child)
        visit(tree)
        return found

    def outputs(self):
        try:
            return [o for o in json.loads(run("swaymsg", "-r", "-t", "get_outputs") or "[]") if o.get("active")]
        except ValueError:
            return []

    def screen(self):
        o = (self.outputs() or [{}])[0].get("rect")
        return (o["x"], o["y"], o["width"], o["height"]) if o else None

    def command(self, win, what):
        """A sway command for one window; true when sway carried it out."""
        try:
            return all(r.get("success") for r in json.loads(run("swaymsg", "-r", f"[con_id={win}] {what}") or "[{}]"))
        except ValueError:
            return False

    def close(self, win):
        return self.command(win, "kill")

    def move(self, win, x, y):
        self.command(win, f"move absolute position {x} {y}")

    def focus(self, win):
        self.command(win, "focus")

    raise_window = focus  # a floating window comes to the front with the focus

    def scale(self):
        return float((self.outputs() or [{}])[0].get("scale", 1.0))

    def offers_scale(self, _scale):
        return True  # any, its mode made to match

    def set_scale(self, scale):
        output = (self.outputs() or [None])[0]
        if not output:
            return False
        width, height = output["rect"]["width"], output["rect"]["height"]
        run("swaymsg", "output", output["name"], "mode", f"{round(width * scale)}x{round(height * scale)}",
            "scale", f"{scale:g}")
        self.disconnect()  # wayvnc's frame buffer has a new size
        return True

    def connection(self):
        if self.rfb is None:
            self.rfb = Rfb(os.environ["HARNESS_VNC_SOCKET"])
        return self.rfb

    def disconnect(self):
        if self.rfb:
            self.rfb.close()
            self.rfb = None

    def pointer(self, x, y, buttons=0):
        rfb, screen = self.connection(), self.screen()
        # RFB's points are the output's pixels, the windows' are sway's.
        rfb.pointer(round((x - screen[0]) * rfb.width / screen[2]), round((y - screen[1]) * rfb.height / screen[3]),
                    buttons)

    def key(self, keysym, down):
        self.connection().key(keysym, down)

    def grim(self, rect, native, *out):
        where = ["-g", "{},{} {}x{}".format(*rect)] if rect else []
        return ["grim", *where, *([] if native else ["-s", "1"]), *out]

    def screenshot(self, rect, native):
        return ppm_picture(subprocess.run(self.grim(rect, native, "-t", "ppm", "-"), capture_output=True,
                                          timeout=30).stdout)

    def save_screenshot(self, path, rect):
        return saved(path, self.grim(rect, True, path))


class PrivateBus:
    """A compositor's own D-Bus, at the address harness.sh exported in the
    variable named; call's answer is unpacked, or the error it met."""

    def __init__(self, variable):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.DBusConnection.new_for_address_sync(
            os.environ[variable],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, args, reply, timeout=10000):
        try:
            return self.bus.call_sync(name, path, interface, method, args,
                                      self.GLib.VariantType(reply) if reply else None, self.Gio.DBusCallFlags.NONE,
                                      timeout, None).unpack()
        except self.GLib.Error as e:
            return e


class GnomeShell:
    """GNOME Shell in unsafe mode, on its own session bus
    (HARNESS_SHELL_BUS): windows are mutter's window ids, read, moved and
    closed through org.gnome.Shell.Eval; input is a Clutter virtual
    pointer and keyboard, driven through Eval too; pictures come from
    org.gnome.Shell.Screenshot. Each input event goes alone, stamped with
    the time it is sent: a click stamped ahead of its time made mutter
    48.7 abort when the window it closed went within 20 ms, which real
    input never does. mutter draws no title bars for Wayland windows: Qt
    draws GNOME's own (its Adwaita decoration) inside the window, a
    border of 1 pixel around the client area and a title bar of 38 above
    it, with the close button, 24 pixels wide, 12 from the right."""
    name = "GNOME Shell"
    DECORATION = (1, 39, 1, 1)  # left, top, right, bottom, between frame and client area
    title_bar = "client"
    raises_activated = True

    def __init__(self):
        self.bus = PrivateBus("HARNESS_SHELL_BUS")
        self.GLib = self.bus.GLib
        self.devices_made = False

    def devices(self):
        """The virtual pointer and keyboard, made once: the events a device
        gets while mutter is still adding it are lost, so it is given a
        moment before the first."""
        if not self.devices_made:
            self.eval(f"{self.device('pointer')}, {self.device('keyboard')}, 0")
            self.devices_made = True
            time.sleep(0.5)
            # The pointer's first arrival over a window, with a click at
            # once, lost the click: it arrives first, in a corner.
            self.eval(f"{self.device('pointer')}.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), 1, 1)")
            time.sleep(0.3)

    def call(self, path, interface, method, args, reply, timeout=10000):
        name = "org.gnome.Mutter.DisplayConfig" if "Mutter" in interface else "org.gnome.Shell"
        return self.bus.call(name, path, interface, method, args, reply, timeout)

    def eval(self, code):
        """The value of a JavaScript expression in the shell (which sends
        it as JSON); None when it failed or has none."""
        done = self.call("/org/gnome/Shell", "org.gnome.Shell", "Eval", self.GLib.Variant("(s)", (code,)), "(bs)")
        if isinstance(done, Exception) or not done[0]:
            return None
        try:
            return json.loads(done[1]) if done[1] else None
        except ValueError:
            return None

    def ready(self):
        """Whether the shell answers; its animations are turned off then,
        so that a window is where mutter says from the moment it maps."""
        return self.eval("new (imports.gi.Gio.Settings)({schema_id: 'org.gnome.desktop.interface'})"
                         ".set_boolean('enable-animations', false)") is True

    def windows(self):
        found = self.eval("""global.get_window_actors().map(a => { const w = a.meta_window;
            const f = w.get_frame_rect(); return {id: w.get_id(), name: w.get_title(), pid: w.get_pid(),
            app_id: w.get_wm_class(), shell: w.get_client_type() === 0 ? 'xdg_shell' : 'xwayland',
            visible: a.visible && !w.minimized, focused: w.has_focus(), frame: [f.x, f.y, f.width, f.height]}; })""") or []
        # mutter lays its monitors out in their pixels: at scale 2 a point
        # of the windows' is two of the stage's.
        left, top, right, bottom = self.DECORATION
        scale = self.scale()
        for w in found:
            x, y, width, height = w["frame"] = tuple(round(v / scale) for v in w["frame"])
            w["client"] = (x + left, y + top, width - left - right, height - top - bottom)
        return found

    def close_button(self, frame):
        return frame[0] + frame[2] - 24, frame[1] + 20

    def window_call(self, win, what):
        return self.eval(f"(() => {{ const w = global.get_window_actors().map(a => a.meta_window)"
                         f".find(w => w.get_id() === {int(win)}); if (!w) return false; {what}; return true; }})()")

    def close(self, win):
        return bool(self.window_call(win, "w.delete(global.get_current_time())"))

    def minimise(self, win):
        self.window_call(win, "w.minimize()")

    def move(self, win, x, y):
        self.window_call(win, f"w.move_frame(true, {int(x)}, {int(y)})")

    def focus(self, win):
        """The window activated, and waited for until mutter gives it the
        focus: a window no one activated has none, and the keys sent to it
        would go nowhere."""
        self.window_call(win, "w.activate(global.get_current_time())")
        poll(lambda: self.eval("global.display.focus_window?.get_id() ?? null") == int(win), 3)

    raise_window = focus

    def display_state(self):
        done = self.call("/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig", "GetCurrentState",
                         None, "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
        return None if isinstance(done, Exception) else done

    def screen(self):
        state = self.display_state()
        if not state or not state[2]:
            return None
        x, y, scale = state[2][0][:3]
        mode = next((m for m in state[1][0][1] if m[6].get("is-current")), None)
        return (x, y, round(mode[1] / scale), round(mode[2] / scale)) if mode else None

    def scale(self):
        state = self.display_state()
        return float(state[2][0][2]) if state and state[2] else 1.0

    def offers_scale(self, scale):
        """Whether mutter offers the scale for its monitor: a whole one
        leaving 800 x 600 points or more, a fractional one only with its
        experimental framebuffer scaling."""
        state = self.display_state()
        mode = next((m for m in state[1][0][1] if m[6].get("is-current")), None) if state else None
        return bool(mode) and any(abs(s - scale) < 1e-6 for s in mode[5])

    def set_scale(self, scale):
        """The virtual monitor at scale; it has one mode, so the desktop
        grows smaller (harness.sh makes it large enough for scale 2)."""
        state = self.display_state()
        if not state or not self.offers_scale(scale):
            return False
        serial, monitors = state[0], state[1]
        connector = monitors[0][0][0]
        mode = next((m for m in monitors[0][1] if m[6].get("is-current")), None)
        done = self.call("/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
                         self.GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
                                           (serial, 1, [(0, 0, scale, 0, True, [(connector, mode[0], {})])], {})),
                         None)
        return not isinstance(done, Exception)

    def device(self, kind):
        return (f"(globalThis._talvane_{kind} = globalThis._talvane_{kind} || imports.gi.Clutter.get_default_backend()"
                f".get_default_seat().create_virtual_device(imports.gi.Clutter.InputDeviceType.{kind.upper()}_DEVICE))")

    def pointer(self, x, y, buttons=0):
        self.devices()
        scale = self.scale()
        x, y = x * scale, y * scale
        now = "imports.gi.GLib.get_monotonic_time()"
        self.eval(f"{self.device('pointer')}.notify_absolute_motion({now}, {float(x)}, {float(y)})")
        held = getattr(self, "held", 0)
        if bool(buttons & 1) != bool(held & 1):
            state = "PRESSED" if buttons & 1 else "RELEASED"
            self.eval(f"{self.device('pointer')}.notify_button({now}, 1, imports.gi.Clutter.ButtonState.{state})")
        self.held = buttons

    def key(self, keysym, down):
        self.devices()
        self.eval(f"{self.device('keyboard')}.notify_keyval(imports.gi.GLib.get_monotonic_time(), {int(keysym)}, "
                  f"imports.gi.Clutter.KeyState.{'PRESSED' if down else 'RELEASED'})")

    def png(self, rect, path):
        # It takes points, and scales them to the stage's pixels itself.
        if rect:
            done = self.call("/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "ScreenshotArea",
                             self.GLib.Variant("(iiiibs)", (*[int(v) for v in rect], False, path)), "(bs)", 30000)
        else:
            done = self.call("/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "Screenshot",
                             self.GLib.Variant("(bbs)", (False, False, path)), "(bs)", 30000)
        return not isinstance(done, Exception) and done[0] and os.path.isfile(path)

    def screenshot(self, rect, native):
        """The shell's picture is at the monitor's own pixels: at one pixel
        a point, where not native, it is scaled down (by ImageMagick)."""
        path = os.path.join(os.environ.get("XDG_RUNTIME_DIR", "/tmp"), f"talvane-shot-{os.getpid()}.png")
        if not self.png(rect, path):
            return None
        size = [] if native or self.scale() == 1 else ["-resize", f"{100 / self.scale():g}%"]
        picture = subprocess.run(["convert", path, *size, "-depth", "8", "ppm:-"], capture_output=True,
                                 timeout=30).stdout
        os.remove(path)
        return ppm_picture(picture)

    def save_screenshot(self, path, rect):
        if os.path.exists(path):
            os.remove(path)
        return self.png(rect, os.path.abspath(path))

# Linux input event codes of a US keyboard, which KWin's fake keyboard
# takes, for the keysyms the drivers send: each character and the key that
# types it, Shift or not.
EVDEV = {0xff0d: 28, 0xff09: 15, 0xffc1: 62, 0xff1b: 1, 0xff08: 14, 0xffff: 111, 0xff50: 102, 0xff51: 105,
         0xff52: 103, 0xff53: 106, 0xff54: 108, 0xff57: 107, 0x20: 57, 0xffe3: 29, 0xffe1: 42, 0xffe9: 56,
         0xffeb: 125}
for _row, _first in (("1234567890-=", 2), ("qwertyuiop[]", 16), ("asdfghjkl;'`", 30), ("\\zxcvbnm,./", 43)):
    for _i, _ch in enumerate(_row):
        EVDEV[ord(_ch)] = _first + _i
for _shifted, _plain in zip('!@#$%^&*()_+{}|:"<>?~', "1234567890-=[]\\;',./`"):
    EVDEV[ord(_shifted)] = EVDEV[ord(_plain)]
for _ch in "abcdefghijklmnopqrstuvwxyz":
    EVDEV[ord(_ch.upper())] = EVDEV[ord(_ch)]


class KWin:
    """KWin, on its own session bus (HARNESS_KWIN_BUS): windows are its
    windows' internal ids, read, moved, activated and closed by scripts
    loaded through org.kde.kwin.Scripting, each printing its answer as
    JSON, tagged, to KWin's log (HARNESS_KWIN_LOG), since a script returns
    nothing over D-Bus. Input goes through its fake-input protocol
    (pywayland, with the module harness.sh made in HARNESS_KWIN_PROTOCOLS);
    the output's scale is set as Plasma's own settings do, by
    kscreen-doctor. Pictures come only where KWin draws into an X window
    (HARNESS_KWIN_X_DISPLAY): its virtual output keeps them in memory.
    KWin draws the title bars, Breeze's: a border of 1 pixel, a title bar
    of 35 above the client area, the close button 19 pixels in from the
    right, 18 down. Its windows' titles are as it shows them, each run of
    white space made one space. It runs without XWayland here, so every
    window it has is a native one."""
    name = "KWin"
    title_bar = "compositor"
    raises_activated = True

    @staticmethod
    def as_shown(text):
        return " ".join(text.split())

    def __init__(self):
        self.bus = PrivateBus("HARNESS_KWIN_BUS")
        self.GLib = self.bus.GLib
        self.log = open(os.environ["HARNESS_KWIN_LOG"], "rb")
        self.log.seek(0, os.SEEK_END)
        self.folder = os.path.dirname(os.environ["HARNESS_KWIN_PROTOCOLS"])
        self.x_display = os.environ.get("HARNESS_KWIN_X_DISPLAY")
        self.scripts = 0
        self.input = None
        self.held = 0
        if self.x_display:
            self.name = "KWin, windowed"

    def call(self, path, interface, method, args, reply):
        return self.bus.call("org.kde.KWin", path, interface, method, args, reply)

    def script(self, body):
        """The value a script's body returns, as its JSON came back; None
        when it failed or came not within 5 seconds."""
        self.scripts += 1
        tag = f"talvane-{os.getpid()}-{self.scripts}"
        path = os.path.join(self.folder, f"{tag}.js")
        with open(path, "w") as f:
            f.write(f"print('{tag} ' + JSON.stringify((() => {{ {body} }})() ?? null));\n")
        try:
            loaded = self.call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                               self.GLib.Variant("(ss)", (path, tag)), "(i)")
            if isinstance(loaded, Exception) or loaded[0] < 0:
                return None
            self.call(f"/Scripting/Script{loaded[0]}", "org.kde.kwin.Script", "run", None, None)
            mark, pending, deadline = f"js: {tag} ".encode(), b"", time.monotonic() + 5
            while time.monotonic() < deadline:
                pending += self.log.read()
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    if mark in line:
                        try:
                            return json.loads(line.split(mark, 1)[1])
                        except ValueError:
                            return None
                time.sleep(0.01)
            return None
        finally:
            self.call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", self.GLib.Variant("(s)", (tag,)), "(b)")
            os.remove(path)

    def ready(self):
        return self.script("return workspace.screens.length") is not None

    def windows(self):
        found = self.script("""return workspace.stackingOrder.filter(w => w.managed && w.pid > 0).map(w => {
            const f = w.frameGeometry, c = w.clientGeometry; return {id: w.internalId.toString(), name: w.caption,
            pid: w.pid, app_id: w.desktopFileName || w.resourceClass, shell: 'xdg_shell',
            visible: !w.minimized && !w.hidden, focused: w.active, frame: [f.x, f.y, f.width, f.height],
            client: [c.x, c.y, c.width, c.height]}; })""") or []
        for w in found:
            w["frame"], w["client"] = (tuple(round(v) for v in w[k]) for k in ("frame", "client"))
        return found

    def window_call(self, win, what):
        return self.script(f"const w = workspace.stackingOrder.find(w => w.internalId.toString() === {json.dumps(win)});"
                           f" if (!w) return false; {what}; return true;")

    def close(self, win):
        return bool(self.window_call(win, "w.closeWindow()"))

    def minimise(self, win):
        self.window_call(win, "w.minimized = true")

    def move(self, win, x, y):
        self.window_call(win, f"w.frameGeometry = {{x: {int(x)}, y: {int(y)}, width: w.frameGeometry.width, "
                              f"height: w.frameGeometry.height}}")

    def focus(self, win):
        self.window_call(win, "workspace.activeWindow = w")
        poll(lambda: self.script("return workspace.activeWindow?.internalId.toString() ?? null") == win, 3)

    raise_window = focus

    def output(self):
        return self.script("const o = workspace.screens[0]; return o && {x: o.geometry.x, y: o.geometry.y, "
                           "width: o.geometry.width, height: o.geometry.height, scale: o.devicePixelRatio, "
                           "name: o.name}") or {}

    def screen(self):
        o = self.output()
        return (o["x"], o["y"], o["width"], o["height"]) if o else None

    def scale(self):
        return float(self.output().get("scale", 1.0))

    def offers_scale(self, _scale):
        return True

    def set_scale(self, scale):
        """The output at scale; its mode stays, so the desktop grows
        smaller (harness.sh makes it large enough for scale 2)."""
        name = self.output().get("name")
        return bool(name) and subprocess.run(["kscreen-doctor", f"output.{name}.scale.{scale:g}"],
                                             capture_output=True, timeout=20).returncode == 0

    def close_button(self, frame):
        return frame[0] + frame[2] - 19, frame[1] + 18

    def devices(self):
        """The fake input devices, bound once: KWin makes them for the
        client that binds its fake input and authenticates."""
        if self.input is None:
            sys.path.insert(0, os.environ["HARNESS_KWIN_PROTOCOLS"])
            from pywayland.client import Display
            from fake_input import OrgKdeKwinFakeInput
            display = Display(os.environ["WAYLAND_DISPLAY"])
            display.connect()
            registry = display.get_registry()
            offered = {}

            def announced(_registry, name, interface, version):
                offered[interface] = (name, version)
            registry.dispatcher["global"] = announced
            display.roundtrip()
            name, version = offered["org_kde_kwin_fake_input"]
            version = min(version, 5)  # 4 has the keyboard, 5 the destructor
            fake = registry.bind(name, OrgKdeKwinFakeInput, version)
            fake.authenticate("Talvane's checks", "they drive Talvane as a user would")
            display.roundtrip()
            self.input = (display, fake, version, registry)
            # Left to the collector at exit, pywayland's proxies outlive the
            # connection and take the interpreter down with them.
            atexit.register(self.disconnect)
        return self.input[0], self.input[1]

    def disconnect(self):
        if self.input:
            display, fake, version, _ = self.input
            if version >= 5:
                fake.destroy()
            display.disconnect()
            self.input = None

    def sent(self, display):
        # Each event waited for, as real input arrives: one at a time.
        display.roundtrip()

    def pointer(self, x, y, buttons=0):
        display, fake = self.devices()
        fake.pointer_motion_absolute(float(x), float(y))
        if bool(buttons & 1) != bool(self.held & 1):
            fake.button(0x110, 1 if buttons & 1 else 0)  # BTN_LEFT
        self.held = buttons
        self.sent(display)

    def key(self, keysym, down):
        display, fake = self.devices()
        fake.keyboard_key(EVDEV[keysym], 1 if down else 0)
        self.sent(display)

    def picture(self, rect, native, *out):
        """ImageMagick's import of the X screen KWin draws on, which is
        the output at its own pixels; at one pixel a point, where not
        native, it is scaled down."""
        if not self.x_display:
            return None
        scale = self.scale()
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*(round(v * scale) for v in rect))] if rect else []
        size = [] if native or scale == 1 else ["-resize", f"{100 / scale:g}%"]
        return subprocess.run(["import", "-display", self.x_display, "-window", "root", *crop, "+repage", *size,
                               "-depth", "8", *out], capture_output=True, timeout=30)

    def screenshot(self, rect, native):
        done = self.picture(rect, native, "ppm:-")
        return ppm_picture(done.stdout) if done and done.returncode == 0 else None

    def save_screenshot(self, path, rect):
        done = self.picture(rect, True, os.path.abspath(path))
        return bool(done) and done.returncode == 0 and os.path.isfile(path)

    @property
    def no_pictures(self):
        return None if self.x_display else ("its virtual output is drawn in memory, where nothing can take a picture "
                                            "of it; measured under KWin windowed on an X display (kwin-windowed)")


COMPOSITORS = {"sway": Sway, "gnome": GnomeShell, "kwin": KWin}


class Wayland:
    """A Wayland compositor, which alone knows where a window is, which
    shell it speaks and its app id; its own ways of telling and of taking
    input are in a class of COMPOSITORS, named by HARNESS_COMPOSITOR (sway
    by default). Each window is a dict: id, name (its title), pid, app_id,
    shell ("xdg_shell" for a native window, "xwayland" for an X one),
    visible, focused, frame and client (screen rectangles), bottom to top."""
    name = "Wayland"

    def __init__(self):
        self.compositor = COMPOSITORS[os.environ.get("HARNESS_COMPOSITOR", "sway")]()
        self.name = f"Wayland ({self.compositor.name})"

    def views(self):
        return self.compositor.windows()

    def view(self, win):
        return next((v for v in self.views() if v["id"] == win), None)

    def shell(self, win):
        return (self.view(win) or {}).get("shell")

    def app_id(self, win):
        return (self.view(win) or {}).get("app_id")

    def title(self, win):
        return (self.view(win) or {}).get("name")

    def viewable(self, win):
        return bool((self.view(win) or {}).get("visible"))

    def focused(self, win):
        return bool((self.view(win) or {}).get("focused"))

    def client_rect(self, win):
        if win == "root":
            return self.compositor.screen()
        return (self.view(win) or {}).get("client")

    def frame_rect(self, win):
        return (self.view(win) or {}).get("frame")

    def windows_titled(self, name):
        return [v["id"] for v in self.views() if v.get("name") == name and v.get("visible")]

    def all_windows(self):
        return [v["id"] for v in self.views()]

    def owner(self, win):
        return (self.view(win) or {}).get("pid")

    def close_window(self, win):
        """What the compositor's close does: xdg-shell's close event."""
        return self.compositor.close(win)

    def move_frame(self, win, x, y):
        self.compositor.move(win, x, y)

    def activate(self, win):
        self.compositor.focus(win)
        return None

    def raise_window(self, win):
        self.compositor.raise_window(win)

    def close_button(self, win):
        """The screen point of the close button in a window's title bar, or
        None where no one draws title bars."""
        frame = self.frame_rect(win)
        return self.compositor.close_button(frame) if frame and self.compositor.title_bar else None

    # the output

    def scale(self):
        return self.compositor.scale()

    def set_scale(self, scale):
        """The output at scale, its logical size kept where the compositor
        can: more pixels, not a smaller desktop. True once it reports the
        scale."""
        if not self.compositor.set_scale(scale):
            return False
        return bool(poll(lambda: abs(self.scale() - scale) < 1e-6, 5, 0.1))

    # input

    def click_screen(self, x, y):
        c = self.compositor
        c.pointer(x, y)
        time.sleep(0.05)
        c.pointer(x, y, 1)
        time.sleep(0.05)
        c.pointer(x, y)
        time.sleep(0.1)

    def press(self, keysyms, delay):
        for k in keysyms:
            self.compositor.key(k, True)
        for k in reversed(keysyms):
            self.compositor.key(k, False)
        time.sleep(delay / 1000)

    def keys(self, *names, delay=40):
        """Keys as xdotool names them: "Tab", "ctrl+a"."""
        for name in names:
            self.press([KEYSYMS.get(part, ord(part) if len(part) == 1 else None) for part in name.split("+")],
                       delay)

    def type_text(self, text, delay=40):
        for ch in text:
            self.press(([KEYSYMS["shift"]] if ch in SHIFTED else []) + [ord(ch)], delay)

    # screenshots

    def rect_of(self, window):
        return None if window == "root" else (self.client_rect(window) or (0, 0, 0, 0))

    def screenshot(self, window="root", native=False):
        """The window's client area (the whole screen by default) as
        (width, height, RGB bytes), at the output's own pixels when
        native, else at one pixel a point."""
        return self.compositor.screenshot(self.rect_of(window), native)

    def save_screenshot(self, path, window="root"):
        return self.compositor.save_screenshot(path, self.rect_of(window))


# The desktop harness.sh started: Wayland when it named a Wayland display
# and no X one.
desktop = Wayland() if os.environ.get("WAYLAND_DISPLAY") and not os.environ.get("DISPLAY") else X11()
WAYLAND = isinstance(desktop, Wayland)

title, viewable, client_rect, frame_rect = desktop.title, desktop.viewable, desktop.client_rect, desktop.frame_rect
windows_titled, all_windows, owner = desktop.windows_titled, desktop.all_windows, desktop.owner
close_window, move_frame, activate, raise_window = (desktop.close_window, desktop.move_frame, desktop.activate,
                                                    desktop.raise_window)
click_screen, keys, type_text = desktop.click_screen, desktop.keys, desktop.type_text
screenshot, save_screenshot = desktop.screenshot, desktop.save_screenshot


def as_shown(text):
    """A window's title as the desktop shows it, and harness reads it."""
    return getattr(getattr(desktop, "compositor", None), "as_shown", str)(text)


def no_pictures():
    """Why this desktop gives no screenshots, or None where it does."""
    return getattr(getattr(desktop, "compositor", None), "no_pictures", None)


# --- windows, on either desktop ---------------------------------------------------

def program_windows(pid):
    """The managed top-level windows of the process, bottom to top."""
    return [w for w in all_windows() if owner(w) == pid]


def on_top(win, pid):
    shown = [w for w in program_windows(pid) if viewable(w)]
    return bool(shown) and shown[-1] == win


def new_window(pid, known, timeout=5.0):
    """A viewable window of the process that is not among known."""
    found = poll(lambda: [w for w in program_windows(pid) if w not in known and viewable(w)], timeout)
    return found[0] if found else None


def boxes(known, pid=None):
    """The boxes up: the visible windows besides the known ones, of the
    process pid, or of any process when pid is None (a program under wine,
    or started through a shortcut, is not the process that owns its
    windows)."""
    return [w for w in (all_windows() if pid is None else program_windows(pid)) if w not in known and viewable(w)]


def main_windows(pid=None, size=layout.MAIN_CLIENT_SIZE):
    """The program's main windows shown: by their title and their client
    size (any when size is None), since a box with an error may be titled
    alike; of the process pid when given."""
    return [w for w in windows_titled(layout.MAIN_TITLE)
            if (size is None or (client_rect(w) or ())[2:] == size) and (pid is None or owner(w) == pid)]


def wait_for_main(pid=None, timeout=20.0, gone=lambda: False, size=layout.MAIN_CLIENT_SIZE):
    """The program's main window once it shows, or None when it does not
    within timeout or gone() says it never will."""
    found = poll(lambda: main_windows(pid, size) or gone(), timeout, 0.25)
    return found[0] if isinstance(found, list) else None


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

    def type_into(self, field, text, leave=False, controls=None):
        """Clicks a field and types over what it holds (what a pick left
        there); with leave, Tab takes the focus on, which is when the
        program reads the field. With controls (AT-SPI) it waits for the
        focus before typing and says whether the field then holds the text;
        without, it cannot tell and says yes."""
        self.focus_field(field)
        if controls:
            poll(lambda: controls.focused("text", field), 3)
        keys("ctrl+a", delay=self.key_delay)
        type_text(text, delay=self.key_delay)
        typed = poll(lambda: controls.text(field) == text, 3) if controls else True
        if leave:
            keys("Tab", delay=self.key_delay)
        time.sleep(self.settle)
        return typed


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

    def extents(self, node, win=None):
        """A control's rectangle on the screen. A Wayland program does not
        know where its windows are, so there it is taken from the control's
        place in its window and the window's place, win, as sway has it."""
        e = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        if not WAYLAND:
            return e.x, e.y, e.width, e.height
        top = node
        while top.parent is not None and top.parent.getRoleName() != "application":
            top = top.parent
        t = top.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        x, y = (client_rect(win) or (0, 0))[:2]
        return x + e.x - t.x, y + e.y - t.y, e.width, e.height


# --- run as a program -------------------------------------------------------------

def main():
    if sys.argv[1:] == ["ready"]:  # harness.sh: whether the compositor answers
        return 0 if getattr(desktop.compositor, "ready", lambda: True)() else 1
    args = arguments("command", extra=[("what", dict(choices=["screenshot"])), ("png", {}),
                                       ("--timeout", dict(type=float, default=20))])
    with Program(args.command) as program:
        win = wait_for_main(program.pid, args.timeout, lambda: not program.running())
        if not win:
            print(f"no window titled {layout.MAIN_TITLE!r} after {args.timeout:.0f} s", file=sys.stderr)
            return 1
        time.sleep(1)  # drawn, not just mapped
        return 0 if save_screenshot(args.png) else 1


if __name__ == "__main__":
    sys.exit(main())
