#!/bin/sh
# The window app's sound and memory under a virtual X server: a match heard through the null
# backend, then through OpenAL Soft's "No Output" device; a preferences file with garbage in it
# rewritten; a remembered name, flag and mute back in the menu after a restart.
# usage: sound_test.sh ARENA_NATIVE
set -eu
exe=$1
. "$(dirname "$0")/test_env.sh" "the native sound"
prefs="$XDG_CONFIG_HOME/gear-arena/preferences.txt"
run() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --size 270x480 --msaa 0 --report "$@"
}
fail() {
    echo "FAIL: $*"
    echo "$out"
    exit 1
}
played() {  # played SOUND: how many times the report says it started
    echo "$out" | sed -n "s/^sound $1 played \([0-9]*\)$/\1/p"
}

# Garbage in the file: ignored (the defaults) and rewritten.
mkdir -p "$(dirname "$prefs")"
printf '\000\377{not ours' > "$prefs"
out="$(run --audio null --start 1 --autopilot --frames 400)"
echo "$out" | grep -q '^audio backend null, ' || fail "the null backend was asked for"
echo "$out" | grep -q '^profile name "" flag Flag01$' || fail "garbage gives the defaults"
[ "$(played engine)" = 1 ] || fail "one engine hum through the match"
[ "$(played gear)" -gt 0 ] || fail "the autopilot's gear pickups are heard"
head -n 1 "$prefs" | grep -qx 'gear-arena preferences 1' || fail "the garbage was rewritten"

# Remembered between runs: the name (markup and all), the flag, the mute.
printf 'gear-arena preferences 1\nname=Zoë <b>\nflag=4\nmuted=1\n' > "$prefs"
out="$(run --frames 20)"
echo "$out" | grep -q '^profile name "Zoë <b>" flag Flag05$' || fail "name and flag restored"
echo "$out" | grep -q ', muted 1$' || fail "the mute is kept"
echo "$out" | grep -q '^audio backend openal, ' || fail "OpenAL's device opens"
echo "PASS"
