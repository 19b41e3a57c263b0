# The user's entry points. Each one first installs the Debian packages its purpose needs
# (scripts/install-deps --list PURPOSE shows them).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
PORT ?= 8000
HTTPS_PORT ?= 8443
# Where make serve and make serve-https listen: this machine only, unless the command line
# says otherwise (make serve HOST=0.0.0.0). A HOST in the environment is not taken: shells
# set it to the machine's name.
ifneq ($(origin HOST),command line)
HOST := 127.0.0.1
endif
# Debian's emscripten finds its JavaScript tools (acorn) here.
export NODE_PATH := /usr/share/nodejs

.PHONY: play test package bench figures soak fuzz fuzz-build deps build release debug asan web serve leaderboard serve-https serve-emulated web-test web-measure web-xr-measure web-shots game-pictures clean

# Configures a preset; a build folder made by another CMake generator is started afresh.
define configure
	@if [ -f build/$(1)/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' build/$(1)/CMakeCache.txt; then \
	  echo "build/$(1) was made by another generator: starting it afresh"; rm -rf build/$(1); fi
	cmake --preset $(1)
endef

# The game alone, built in build/play/ without tests or benchmarks (nor what they need), then
# started with ARGS (make play ARGS="--view anaglyph").
play:
	./scripts/install-deps play
	$(call configure,play)
	cmake --build --preset play -j $(JOBS) --target zarn3d
	./build/play/zarn3d $(ARGS)

test:
	./scripts/install-deps test
	$(call configure,release)
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	$(call configure,asan)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	$(MAKE) fuzz-build
	$(MAKE) web-test

# The browser build: build/web/ holds the page, its script and its wasm.
web:
	./scripts/install-deps web
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

# The leaderboard server (build/release/zarn3d-leaderboard) with the browser build at /, on
# 127.0.0.1:8080 (HOST=, PORT=), its database in the data folder.
LEADERBOARD_PORT := $(if $(filter command line environment,$(origin PORT)),$(PORT),8080)
leaderboard: web
	./scripts/install-deps leaderboard
	$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target zarn3d-leaderboard
	./build/release/zarn3d-leaderboard --host $(HOST) --port $(LEADERBOARD_PORT) --site build/web $(ARGS)

# The site with compression and caching headers; HOST=0.0.0.0 lets a phone on the network in.
serve: web
	node scripts/serve.js --root build/web --host $(HOST) --port $(PORT)

# The same site over HTTPS, for a headset (its browser offers VR only to a secure page), with
# a certificate made on the spot in build/https/ (kept while it covers this machine's
# addresses): make serve-https HOST=0.0.0.0 lets the headset on the network in.
serve-https: web
	./scripts/make-cert build/https
	@echo "zarn3d: the browser warns of the certificate once"
	node scripts/serve.js --root build/web --cert build/https/cert.pem --key build/https/key.pem \
	  --host $(HOST) --port $(HTTPS_PORT)

# The browser build beside the desktop one: frame rates, load time, size (a measurement).
web-measure: release web
	cmake -DSOURCE=tests/web -DTARGET=build/web-cmake/tests/web/npm -P tests/web/install_driver.cmake
	node --no-experimental-fetch bench/web_measure.js

# The page with an emulated headset (npm iwer, from the browser tests' lock file) loaded before
# the game, on 127.0.0.1, for working on the headset view without one.
serve-emulated: web
	cmake -DSOURCE=tests/web -DTARGET=build/web-cmake/tests/web/npm -P tests/web/install_driver.cmake
	node --no-experimental-fetch scripts/emulated-page build/web build/web-cmake/tests/web/npm/node_modules build/web-emulated
	@echo "zarn3d: serving build/web-emulated/ at http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory build/web-emulated

# Frames per second in an emulated headset's session against the page's own rate (a measurement).
web-xr-measure: web
	cmake -DSOURCE=tests/web -DTARGET=build/web-cmake/tests/web/npm -P tests/web/install_driver.cmake
	node --no-experimental-fetch bench/xr_measure.js --page build/web --modules build/web-cmake/tests/web/npm/node_modules

# The phone layout in both orientations, as the README shows it (docs/phone-*.png).
web-shots: web
	cmake -DSOURCE=tests/web -DTARGET=build/web-cmake/tests/web/npm -P tests/web/install_driver.cmake
	cd build/web-cmake && node --no-experimental-fetch $(CURDIR)/tests/web/touch_test.js --page $(CURDIR)/build/web \
	  --modules tests/web/npm/node_modules --geometry tests/web/zarn3d_geometry.js --shots $(CURDIR)/docs

# The game's own pictures for the page's cover and manifest (web/pictures/), from the release
# build (scripts/game-pictures).
game-pictures: release
	./scripts/game-pictures build/release/zarn3d web/pictures

# The browser build's tests, where its tools are installed.
web-test:
	@if command -v emcmake >/dev/null 2>&1 && command -v node >/dev/null 2>&1; then \
	  cmake --preset web && cmake --build --preset web -j $(JOBS) && ctest --preset web -j $(JOBS); \
	else echo "web-test: emscripten or node not installed; browser build tests skipped"; fi

# The Debian package, in build/release/package/.
package:
	./scripts/install-deps package
	$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target zarn3d zarn3d_dist
	cd build/release && cpack
	@ls build/release/package/*.deb

bench:
	./scripts/install-deps measure
	$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target zarn3d_bench
	./build/release/bench/zarn3d_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

# Every figure of the README's figures table measured on this machine and written there, each
# beside its goal (bench/goals.json); the page's figures too when the browser build is there.
figures:
	./scripts/install-deps measure
	$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target zarn3d zarn3d_bench
	@if [ -d build/web ]; then cmake -DSOURCE=tests/web -DTARGET=build/web-cmake/tests/web/npm -P tests/web/install_driver.cmake; fi
	./scripts/figures

soak:
	./scripts/install-deps test
	$(call configure,asan)
	cmake --build --preset asan -j $(JOBS) --target zarn3d_monkey_tests
	ZARN3D_SOAK_FRAMES=2000000 ./build/asan/tests/zarn3d_monkey_tests --gtest_filter='Monkey*'

# The fuzz targets built (make test builds them too); make fuzz then runs each for a while.
fuzz-build:
	./scripts/install-deps fuzz
	$(call configure,fuzz)
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	./scripts/run-fuzzers build/fuzz

# Everything the tests need (PURPOSE=play, package, web, test, fuzz or measure for less or other).
PURPOSE ?= test
deps:
	./scripts/install-deps $(PURPOSE)

release debug asan: deps
	$(call configure,$@)
	cmake --build --preset $@ -j $(JOBS)

build: release

clean:
	rm -rf build
