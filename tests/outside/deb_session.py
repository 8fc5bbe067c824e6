#!/usr/bin/env python3
"""The installed talvane started as its menu entry starts it, looked at from
outside: run by deb_test.sh on a private desktop with the accessibility bus.

  deb_session.py --exec <Exec line> --path <Path> --session-path <PATH> --binary <program>
                 --screenshot <png> --scratch <folder>

The program gets a clean environment, as a launcher gives, with a home and
a runtime folder of its own in the scratch folder: nothing of this shell's
PATH or working folder may help it find its files, and what it writes there
a purge would leave behind. One line per check; exits 1 when one fails.
"""
import argparse
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Controls, Program, boxes, client_rect, main_windows, owner, poll,  # noqa: E402
                     program_windows, report, save_screenshot, screenshot, title)
from main_window_layout import MAIN_CLIENT_SIZE, MAIN_TITLE  # noqa: E402
from sample_data import AIRFIELDS  # noqa: E402
import harness  # noqa: E402

def started(exec_line, path, session_path, scratch, log):
    home, runtime = os.path.join(scratch, "home"), os.path.join(scratch, "runtime")
    for folder in (home, runtime):
        os.makedirs(folder, mode=0o700)
    env = {"HOME": home, "XDG_RUNTIME_DIR": runtime, "PATH": session_path, "DISPLAY": os.environ["DISPLAY"],
           "LANG": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": os.environ.get("DBUS_SESSION_BUS_ADDRESS", ""),
           "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    # Exec is split into words as a launcher would; it carries no field codes.
    command = ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] + shlex.split(exec_line)
    return Program(command, cwd=path, log=log), (home, runtime)


def check_listed_airfields(pid, path):
    """Read through AT-SPI: the program found its data in the folder it was
    started in, and loaded it without complaint: the package's sample data."""
    expected = set(AIRFIELDS)
    controls = Controls(pid)

    def listed():
        return {name.strip() for name, _ in controls.list_items("Airfields")}
    # The lists fill before the window shows, but the bridge may lag behind.
    poll(lambda: expected <= listed(), 30, 0.5)
    missing = expected - listed()
    report(expected and not missing, f"all {len(expected)} airfields of {path}/Airfields.txt are listed",
           "not listed: " + ", ".join(sorted(missing)) if expected else "no airfields in the file")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exec", dest="exec_line", required=True)
    parser.add_argument("--path", required=True)
    parser.add_argument("--session-path", required=True, help="the PATH a desktop session gives")
    parser.add_argument("--binary", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()

    with open(os.path.join(args.scratch, "talvane.log"), "ab") as log:
        program, written_in = started(args.exec_line, args.path, args.session_path, args.scratch, log)
        try:
            # Talvane reports a data file it cannot read in a message box,
            # before it shows the main window.
            poll(lambda: program_windows(program.pid) or not program.running(), 20, 0.2)
            time.sleep(0.5)  # a box comes up with the main window, or in its place
            shown = main_windows()
            up = boxes(shown, program.pid)
            report(not up, "no message box opens at start-up", ", ".join(title(w) or "?" for w in up))
            if report(shown, f'the main window "{MAIN_TITLE}" appears, its client area '
                      f'{MAIN_CLIENT_SIZE[0]} x {MAIN_CLIENT_SIZE[1]}',
                      "windows (title, size): " + ", ".join(f"{title(w)!r} {(client_rect(w) or ())[2:]}"
                                                           for w in program_windows(program.pid))):
                main_window = shown[0]
                report(owner(main_window) == program.pid, f"the window belongs to the started process {program.pid}",
                       f"it belongs to {owner(main_window)}")
                exe, cwd = (os.readlink(f"/proc/{program.pid}/{link}") for link in ("exe", "cwd"))
                report(exe == args.binary, f"the running program is {args.binary}", f"it is {exe}")
                report(cwd == args.path, f"it runs in {args.path}", f"it runs in {cwd}")
                check_listed_airfields(program.pid, args.path)
                time.sleep(0.5)
                shot = screenshot() if save_screenshot(args.screenshot) else None
                colours = len({shot[2][i:i + 3] for i in range(0, len(shot[2]), 3)}) if shot else 0
                report(colours > 16, "the screenshot shows the window drawn",
                       f"the screenshot holds {colours} colours" if shot else "no screenshot")
            report(program.running(), "talvane keeps running until it is closed", "it exited on its own")
        finally:
            program.stop()
    # A purge cannot take away what the program wrote into the user's home.
    written = [os.path.join(d, name) for folder in written_in for d, folders, files in os.walk(folder)
               for name in folders + files]
    report(not written, "talvane writes no file a purge would leave behind", " ".join(written))
    if harness.failures:
        with open(os.path.join(args.scratch, "talvane.log")) as log:
            print("--- talvane's output:\n" + log.read(), end="")
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
