#!/bin/sh
# Starts a match and renders its first seconds under a virtual X server, then checks the PNG is
# a real picture: the right size, many distinct colours, bright and dark areas.
# usage: screenshot_test.sh ARENA_NATIVE OUT.png
set -eu
exe=$1
out=$2
. "$(dirname "$0")/test_env.sh" "the native screenshot"
mkdir -p "$(dirname "$out")"
rm -f "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --start 0 --autopilot --frames 120 --screenshot "$out"
python3 "$(dirname "$0")/check_png.py" "$out" 540 960
