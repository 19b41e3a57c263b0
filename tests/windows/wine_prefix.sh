# Sourced by the Windows program's tests: a private folder holding a fresh Wine prefix and the
# run's home, booted once, and the program run in it.
#   source wine_prefix.sh EXE
# Leaves WORK (the folder), WINEPREFIX and the functions below; exits 77 (the test is
# skipped) with the reason when the Windows program or Wine is absent. The folder and the
# prefix's Wine server end with the script.
set -euo pipefail
exe=$(realpath -m "$1")
wine=${ZARN3D_WINE:-/usr/lib/wine/wine64}
[[ -f $exe ]] || { echo "skipped: no Windows program at $exe (make windows builds it)"; exit 77; }
[[ -x $wine ]] || { echo "skipped: no Wine at $wine (scripts/install-deps windows installs it)"; exit 77; }
wineserver=$(dirname "$wine")/wineserver

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-wine-XXXXXX")
export HOME=$WORK/home WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  if [[ ${KEEP_WORK:-0} == 1 ]]; then echo "files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
"$wine" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed in $WINEPREFIX"; exit 1; }
# The server and its desktop end with the boot: the next program starts them afresh, with
# the display (or none) the test gives it then.
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w >/dev/null 2>&1 || true

fail() { echo "FAIL: $*" >&2; KEEP_WORK=1; exit 1; }

# The Windows form of a path of this machine (Wine's Z: drive).
winpath() { echo "Z:${1//\//\\}"; }

# wexe ARGS...: runs the program under Wine in the current folder; its standard output on
# stdout, its lines ended in LF (the Windows program ends them in CR LF, as Windows text is).
wexe() {
  local status=0
  "$wine" "$exe" "$@" >"$WORK/wexe.out" || status=$?
  # A program started while the prefix's previous Wine server is still going down can be
  # killed (SIGKILL) with it before it runs: that start is made again, once. The program
  # itself never ends so, and the tests' own kills do not go through here.
  if [[ $status == 137 ]]; then
    "$wineserver" -w >/dev/null 2>&1 || true
    status=0
    "$wine" "$exe" "$@" >"$WORK/wexe.out" || status=$?
  fi
  tr -d '\r' <"$WORK/wexe.out"
  return $status
}

# The prefix's user folders as the program finds them.
user=$(id -un)
appdata=$WINEPREFIX/drive_c/users/$user/AppData/Roaming
localappdata=$WINEPREFIX/drive_c/users/$user/AppData/Local
