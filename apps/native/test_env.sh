# Sourced by the window app's tests: skips (status 77) without a virtual X server, and gives the
# run OpenAL Soft's "No Output" device and a preferences folder of its own, removed at exit.
# usage: . test_env.sh "WHAT IS CHECKED"
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is missing (apt-get install xvfb); $1 was not checked"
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
