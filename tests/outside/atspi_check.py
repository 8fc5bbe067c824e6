#!/usr/bin/env python3
"""Reads Talvane's controls the way a screen reader does, through AT-SPI.

Run by scripts/atspi-check.sh inside a D-Bus session with the accessibility
bus; starts Talvane, prints each named control with its role and exits
non-zero when one of the controls a user needs has no name.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Controls, Program, poll, wait_for_main  # noqa: E402
from main_window_layout import CONTROL_NAMES as EXPECTED  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    program = Program([args.app], cwd=args.data, accessible=True)
    try:
        controls = Controls(program.pid)
        if not wait_for_main(program.pid, 20, lambda: not program.running()) or not poll(controls.app, 20, 0.5):
            print("Talvane did not appear on the accessibility bus")
            return 2
        # The fields are named once the event loop runs.
        poll(lambda: EXPECTED <= {name for _, _, name, _ in controls.walk()}, 10, 0.5)
        nodes = controls.walk()
    finally:
        program.stop()
    for depth, role, name, description in nodes:
        if name or description:
            print(f"{'  ' * depth}{role}: {name!r} {description!r}".rstrip())
    names = {name for _, _, name, _ in nodes}
    missing = sorted(EXPECTED - names)
    if missing:
        print("missing:", ", ".join(missing))
        return 1
    print("all controls are named")
    return 0


if __name__ == "__main__":
    sys.exit(main())
