#!/usr/bin/env bash
# The first run in a real window under an X server of the test's own: the window asks once
# how the player will watch, the answer (here 4, a flat screen) goes into the settings file,
# and the next run, or one whose settings file is there but empty, asks nothing (its Esc at
# the headset menu ends it at once). Every step waits on what the game shows (its window,
# its settings file, its end), never on a fixed time, so a loaded machine only slows it.
#   first_run.sh ZARN3D_BINARY
set -euo pipefail
binary=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d -t zarn3d-first-run.XXXXXX)
xvfb=
game=
cleanup() {
  [[ -n $game ]] && kill "$game" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; cat "$work/err.txt" 2>/dev/null; exit 1; }

# Polls a command (up to about 60 s) until it holds.
until_true() {
  local _
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  return 1
}

# A display of its own: the server picks a free number and writes it.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb=$!
until_true test -s "$work/display" || fail "Xvfb gave no display"
export DISPLAY=:$(cat "$work/display")
# A sanitized build: what the desktop's libraries keep for the process's life is theirs.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
conf=$work/config/zarn3d/zarn3d.conf

window=
# Starts a windowed run and waits until its window is shown and has the keyboard.
start() {
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy \
    timeout 90 "$binary" >"$work/out.txt" 2>"$work/err.txt" &
  game=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^zarn3d$' | head -1)
  [[ -n $window ]] || fail "no window"
  focused() { xdotool windowfocus "$window" 2>/dev/null; [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
  until_true focused || fail "the window never took the keyboard"
}
running() { kill -0 "$game" 2>/dev/null; }
# Esc until the run ends (an Esc a pause swallows is sent again; one after the end reaches
# nobody); its exit status in $status.
status=
finish() {
  local _
  status=0
  for _ in $(seq 60); do
    running || break
    xdotool key Escape 2>/dev/null || true
    for _ in $(seq 20); do running || break; sleep 0.1; done
  done
  wait "$game" || status=$?
  game=
}
file_is() { [[ -e $conf && $(cat "$conf") == "$1" ]]; }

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
