#!/usr/bin/env bash
# The page's pictures of the game (web/pictures/) are the program's own, as it draws them now:
#   check_game_pictures.sh SOURCE_DIR ZARN3D
set -euo pipefail
source=$1 program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-pictures-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source/scripts/game-pictures" "$program" "$work/pictures"
made=$(cd "$work/pictures" && ls)
[[ -n $made ]] || { echo "check_game_pictures: game-pictures made nothing" >&2; exit 1; }
[[ $made == "$(cd "$source/web/pictures" && ls)" ]] ||
  { echo "check_game_pictures: web/pictures/ holds other files than game-pictures makes: $made" >&2; exit 1; }
for name in $made; do
  cmp -s "$work/pictures/$name" "$source/web/pictures/$name" ||
    { echo "check_game_pictures: web/pictures/$name is not what the game draws now (make game-pictures)" >&2; exit 1; }
done
echo "check_game_pictures: ok ($(wc -w <<<"$made") pictures)"
