#!/usr/bin/env bash
# The Windows window under Wine on a virtual X screen (Xvfb), played through the keyboard
# (xdotool): the first run's question over the first picture, answered with a key, leaves the
# headset menu, pixel for pixel the picture the Linux program makes of it, and writes the
# answer into %APPDATA%\zarn3d\zarn3d.conf; Ctrl+M writes the settings back there;
# a game played to its end enters the score table in %LOCALAPPDATA%\zarn3d\ZARN3D.HI; Escape
# on the table ends the program normally.
#   check_window.sh EXE LINUX_PROGRAM
source "$(dirname "$0")/wine_prefix.sh" "$1"
native=$(realpath -m "$2")
for tool in Xvfb xdotool /usr/bin/import /usr/bin/compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps windows)"; exit 77; }
done
cd "$WORK"

# The screen is the picture's size: full screen with square pixels shows it one for one.
Xvfb -displayfd 3 -screen 0 640x350x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
stop() {
  [[ -n ${game:-} ]] && kill "$game" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  cleanup
}
trap stop EXIT
for _ in $(seq 50); do [[ -s $WORK/display ]] && break; sleep 0.1; done
[[ -s $WORK/display ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")

# What the menu looks like, from the Linux program.
printf '0.5 frame menu.png\n0.6 quit\n' >menu.keys
"$native" --headless --keys menu.keys --aspect square >/dev/null || fail "the Linux program made no picture"

mkdir -p "$localappdata/zarn3d"
printf ' 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n' >"$localappdata/zarn3d/ZARN3D.HI"  # any kill enters it
"$wine" "$exe" --fullscreen --aspect square >game.out 2>game.err &
game=$!
window=$(timeout 20 xdotool search --sync --name '^zarn3d$' | head -1) || fail "no window came: $(cat game.err)"
[[ -n $window ]] || fail "no window came"

# The first picture: the question over the menu. Answered (side by side), the menu as on Linux.
sleep 1
/usr/bin/import -window root question.png
if /usr/bin/compare -metric AE question.png menu.png null: 2>/dev/null; then
  fail "no question over the first run's first picture"
fi
xdotool key 1
settings=$appdata/zarn3d/zarn3d.conf
same=""
for _ in $(seq 50); do
  /usr/bin/import -window root grab.png 2>/dev/null || true
  if [[ -f grab.png ]] && /usr/bin/compare -metric AE grab.png menu.png null: 2>/dev/null; then same=1; break; fi
  sleep 0.1
done
[[ -n $same ]] || fail "the window does not show the headset menu (grab.png beside menu.png)"
echo "ok: the first picture asks how to watch; answered, the headset menu shows"
for _ in $(seq 50); do grep -qx 'view = sbs' "$settings" 2>/dev/null && break; sleep 0.1; done
grep -qx 'view = sbs' "$settings" 2>/dev/null || fail "the answer was not written into %APPDATA%\\zarn3d\\zarn3d.conf"

xdotool key ctrl+m
for _ in $(seq 50); do grep -qx 'mute = true' "$settings" 2>/dev/null && break; sleep 0.1; done
grep -qx 'mute = true' "$settings" 2>/dev/null || fail "Ctrl+M wrote no 'mute = true' into %APPDATA%\\zarn3d\\zarn3d.conf"
echo "ok: the settings were written back into %APPDATA%"

# Other, past the title; every column of the lattice swept with shots, row by row, until a
# kill has scored; quit the game; the table's entry takes the initials. A death pauses the
# game until the next Space.
xdotool key 3; sleep 0.3
xdotool key space; sleep 0.5
xdotool key space; sleep 0.5
sweep=()
for row in 1 2 3 4 5 6; do
  step=Right
  (( row % 2 == 0 )) && step=Left
  for _ in 1 2 3 4 5; do sweep+=(space space space space "$step"); done
  sweep+=(space space space space Down)
done
for pass in 1 2 3 4; do
  xdotool key --delay 15 "${sweep[@]}"
  xdotool key --delay 15 Up Up Up Up Up Up
done
xdotool key Escape; sleep 4
xdotool key space; sleep 0.5
xdotool key --delay 100 x y z w
table=$localappdata/zarn3d/ZARN3D.HI
for _ in $(seq 50); do [[ $(head -c 4 "$table") != " 10"$'\r' ]] && break; sleep 0.1; done
top=$(head -1 "$table" | tr -d '\r')
[[ $top != " 10" && $top =~ ^\ [0-9]+$ ]] || fail "no new score in %LOCALAPPDATA%\\zarn3d\\ZARN3D.HI: $(cat -A "$table")"
[[ $(tr -d '\r' <"$table" | grep -c '^ [0-9]*$') == 5 ]] || fail "the score table is not five lines"
echo "ok: the game's score$top entered the table in %LOCALAPPDATA%"

sleep 3
xdotool key Escape
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "Escape on the table did not end the program"
status=0
wait "$game" || status=$?
game=""
[[ $status == 0 ]] || fail "the program ended with status $status: $(cat game.err)"
echo "ok: Escape ended the program"
