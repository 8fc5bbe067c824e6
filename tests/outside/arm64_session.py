#!/usr/bin/env python3
"""The arm64 talvane, started through qemu by cross-arm64.sh, computes a
route and is photographed: the first airfield to a town, Compute, a
screenshot of the whole screen.

  arm64_session.py --data <folder> --screenshot <png> --log <file> -- <command...>

Exits 0 with the screenshot saved, 3 saying what did not happen.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import MainWindow, Program, arguments, report, save_screenshot, wait_for_main  # noqa: E402


def main():
    args = arguments("data", "log", "command", extra=[("--screenshot", dict(required=True))])
    with Program(args.command, cwd=args.data, log=args.log) as program:
        main_window = wait_for_main(program.pid, 120, lambda: not program.running())
        if not report(main_window, "the arm64 talvane shows its main window",
                      "none after 2 minutes" if program.running() else "talvane ended"):
            return 3
        time.sleep(3)  # drawn, under emulation, not just mapped
        w = MainWindow(main_window, settle=2)
        w.pick("Airfields", 0)   # From: the first airfield
        w.pick("Cities", 10)     # To: a town
        w.press("Compute")
        time.sleep(2)
        return 0 if report(save_screenshot(args.screenshot), f"a screenshot of the route in {args.screenshot}") else 3


if __name__ == "__main__":
    sys.exit(main())
