#!/usr/bin/env bash
# scripts/install-deps before it installs, as a user with sudo meets it, against stand-ins for
# apt, dpkg and sudo (sudo dropping the environment as the real one does):
#   check_install_asks.sh SOURCE_DIR
# It says how many packages and megabytes will come; from a terminal it asks, and "n" installs
# nothing; -y, or no terminal, goes on without asking; no package may ask questions of its own.
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-asks-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install_asks: $*" >&2; exit 1; }

bin=$work/bin log=$work/apt.log
mkdir "$bin"
stub() { printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
stub id 'echo 1000'
stub sudo 'exec env -i PATH="$PATH" STUBS_LOG="$STUBS_LOG" "$@"'
stub dpkg-query 'exit 1'  # nothing installed
# Two packages come for every one asked for; each 2 MB to download and 3 MB installed.
stub apt-get 'case " $* " in
  *" -s "*) for a in "$@"; do [[ $a == -* || $a == install ]] || printf "Inst %s (1 x)\nInst lib%s (1 x)\n" "$a" "$a"; done ;;
  *" update "*) ;;
  *) echo "install frontend=${DEBIAN_FRONTEND:-unset} $*" >>"$STUBS_LOG" ;;
esac'
stub apt-cache 'for a in "$@"; do [[ $a == -* || $a == show ]] || printf "Package: %s\nSize: 2000000\nInstalled-Size: 2929.6875\n\n" "$a"; done'
# (Installed-Size is in KiB: 2929.6875 KiB = 3 MB.)
export PATH="$bin:$PATH" STUBS_LOG=$log

deps=$source/scripts/install-deps
wanted=$("$deps" --list fuzz | wc -l)

# No terminal: said, not asked, installed without questions from the packages.
: >"$log"
out=$("$deps" fuzz </dev/null 2>&1) || fail "no terminal: failed: $out"
count=$((wanted * 2))
grep -q "install-deps: $count packages to install" <<<"$out" || fail "no count of what comes: $out"
grep -q "$((count * 2)) MB to download, $((count * 3)) MB on disk" <<<"$out" || fail "no sizes: $out"
grep -q 'install them?' <<<"$out" && fail "asked with no terminal: $out"
grep -q '^install frontend=noninteractive ' "$log" || fail "the packages may ask questions (through sudo): $(cat "$log")"

if command -v script >/dev/null; then
  # A terminal: asked; "n" installs nothing and fails.
  : >"$log"
  if printf 'n\n' | script -qec "$deps fuzz" "$work/typescript" >"$work/tty.txt" 2>&1; then
    fail "\"n\" went on: $(cat "$work/tty.txt")"
  fi
  grep -q 'install them?' "$work/tty.txt" || fail "not asked at a terminal: $(cat "$work/tty.txt")"
  [[ ! -s $log ]] || fail "\"n\" installed: $(cat "$log")"
  # -y at a terminal: not asked.
  : >"$log"
  script -qec "$deps -y fuzz" "$work/typescript" </dev/null >"$work/tty.txt" 2>&1 || fail "-y failed: $(cat "$work/tty.txt")"
  grep -q 'install them?' "$work/tty.txt" && fail "asked despite -y: $(cat "$work/tty.txt")"
  [[ -s $log ]] || fail "-y installed nothing"
fi
echo "check_install_asks: ok"
