#!/usr/bin/env bash
# Determinism across compilers and systems: headless cases run by the Linux program and by the
# Windows one under Wine give the same output, byte for byte (summaries, text dumps, recorded
# demos, the music as WAV, the score table) and pixel for pixel (pictures: each system's PNG
# encoder writes its own bytes), and each one's recording replays on the other to the same
# summary.
#   check_agree.sh EXE LINUX_PROGRAM
source "$(dirname "$0")/wine_prefix.sh" "$1"
native=$(realpath -m "$2")
[[ -x /usr/bin/compare ]] || { echo "skipped: ImageMagick is not installed (scripts/install-deps windows)"; exit 77; }
cd "$WORK"

# The keys of a session (times in ms): the menu, the title, a game fired through until kills
# score, quit, the high-score entry, a second game, and a text dump every 100 ms.
session_keys() {
  local ms
  {
    printf '0.100 3\n0.200 space\n0.500 space\n'
    for ms in $(seq 600 606); do printf '0.%03d a\n' "$ms"; done
    for ms in $(seq 700 2999); do printf '%d.%03d space\n' $((ms / 1000)) $((ms % 1000)); done
    printf '3.500 esc\n7.000 space\n7.500 x\n7.600 y\n7.700 z\n7.800 w\n'
    printf '11.000 space\n11.500 space\n12.000 left\n12.100 up\n12.500 esc\n16.000 q\n'
    for ms in $(seq 100 100 15900); do printf '%d.%03d text d%05d.txt\n' $((ms / 1000)) $((ms % 1000)) "$ms"; done
  } | sort -n -s -k1,1
}
# Pictures of the menu, the title and a game: the page (shot) and the picture as shown (frame).
picture_keys() {
  printf '0.050 shot menu.png\n0.100 3\n0.200 space\n0.300 shot title.png\n0.500 space\n'
  printf '1.000 shot play.png\n1.000 frame play-shown.png\n1.500 pause\n1.600 frame paused.png\n2.000 quit\n'
}
# The tuning keys, the debug overlay, help, options and a pause over a game.
overlay_keys() {
  printf '0.300 2\n0.600 space\n0.900 space\n1.500 .\n1.600 [\n1.700 (\n1.800 7\n2.000 `\n2.100 text tuned.txt\n'
  printf '2.500 help\n2.600 text help.txt\n2.700 help\n3.000 options\n3.100 text options.txt\n3.200 options\n'
  printf '3.500 pause\n4.500 text paused.txt\n5.500 pause\n6.000 text resumed.txt\n7.000 quit\n'
}

# case NAME ARGS...: one run of each program in a folder of its own (NAME/linux,
# NAME/windows), the inputs copied into both; the outputs must be the same.
run_case() {
  local name=$1
  shift
  mkdir -p "$name/linux" "$name/windows"
  cp inputs/* "$name/linux/"
  cp inputs/* "$name/windows/"
  local status=0
  (cd "$name/linux" && HOME=$PWD XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/data "$native" "$@" >out.txt 2>err.txt) ||
    status=$?
  echo "$status" >"$name/linux/status"
  status=0
  (cd "$name/windows" && wexe "$@" >out.txt 2>err.txt) || status=$?
  echo "$status" >"$name/windows/status"
  tr -d '\r' <"$name/windows/err.txt" >"$name/windows/err.lf" && mv "$name/windows/err.lf" "$name/windows/err.txt"
  diff -r -x '*.png' "$name/linux" "$name/windows" >"$name.diff" ||
    fail "$name: the Linux and the Windows runs differ:
$(head -40 "$name.diff")"
  [[ $(cd "$name/linux" && ls -- *.png 2>/dev/null) == $(cd "$name/windows" && ls -- *.png 2>/dev/null) ]] ||
    fail "$name: the runs saved other pictures"
  local picture
  for picture in "$name"/linux/*.png; do
    [[ -e $picture ]] || continue
    /usr/bin/compare -metric AE "$picture" "$name/windows/$(basename "$picture")" null: 2>"$name.pixels" ||
      fail "$name: $(basename "$picture") differs in $(cat "$name.pixels") pixels"
  done
  [[ $(cat "$name/linux/status") == 0 ]] || fail "$name: both runs ended with status $(cat "$name/linux/status")"
  echo "ok: $name: $(ls "$name/linux" | wc -l) files the same"
}

mkdir inputs
session_keys >inputs/session.keys
overlay_keys >inputs/overlay.keys
picture_keys >inputs/picture.keys
printf ' 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n' >inputs/scores.hi

run_case session --headless --keys session.keys --seed 7 --scores scores.hi --record session.demo --wav session.wav
grep -q '^games=2 ' session/linux/out.txt || fail "the session played no two games: $(cat session/linux/out.txt)"
[[ $(head -c 4 session/linux/scores.hi) != " 10"$'\r' ]] || fail "the session entered no score"
run_case overlay --headless --keys overlay.keys --seed 3 --fine-clock --view anaglyph
run_case pictures --headless --keys picture.keys --seed 5
run_case anaglyph --headless --keys picture.keys --seed 5 --view anaglyph --aspect square
[[ $(ls pictures/linux/*.png | wc -l) == 5 ]] || fail "the pictures case saved $(ls pictures/linux/*.png | wc -l) pictures, not 5"
cp session/linux/session.demo inputs/
run_case replay --headless --replay session.demo
grep -qxF "$(cat session/linux/out.txt)" replay/linux/out.txt || fail "the session replays to another summary"

# Each program's recording on the other.
cp session/windows/session.demo inputs/windows.demo
run_case cross --headless --replay windows.demo --step 0.0005
grep -qF "$(cat session/linux/out.txt)" cross/linux/out.txt ||
  fail "the Windows recording replays to another summary on Linux: $(cat cross/linux/out.txt)"
