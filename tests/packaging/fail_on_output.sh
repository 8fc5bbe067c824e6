#!/bin/sh
# Runs a checker that reports problems as text but may still exit 0, and
# fails if it printed anything at all.
#   fail_on_output.sh <program> <args...>
if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is not installed (scripts/install-deps.sh installs it)"
    exit 1
fi
out=$("$@" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "$1 exited with $rc"
    exit 1
fi
