#!/usr/bin/env bash
# The first run in a real window under an X server of the test's own: the window asks once
# how the player will watch, the answer (here 4, a flat screen) goes into the settings file,
# and the next run, or one whose settings file is there but empty, asks nothing (its Esc at
# the headset menu ends it at once).
#   first_run.sh ZARN3D_BINARY
set -euo pipefail
binary=$1
name=first-run
source "$(dirname "$0")/window_run.sh"

# The first run: 4 chooses the flat screen, then Esc leaves the headset menu.
[[ ! -e $conf ]] || fail "a settings file before the first run"
start
xdotool key 4
until_true file_is "view = mono" || fail "the answer was not written: $(cat "$conf" 2>/dev/null)"
finish
[[ $status == 0 ]] || fail "first run ended with $status"
[[ $(cat "$conf") == "view = mono" ]] || fail "the answer changed: $(cat "$conf")"
grep -q "view mono" "$work/err.txt" || fail "the view did not change to mono"

# The next run asks nothing: Esc ends it at the headset menu, the file unchanged (an Esc
# on a question would have written its answer).
start
finish
[[ $status == 0 ]] || fail "second run ended with $status"
[[ $(cat "$conf") == "view = mono" ]] || fail "the second run asked again or changed the file: $(cat "$conf")"

# Esc on the question keeps side by side, and says so in the file; an empty file is a
# returning player's.
rm -f "$conf"
start
xdotool key Escape
until_true file_is "view = sbs" || fail "Esc did not keep side by side: $(cat "$conf" 2>/dev/null)"
finish
[[ $status == 0 ]] || fail "a run answered with Esc ended with $status"
: >"$conf"
start
finish
[[ $status == 0 ]] || fail "a run with an empty settings file ended with $status"
[[ ! -s $conf ]] || fail "the empty file was asked about or written: $(cat "$conf")"
echo "first run: asked once, answer kept"
