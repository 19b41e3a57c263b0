# What the window tests share, sourced by them: an X server of the test's own, the game
# started in its window with the test's own folders, and waits on what the game shows (its
# window, its files, its end), never on a fixed time, so a loaded machine only slows them.
# The sourcing script sets binary (the game) and name (its temporary folder's), and has
# Xvfb and xdotool (exit 77 skips it otherwise).
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d -t "zarn3d-$name.XXXXXX")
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
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The user's settings file, in the test's own folders.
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
