#!/usr/bin/env python3
"""Reads Talvane's controls the way a screen reader does, through AT-SPI.

Run by scripts/atspi-check.sh inside a D-Bus session with the accessibility
bus; starts Talvane, prints each named control with its role and exits
non-zero when one of the controls a user needs has no name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Controls, Program, arguments, poll, report, wait_for_main  # noqa: E402
from main_window_layout import CONTROL_NAMES as EXPECTED  # noqa: E402


def main():
    args = arguments("app", "data")
    with Program([args.app], cwd=args.data, accessible=True) as program:
        controls = Controls(program.pid)
        if not report(wait_for_main(program.pid, 20, lambda: not program.running()) and poll(controls.app, 20, 0.5),
                      "Talvane appears on the accessibility bus", "no main window, or nothing on the bus"):
            return 2
        # The fields are named once the event loop runs.
        poll(lambda: EXPECTED <= {name for _, _, name, _ in controls.walk()}, 10, 0.5)
        nodes = controls.walk()
    for depth, role, name, description in nodes:
        if name or description:
            print(f"{'  ' * depth}{role}: {name!r} {description!r}".rstrip())
    missing = sorted(EXPECTED - {name for _, _, name, _ in nodes})
    return 0 if report(not missing, "every control a user needs is named", "missing: " + ", ".join(missing)) else 1


if __name__ == "__main__":
    sys.exit(main())
