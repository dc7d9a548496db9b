# The two set-up commands: `make run` and `make test` (see README.md).
# `make run` installs only what building and running need and configures
# build/ without tests; `make test` adds the test packages and the tests.
JOBS ?= $(shell nproc)

.PHONY: run test test-plain test-sanitize test-release test-clang bench build install clean

run:
	@scripts/bootstrap.sh build
	@cmake --build build --target tavomire -j $(JOBS)
	@./build/tavomire

build:
	@scripts/bootstrap.sh build
	@cmake --build build -j $(JOBS)

# Builds everything (`make run` builds the label program alone), then
# installs the four programs, the search helper and the manual pages.
PREFIX ?= $(HOME)/.local
install: build
	@cmake --install build --prefix "$(PREFIX)"

# Every test, in a plain build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, both with GCC and -Werror; then the whole tree
# compiled as a Release build (GCC warns of other things when it inlines
# more) and with clang-14, the libFuzzer programs included. Says how long
# each stage took. The checks of the tree itself (ctest label `tree`: the
# dialect, style, comment paths, layers, a fresh clone's set-up) run once, in
# the plain stage; `cd build && ctest -LE tree` is the quick loop.
test:
	@scripts/timed_stages.sh "$(MAKE)" test-plain test-sanitize test-release test-clang

test-plain:
	@scripts/bootstrap.sh --with-tests build -DTAVOMIRE_WERROR=ON -DTAVOMIRE_TEST_JOBS=$(JOBS)
	@cmake --build build -j $(JOBS)
	@cd build && ctest -j $(JOBS) --output-on-failure

test-sanitize:
	@scripts/bootstrap.sh --with-tests build-sanitize -DTAVOMIRE_SANITIZE=ON -DTAVOMIRE_BENCHMARKS=OFF -DTAVOMIRE_WERROR=ON \
	  -DTAVOMIRE_TEST_JOBS=$(JOBS)
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest -j $(JOBS) -LE tree --output-on-failure

# Compiling is the test of these two: a break or a warning that only a
# Release build or only clang sees fails them. Clang's warnings come from its
# front end, so its build is made unoptimised and without debug information.
test-release:
	@scripts/bootstrap.sh --with-tests build-release -DCMAKE_BUILD_TYPE=Release -DTAVOMIRE_WERROR=ON
	@cmake --build build-release -j $(JOBS)

test-clang:
	@CC=clang-14 CXX=clang++-14 scripts/bootstrap.sh --with-tests build-clang \
	  -DTAVOMIRE_FUZZ=ON -DTAVOMIRE_BENCHMARKS=OFF -DTAVOMIRE_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0
	@cmake --build build-clang -j $(JOBS)

bench:
	@scripts/bootstrap.sh --with-tests build
	@cmake --build build -j $(JOBS)
	@scripts/run_benchmarks.sh build

clean:
	rm -rf build build-sanitize build-release build-clang build-fuzz

# Builds the libFuzzer programs with clang (build-fuzz) and runs every fuzz
# target for FUZZ_SECONDS, all at once; fails when one of them finds a fault.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run_fuzzers.sh build-fuzz
