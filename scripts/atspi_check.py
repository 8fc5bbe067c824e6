#!/usr/bin/env python3
"""Reads Talvane's controls the way a screen reader does, through AT-SPI.

Run by scripts/atspi-check.sh inside a D-Bus session with Talvane started;
prints each named control with its role and exits non-zero when one of the
controls a user needs has no name.
"""
import sys
import time

import pyatspi

EXPECTED = {
    "From", "To", "From Pos X", "From Pos Z", "To Pos X", "To Pos Z",
    "Flight Time @ 250 MPH", "Kormund Time", "Miles", "Kilometers",
    "Airfields", "Bridges", "Cities", "Compute", "Clear", "Close",
    "Select From Map", "Compass",
}


def find_app(name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower() == name.lower():
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    try:
        out.append((depth, node.getRoleName(), node.name, node.description))
        for child in node:
            if child is not None:
                walk(child, depth + 1, out)
    except Exception:  # a control that goes away while walked
        pass
    return out


def main():
    app = find_app("talvane")
    if app is None:
        print("Talvane did not appear on the accessibility bus")
        return 2
    nodes = walk(app)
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
