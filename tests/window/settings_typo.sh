#!/usr/bin/env bash
# A bad line in the user's settings file, as a player's window run meets it: the window
# opens all the same, one line FILE:LINE: reason (ignored) goes to standard error (with the
# near key's name for a misspelt one), Esc ends the run with status 0 and the file is left
# as it was.
#   settings_typo.sh ZARN3D_BINARY
set -euo pipefail
binary=$1
name=settings-typo
source "$(dirname "$0")/window_run.sh"

mkdir -p "$(dirname "$conf")"
# Each case: the file's text (lines joined by |) and what follows the file's path.
cases=(
  "viwe = mono|:1: unknown setting 'viwe', did you mean view? (ignored)"
  "volume = 20||volume = loud|:3: volume: bad value 'loud' (expected an integer from 0 to 100) (ignored)"
)
for case in "${cases[@]}"; do
  text=${case%|*}
  text=${text//|/$'\n'}
  says=${case##*|}
  printf '%s\n' "$text" >"$conf"
  start
  until_true grep -q "(ignored)" "$work/err.txt" || fail "no line about the bad one"
  finish
  [[ $status == 0 ]] || fail "the run with '$text' ended with $status"
  # (A sanitized build adds its report of suppressed leaks.)
  [[ $(grep '^zarn3d:' "$work/err.txt") == "zarn3d: $conf$says" ]] || fail "the game said: $(cat "$work/err.txt")"
  [[ $(cat "$conf") == "$text" ]] || fail "the file changed: $(cat "$conf")"
done
echo "settings typo: passed over, said once, the file kept"
