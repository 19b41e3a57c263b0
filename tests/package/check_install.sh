#!/usr/bin/env bash
# Installs the build the way users do and checks what lands, then runs the installed program.
#   check_install.sh install BUILD_DIR SOURCE_DIR VERSION BINDIR   cmake --install with --prefix, then DESTDIR
#   check_install.sh package BUILD_DIR SOURCE_DIR VERSION BINDIR   the .deb from cpack, unpacked with dpkg-deb -x
# BINDIR is where the program goes, relative to the prefix.
# Everything happens in a fresh temporary folder, which is also the program's home.
set -euo pipefail
mode=$1 build=$2 source=$3 version=$4 bindir=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"

fail() { echo "check_install: $*" >&2; exit 1; }

# The class the window sets (X11 WM_CLASS, Wayland app id), which the desktop entry must name.
window_class=zarn3d

# The man page: its sections, every option of --help as a tag of its own (the name in bold,
# set apart from its text), and the files the program reads and writes.
check_man() {
  local page=$1 program=$2 text
  text=$(zcat "$page")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES '"EXIT STATUS"' EXAMPLES; do
    grep -qx "\.SH $section" <<<"$text" || fail "man page lacks the section $section"
  done
  grep -qi 'usage:' <<<"$text" && fail "man page carries a raw usage line"
  local keys files
  keys=$(sed -n '/^\.SH KEYS/,/^\.SH /p' <<<"$text")
  for key in F1 F2 F11 F12 Space Esc; do
    grep -q "$key" <<<"$keys" || fail "man page's KEYS lacks $key"
  done
  files=$(sed -n '/^\.SH FILES/,/^\.SH /p' <<<"$text")
  grep -qi 'written into the file at once' <<<"$files" || fail "man page's FILES does not say when settings are written"
  for key in $("$program" --help | sed -n 's/^  \([a-z_.]*\) = .*/\1/p'); do
    grep -qF "\fB${key}\fR = " <<<"$files" || fail "man page's FILES lacks the setting $key"
  done
  grep -qF '\fBkeys.fire\fR = ' <<<"$files" || fail "man page's FILES lacks the key bindings"
  for status in 0 1 2 3 4; do
    sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' <<<"$text" | grep -qx "\.B $status" ||
      fail "man page's EXIT STATUS lacks $status"
  done
  grep -q '^\.HP' <<<"$text" && fail "man page runs an option into its text: $(grep -A1 '^\.HP' <<<"$text")"
  local option tag line found tags
  tags=$(grep -A1 -x '\.TP' <<<"$text")
  for option in $("$program" --help | grep -o '^  --[a-z-]*'); do
    tag="\\fB${option//-/\\-}\\fR"
    found=false
    while IFS= read -r line; do
      [[ $line == "$tag" || $line == "$tag "* ]] && found=true
    done <<<"$tags"
    $found || fail "man page has no tag for $option"
  done
  for file in zarn3d.conf ZARN3D.HI tuning.conf zarn3d-NNNN.png; do
    grep -qF "$file" <<<"$files" || fail "man page's FILES lacks $file"
  done
}

# The window's class as X sees it: the installed program in a private Xvfb, where installed.
# A busy machine (other suites starting servers of their own) may keep a new server from
# taking the first connection: the check is tried three times before it fails.
check_window_class() {
  local attempt
  for attempt in 1 2; do
    (check_window_class_once "$@") && return 0
    sleep 1
  done
  check_window_class_once "$@"
}

check_window_class_once() {
  local program=$1
  command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || return 0
  local x=$work/x && rm -rf "$x" && mkdir -p "$x"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$x/display" 2>"$x/xvfb.txt" &
  local xvfb=$!
  local display="" tries
  for tries in $(seq 100); do
    display=$(cat "$x/display" 2>/dev/null) && [[ -n $display ]] && break
    sleep 0.05
  done
  [[ -n $display ]] || { kill "$xvfb"; fail "Xvfb did not start: $(cat "$x/xvfb.txt")"; }
  # The watchdog: the game ends after 20 s whatever happens.
  DISPLAY=:$display SDL_AUDIODRIVER=dummy timeout 20 "$program" >"$x/out.txt" 2>&1 &
  local game=$! classes=""
  for tries in $(seq 100); do
    classes=$(DISPLAY=:$display xwininfo -root -tree 2>/dev/null | grep -o '("[^"]*" "[^"]*")' | sort -u) || true
    [[ -n $classes ]] && break
    sleep 0.1
  done
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  kill "$xvfb" && wait "$xvfb" 2>/dev/null || true
  [[ -n $classes ]] || fail "the installed program showed no window: $(cat "$x/out.txt")"
  [[ $classes == "(\"zarn3d\" \"$window_class\")" ]] || fail "the window's class is $classes, not $window_class"
}

# The files an installation under PREFIX (inside ROOT) holds.
check_tree() {
  local root=$1 prefix=$2 id=org.zarn3d.zarn3d
  local share=$root$prefix/share
  [[ -x $root$prefix/$bindir/zarn3d ]] || fail "no program in $prefix/$bindir"
  [[ -f $share/applications/$id.desktop ]] || fail "no desktop entry"
  [[ -f $share/metainfo/$id.metainfo.xml ]] || fail "no AppStream metadata"
  [[ -f $share/icons/hicolor/scalable/apps/zarn3d.svg ]] || fail "no SVG icon"
  for size in 16 32 48 64 128 256; do
    local png=$share/icons/hicolor/${size}x${size}/apps/zarn3d.png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    # The PNG header's width and height, big-endian at bytes 16 to 23.
    local dims
    dims=$(od --endian=big -An -tu4 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
    [[ $dims == "$size $size" ]] || fail "$png is not ${size}x${size}: $dims"
  done
  [[ -f $share/man/man6/zarn3d.6.gz ]] || fail "no man page"
  check_man "$share/man/man6/zarn3d.6.gz" "$root$prefix/$bindir/zarn3d"
  [[ -f $share/doc/zarn3d/copyright ]] || fail "no copyright file"
  grep -qx "StartupWMClass=$window_class" "$share/applications/$id.desktop" ||
    fail "the desktop entry does not name the window's class $window_class"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$share/applications/$id.desktop" || fail "desktop entry invalid"
  fi
  grep -q '<project_license>MIT</project_license>' "$share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata names no MIT licence"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "metainfo invalid"
  fi
}

# The installed program: its version, a short scripted game and a demo replayed exactly.
check_runs() {
  local program=$1
  [[ $("$program" --version) == "zarn3d $version" ]] || fail "--version: $("$program" --version)"
  check_window_class "$program"
  local run=$work/run
  rm -rf "$run" && mkdir -p "$run"
  # Menu "Other", past the title, a few moves and shots, Escape, the game-over page, quit.
  printf '0.1 3\n0.2 space\n0.5 space\n1.0 left\n1.5 space\n2.0 up\n2.5 space\n3.5 esc\n5.0 text over.txt\n6.0 quit\n' \
    >"$run/game.keys"
  (cd "$run" && "$program" --headless --keys game.keys --seed 7 --record game.demo >out.txt 2>err.txt) ||
    fail "headless game failed: $(cat "$run/err.txt")"
  grep -q '^games=1 ' "$run/out.txt" || fail "headless game summary: $(cat "$run/out.txt")"
  grep -q 'YOU QUIT' "$run/over.txt" || fail "no game-over page after the headless game"
  [[ $("$program" --headless --replay "$run/game.demo") == "$(cat "$run/out.txt")" ]] ||
    fail "the recorded game does not replay to its summary"
  [[ $(cd "$run" && "$program" --headless --replay "$source/tests/demos/short.demo") == \
     "$(cat "$source/tests/demos/short.summary")" ]] || fail "short.demo does not replay to its summary"
}

# The AppStream screenshots the build made: the game's own pictures, as the page's.
check_screenshots() {
  local name
  for name in play view-sbs view-swap view-anaglyph view-mono; do
    cmp -s "$build/dist/screenshots/$name.png" "$source/web/pictures/$name.png" ||
      fail "the build's screenshot $name.png is not the game's picture"
  done
}

case $mode in
  install)
    check_screenshots
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    check_tree "" "$work/prefix"
    check_runs "$work/prefix/$bindir/zarn3d"
    DESTDIR=$work/root cmake --install "$build" --prefix /opt/zarn3d >/dev/null
    check_tree "$work/root" /opt/zarn3d
    ;;
  package)
    (cd "$build" && cpack -B "$work/package" >/dev/null) || fail "cpack failed"
    debs=("$work"/package/*.deb)
    [[ -f ${debs[0]} ]] || fail "cpack made no .deb"
    deb=${debs[0]}
    dpkg-deb --field "$deb" Depends | grep -q 'libsdl2' || fail "Depends lacks SDL: $(dpkg-deb --field "$deb" Depends)"
    dpkg-deb --field "$deb" Depends | grep -q 'libpng' || fail "Depends lacks libpng: $(dpkg-deb --field "$deb" Depends)"
    # The message box's text is drawn in the X server's core fonts (recommended: Debian's
    # policy forbids depending on an X font package).
    dpkg-deb --field "$deb" Recommends | grep -q 'xfonts-base' ||
      fail "the message box's fonts are not recommended: $(dpkg-deb --field "$deb" Recommends)"
    dpkg-deb --field "$deb" Maintainer | grep -q '\.invalid>' && fail "the maintainer's address is .invalid"
    grep -qx 'License: Expat' "$source/dist/copyright" || fail "debian/copyright names no MIT (Expat) licence"
    grep -qx 'MIT License' "$source/LICENSE" || fail "LICENSE is not the MIT licence"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root" /usr
    check_runs "$work/root/usr/$bindir/zarn3d"
    if command -v lintian >/dev/null; then
      lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
      if grep -q '^E:' "$work/lintian.txt"; then
        cat "$work/lintian.txt" >&2
        fail "lintian reports errors"
      fi
      cat "$work/lintian.txt"
      if grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie|stackprotector)' "$work/lintian.txt"; then
        fail "lintian finds the program not hardened"
      fi
    fi
    # The packaged program is hardened (hardening-check comes with devscripts). Stack-clash
    # probes show only as "unknown" unless a frame needs a probe loop, and control-flow marking
    # needs start-up files built for it: those two lines are shown, not required.
    if command -v hardening-check >/dev/null; then
      hardening-check "$work/root/usr/$bindir/zarn3d" >"$work/hardening.txt" 2>&1 || true
      cat "$work/hardening.txt"
      for line in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
                  "Read-only relocations" "Immediate binding"; do
        grep -q "^ $line: yes" "$work/hardening.txt" || fail "hardening-check: $line is not yes"
      done
    else
      echo "check_install: hardening-check not installed (scripts/install-deps --package), not checked"
    fi
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "check_install: $mode ok"
