#!/usr/bin/env python3
"""Reads the running Talvane's airfield list through AT-SPI and exits 0 when
it holds every airfield of the given Airfields.txt: the program then found
its data in the folder it was started in, and loaded it without complaint.

  listed_airfields.py <Airfields.txt>
"""
import sys
import time

import pyatspi


def decoded(data):
    """The file's text as the program reads it: by its byte-order mark, else
    UTF-8 when that is valid, else Windows-1252."""
    for mark, codec in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(mark):
            return data[len(mark):].decode(codec, errors="replace")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        # Python leaves five codes undefined; the program keeps them as the
        # control characters of the same number, as Latin-1 does.
        return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def airfield_names(path):
    with open(path, "rb") as f:
        lines = decoded(f.read()).splitlines()
    # A header line, then six lines per airfield with the name first, cut to
    # the ten characters the program keeps.
    return {line[:10].strip() for line in lines[1::6] if line.strip()}


def find_app(name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.lower() == name:
                return app
        time.sleep(0.5)
    return None


def list_items(node, out):
    try:
        if node.getRoleName() == "list item":
            out.add(node.name.strip())
        for child in node:
            if child is not None:
                list_items(child, out)
    except Exception:  # a control that goes away while walked
        pass
    return out


def main():
    expected = airfield_names(sys.argv[1])
    if not expected:
        print(f"no airfields in {sys.argv[1]}")
        return 1
    app = find_app("talvane")
    if app is None:
        print("talvane did not appear on the accessibility bus")
        return 1
    # The lists fill before the window shows, but the bridge may lag behind.
    deadline = time.time() + 10
    while True:
        missing = expected - list_items(app, set())
        if not missing or time.time() > deadline:
            break
        time.sleep(0.5)
    if missing:
        print("airfields not listed:", ", ".join(sorted(missing)))
        return 1
    print(f"all {len(expected)} airfields of {sys.argv[1]} are listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
