#!/usr/bin/env bash
# The first run in a real window under an X server of the test's own: the window asks once
# how the player will watch, the answer (here 4, a flat screen) goes into the settings file,
# and the next run, or one whose settings file is there but empty, asks nothing (its Esc at
# the headset menu ends it at once).
#   first_run.sh ZARN3D_BINARY
set -euo pipefail
binary=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d -t zarn3d-first-run.XXXXXX)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: the server picks a free number and writes it.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=:$(cat "$work/display")
# A sanitized build: what the desktop's libraries keep for the process's life is theirs.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
conf=$work/config/zarn3d/zarn3d.conf

# One windowed run: the keys given, one after another, to its window; its exit status.
run() {
  local home=$work status
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data SDL_AUDIODRIVER=dummy \
    timeout 20 "$binary" >"$work/out.txt" 2>"$work/err.txt" &
  local game=$!
  local window
  window=$(timeout 10 xdotool search --sync --name '^zarn3d$' | head -1)
  xdotool windowfocus --sync "$window"
  sleep 0.3
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
  status=0
  wait "$game" || status=$?
  echo "$status"
}

fail() { echo "FAIL: $*"; cat "$work/err.txt"; exit 1; }

# The first run: 4 chooses the flat screen, then Esc leaves the headset menu.
[[ ! -e $conf ]] || fail "a settings file before the first run"
status=$(run 4 Escape)
[[ $status == 0 ]] || fail "first run ended with $status"
[[ $(cat "$conf") == "view = mono" ]] || fail "the answer was not written: $(cat "$conf" 2>/dev/null)"
grep -q "view mono" "$work/err.txt" || fail "the view did not change to mono"

# The next run asks nothing: its Esc ends it at the headset menu, the file unchanged.
status=$(run Escape)
[[ $status == 0 ]] || fail "second run ended with $status (asked again?)"
[[ $(cat "$conf") == "view = mono" ]] || fail "the second run changed the file: $(cat "$conf")"

# Esc on the question keeps side by side, and says so in the file; an empty file is a
# returning player's.
rm -f "$conf"
status=$(run Escape Escape)
[[ $status == 0 ]] || fail "a run answered with Esc ended with $status"
[[ $(cat "$conf") == "view = sbs" ]] || fail "Esc did not keep side by side: $(cat "$conf")"
: >"$conf"
status=$(run Escape)
[[ $status == 0 ]] || fail "a run with an empty settings file ended with $status (asked?)"
[[ ! -s $conf ]] || fail "the empty file was written: $(cat "$conf")"
echo "first run: asked once, answer kept"
