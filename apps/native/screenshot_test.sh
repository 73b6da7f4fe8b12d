#!/bin/sh
# Starts a match and renders its first seconds under a virtual X server, then checks the PNG is
# a real picture: the right size, many distinct colours, bright and dark areas.
# usage: screenshot_test.sh ARENA_NATIVE OUT.png
set -eu
exe=$1
out=$2
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is missing (apt-get install xvfb); the native screenshot was not checked"
    exit 77
fi
# In sanitizer builds the GL driver and the X libraries keep allocations alive at exit,
# which the leak checker would report as ours; our own code is leak-checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
# No sound card here: OpenAL Soft's "No Output" device; the player's preferences go to a
# folder of the run's own, never the user's.
export ALSOFT_DRIVERS=null
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
mkdir -p "$(dirname "$out")"
rm -f "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --start 0 --autopilot --frames 120 --screenshot "$out"
python3 "$(dirname "$0")/check_png.py" "$out" 540 960
