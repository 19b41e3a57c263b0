#!/usr/bin/env bash
# The set-up by purpose, as a player or CI meets it through scripts/install-deps --list:
#   check_install_deps.sh SOURCE_DIR
# play lists what building and running the game needs and nothing of the tests, and the
# play preset builds the game with only the programs that play's packages (with what they
# depend on) and a minimal Debian bring on the PATH, without the test libraries; test holds
# play, package and web, and every tool the test suites run on this machine comes from a
# package it lists.
set -euo pipefail
source=$1
deps=$source/scripts/install-deps
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn3d-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "check_install_deps: $*" >&2; exit 1; }
listed() { "$deps" --list "$@"; }
has() { grep -qx "$2" <<<"$1"; }

for purpose in play package web test fuzz measure; do
  [[ -n $(listed "$purpose") ]] || fail "$purpose lists nothing"
done
if "$deps" --list bogus >/dev/null 2>&1; then fail "an unknown purpose is accepted"; fi
[[ $(listed) == "$(listed test)" ]] || fail "no purpose is not test"
[[ $(listed play play | sort | uniq -d) == "" ]] || fail "a package is listed twice"

play=$(listed play)
for p in g++ cmake ninja-build libsdl2-dev libpng-dev console-setup-linux; do
  has "$play" "$p" || fail "play lacks $p"
done
for p in libgtest-dev googletest libbenchmark-dev emscripten node-acorn chromium npm lintian \
         desktop-file-utils appstream valgrind clang; do
  has "$play" "$p" && fail "play installs $p, which only tests, packaging or measuring need"
done

test=$(listed test)
for p in $(listed play package web) libgtest-dev libgmock-dev libbenchmark-dev chromium npm lintian \
         desktop-file-utils appstream faketime clang; do
  has "$test" "$p" || fail "test lacks $p"
done
# The tools the suites run (browser tests, package checks, the package's build), where installed.
for tool in emcc chromium desktop-file-validate appstreamcli lintian dpkg-shlibdeps dpkg-deb file; do
  path=$(command -v "$tool" 2>/dev/null) || continue
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1) || continue
  [[ -z $owner ]] && continue
  [[ $owner == dpkg ]] && continue  # dpkg-deb: always there
  has "$test" "$owner" || fail "the tests run $tool from $owner, which test does not list"
done

# The game builds for play with no program on the PATH but those of a minimal Debian (the
# essential packages and apt) and of play's packages and all they depend on.
mapfile -t bring < <( { dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }'; echo apt;
  apt-cache depends --installed --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $play | grep -v '^ ' | tr -d '<>'; } | sort -u)
mkdir "$work/bin"
for p in "${bring[@]}"; do
  dpkg-query -L "$p" 2>/dev/null | grep -E '^(/usr)?/s?bin/[^/]+$' || true
done | while IFS= read -r tool; do
  [[ -x $tool && ! -e $work/bin/${tool##*/} ]] && ln -s "$tool" "$work/bin/${tool##*/}"
done
# The alternatives that those packages set up (c++, cc, awk ...), where they lead into them.
for link in /etc/alternatives/*; do
  target=$(readlink -f "$link")
  [[ -e $work/bin/${target##*/} && ! -e $work/bin/${link##*/} ]] && ln -s "$target" "$work/bin/${link##*/}"
done
[[ -e $work/bin/dpkg-buildflags ]] || fail "play brings no dpkg-buildflags, which the release flags come from"
# CMake looks for programs in the system's folders too: those are ignored, the PATH alone counts.
(cd "$source" && env -i HOME="$work" PATH="$work/bin" cmake --preset play -B "$work/play" \
   "-DCMAKE_IGNORE_PATH=/usr/local/bin;/usr/local/sbin;/usr/bin;/usr/sbin;/bin;/sbin" \
   -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.txt" 2>&1) ||
  { cat "$work/configure.txt" >&2; fail "the play preset needs more than play installs"; }
env -i HOME="$work" PATH="$work/bin" cmake --build "$work/play" -j 4 --target zarn3d >"$work/build.txt" 2>&1 ||
  { tail -30 "$work/build.txt" >&2; fail "the game does not build with what play installs"; }
[[ -x $work/play/zarn3d ]] || fail "the play build made no zarn3d"
echo "check_install_deps: ok"
