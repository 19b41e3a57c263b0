# The user's entry points. Each one installs what the build needs first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test bench soak fuzz deps build release debug asan clean

play: release
	./build/release/zarn3d $(ARGS)

test: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: release
	./build/release/bench/zarn3d_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

soak: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ZARN3D_SOAK_FRAMES=2000000 ./build/asan/tests/zarn3d_tests --gtest_filter='Monkey*'

fuzz:
	./scripts/install-deps --fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	./scripts/run-fuzzers build/fuzz

deps:
	./scripts/install-deps

release debug asan: deps
	cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)

build: release

clean:
	rm -rf build
