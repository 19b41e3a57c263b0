#!/usr/bin/env bash
# The set-up by purpose, as a player or CI meets it through scripts/install-deps --list:
#   check_install_deps.sh SOURCE_DIR
# play lists what building and running the game needs and nothing of the tests, and the
# play preset configures without the test libraries; test holds play, package and web, and
# every tool the test suites run on this machine comes from a package it lists.
set -euo pipefail
source=$1
deps=$source/scripts/install-deps
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "check_install_deps: $*" >&2; exit 1; }
listed() { "$deps" --list "$@"; }
has() { grep -qx "$2" <<<"$1"; }

for purpose in play package web test fuzz measure windows; do
  [[ -n $(listed "$purpose") ]] || fail "$purpose lists nothing"
done
if "$deps" --list bogus >/dev/null 2>&1; then fail "an unknown purpose is accepted"; fi
[[ $(listed) == "$(listed test)" ]] || fail "no purpose is not test"
[[ $(listed play play | sort | uniq -d) == "" ]] || fail "a package is listed twice"

play=$(listed play)
for p in g++ cmake ninja-build libsdl2-dev libpng-dev console-setup-linux; do
  has "$play" "$p" || fail "play lacks $p"
done
for p in libgtest-dev googletest libbenchmark-dev emscripten node-acorn chromium npm lintian help2man \
         desktop-file-utils appstream valgrind clang; do
  has "$play" "$p" && fail "play installs $p, which only tests, packaging or measuring need"
done

test=$(listed test)
for p in $(listed play package web windows) libgtest-dev libgmock-dev libbenchmark-dev chromium npm lintian \
         desktop-file-utils appstream faketime clang; do
  has "$test" "$p" || fail "test lacks $p"
done
# The tools the suites run (browser tests, package checks, the package's build), where installed.
for tool in emcc chromium help2man desktop-file-validate appstreamcli lintian dpkg-shlibdeps dpkg-deb file; do
  path=$(command -v "$tool" 2>/dev/null) || continue
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1) || continue
  [[ -z $owner ]] && continue
  [[ $owner == dpkg ]] && continue  # dpkg-deb: always there
  has "$test" "$owner" || fail "the tests run $tool from $owner, which test does not list"
done

# The game configures for play without GoogleTest and Google Benchmark.
(cd "$source" && cmake --preset play -B "$work/play" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
   -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.txt" 2>&1) ||
  { cat "$work/configure.txt" >&2; fail "the play preset needs more than play installs"; }
echo "check_install_deps: ok"
