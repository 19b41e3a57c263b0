#!/usr/bin/env bash
# The demos replay under Wine to the summaries they replay to on Linux.
#   check_demos.sh EXE DEMO...   (each DEMO's summary beside it, NAME.summary)
source "$(dirname "$0")/wine_prefix.sh" "$1"
shift
cd "$WORK"
for demo in "$@"; do
  expected=$(cat "${demo%.demo}.summary")
  got=$(wexe --headless --replay "$(winpath "$demo")") || fail "replay of $demo ended with status $?"
  [[ $got == "$expected" ]] || fail "summary changed for $demo under Wine:
  expected: $expected
  got:      $got"
  echo "ok: $(basename "$demo"): $got"
done
