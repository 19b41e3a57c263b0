#!/usr/bin/env bash
# The Windows program's files under Wine: a save killed at any moment leaves the old score
# table or the new one, whole, and nothing beside it once the next save is done (a new file is
# marked to go with a killed program but for a moment on each side); a table saved under a long path with
# non-ASCII names; a folder reached through a link refused; the kept tuning written back into
# %LOCALAPPDATA%\zarn3d.
#   check_files.sh EXE [RUNS]
source "$(dirname "$0")/wine_prefix.sh" "$1"
runs=${2:-24}
cd "$WORK"

# Onto the back plane, fire until a kill, quit the game, type the initials (the save), quit.
{
  printf '0.100 3\n0.200 space\n0.500 space\n'
  for ms in $(seq 600 606); do printf '0.%03d a\n' "$ms"; done
  for ms in $(seq 700 2999); do printf '%d.%03d space\n' $((ms / 1000)) $((ms % 1000)); done
  printf '3.500 esc\n7.000 space\n7.500 x\n7.600 y\n7.700 z\n7.800 w\n8.500 quit\n'
} >game.keys
printf ' 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n' >old.hi
whole() { [[ $(tr -d '\r' <"$1" | grep -c '^ [0-9]*$') == 5 && $(wc -l <"$1") == 5 ]]; }

# --- a long path of non-ASCII names ---
deep=$WORK/Zoë-ünïcode-ĳ
for i in $(seq 12); do deep+=/folder-with-a-rather-long-name-$i; done
mkdir -p "$deep"
cp old.hi "$deep/scores-ü.hi"
[[ ${#deep} -gt 300 ]] || fail "the path is not longer than MAX_PATH"
wexe --headless --keys "$(winpath "$WORK/game.keys")" --seed 7 --scores "$(winpath "$deep/scores-ü.hi")" >deep.out ||
  fail "the run with the long path failed: $(cat deep.out)"
whole "$deep/scores-ü.hi" || fail "the table under the long path is not five lines"
[[ $(head -c 4 "$deep/scores-ü.hi") != " 10"$'\r' ]] || fail "no new score under the long path"
cp "$deep/scores-ü.hi" new.hi
echo "ok: a table saved ${#deep} characters deep, through non-ASCII names"

# --- a link on the way refused ---
mkdir real
ln -s real linked
if wexe --headless --keys "$(winpath "$WORK/game.keys")" --record "$(winpath "$WORK/linked/run.demo")" 2>link.err >/dev/null; then
  fail "a demo was written through a link to a folder"
fi
grep -q 'is a link or junction, not a folder' link.err || fail "no reason for the refused link: $(cat link.err)"
[[ -z $(ls real) ]] || fail "something was written through the link"
echo "ok: a folder reached through a link is refused"

# --- the kept tuning written back into %LOCALAPPDATA% ---
printf 'keep_tuning = true\n' >keep.conf
printf '0.300 3\n0.600 space\n0.900 space\n1.500 .\n1.600 [\n3.000 quit\n' >tune.keys
wexe --headless --seed 1 --keys tune.keys --config keep.conf >/dev/null || fail "the tuning run failed"
grep -q '^other\.zoom = ' "$localappdata/zarn3d/tuning.conf" 2>/dev/null || fail "no kept tuning in %LOCALAPPDATA%\\zarn3d\\tuning.conf"
echo "ok: the kept tuning was written back into %LOCALAPPDATA%"

# --- a killed run's new file, cleared by the next save; other names left alone ---
mkdir stale
cp old.hi stale/ZARN3D.HI
for name in ZARN3D.HI.zarn3d-4000000-1.tmp ZARN3D.HI.zarn3d-x-1.tmp OTHER.zarn3d-4000000-1.tmp notes.txt; do
  echo left >"stale/$name"
done
(cd stale && wexe --headless --keys ../game.keys --seed 7 --scores ZARN3D.HI >/dev/null) || fail "the save beside leftovers failed"
cmp -s stale/ZARN3D.HI new.hi || fail "the save beside leftovers saved another table"
[[ ! -e stale/ZARN3D.HI.zarn3d-4000000-1.tmp ]] || fail "a dead run's new file was not removed"
for name in ZARN3D.HI.zarn3d-x-1.tmp OTHER.zarn3d-4000000-1.tmp notes.txt; do
  [[ -e stale/$name ]] || fail "$name, not a leftover of this file's saves, was removed"
done
echo "ok: a dead run's new file is removed by the next save, other names are left"

# --- kills during the save ---
mkdir time
cp old.hi time/ZARN3D.HI
start=$(date +%s%N)
(cd time && wexe --headless --keys ../game.keys --seed 7 --scores ZARN3D.HI >/dev/null) || fail "the timed run failed"
span=$((($(date +%s%N) - start) / 1000))
cmp -s time/ZARN3D.HI new.hi || fail "the timed run saved another table"
signals=(KILL TERM INT)
torn=0 left=0 killed_left=0 saved=0
for i in $(seq "$runs"); do
  rm -rf run
  mkdir run
  cp old.hi run/ZARN3D.HI
  (cd run && exec "$wine" "$exe" --headless --keys ../game.keys --seed 7 --scores ZARN3D.HI >/dev/null 2>&1) &
  pid=$!
  # Late in the run, where the save is.
  at=$((span / 2 + (RANDOM * 32768 + RANDOM) % (span / 2)))
  sleep "$(printf '%d.%06d' $((at / 1000000)) $((at % 1000000)))"
  kill -s "${signals[$((i % 3))]}" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if cmp -s run/ZARN3D.HI new.hi; then
    saved=$((saved + 1))
  elif ! cmp -s run/ZARN3D.HI old.hi; then
    torn=$((torn + 1))
    cp run/ZARN3D.HI "torn-$i.hi"
  fi
  # A killed program's files marked to go are removed once Wine's server has seen it end; one
  # killed in the moment its new file was not marked is cleared by the next save.
  for _ in $(seq 20); do [[ $(ls -A run | grep -vx ZARN3D.HI | wc -l) == 0 ]] && break; sleep 0.1; done
  if [[ $(ls -A run | grep -vx ZARN3D.HI | wc -l) != 0 ]]; then
    killed_left=$((killed_left + 1))
    (cd run && wexe --headless --keys ../game.keys --seed 7 --scores ZARN3D.HI >/dev/null) || fail "the save after a kill failed"
    [[ $(ls -A run | grep -vx ZARN3D.HI | wc -l) == 0 ]] || { left=$((left + 1)); ls -A run >"left-$i.txt"; }
  fi
done
echo "kills: $runs, after the save: $saved, torn tables: $torn, a new file left by the kill: $killed_left, still there after the next save: $left"
[[ $torn == 0 ]] || fail "$torn killed saves left a table that is neither the old nor the new"
[[ $left == 0 ]] || fail "$left killed saves left a file beside the table that the next save did not remove"
echo "ok: every killed save left the old table or the new one, and nothing beside it after the next save"
