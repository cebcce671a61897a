# The two commands of the README: `make demo` plays the bundled demo pool as a local call,
# `make test` builds everything and runs every test, the sanitizer build included.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
DEMO_DIR ?= $(BUILD)/demo-pool
PREFIX ?= /usr/local
FUZZ_BUILD ?= fuzz-build
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 6
FUZZ_TARGETS = $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

.PHONY: all build asan demo test long-test bench bench-lines bench-all fuzz fuzz-build fuzz-all \
  format install \
  screenshots clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQPOOL_SANITIZE=ON -DQPOOL_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The demo runs in a scratch copy, so the bundled files stay clean.
demo: build
	rm -rf $(DEMO_DIR)
	cp -r examples/demo-pool $(DEMO_DIR)
	cd $(DEMO_DIR) && ../qpool

test: build asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE long
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE long

# The tests that take minutes (label "long": idle calls to their end, 1,000 doors killed during saves,
# every cut of a call, 16 nodes on one pool; about 10 minutes in all, side by side). In the
# sanitizer build: `cd build-asan && QPOOL_LONG_TESTS=1 ctest -L long`.
long-test: build
	cd $(BUILD) && QPOOL_LONG_TESTS=1 ctest --output-on-failure -j $(JOBS) -L long

bench: build
	$(BUILD)/bench/qpool_bench

# The real door on socket lines, measured from outside; the idle runs take a minute each.
bench-lines: build
	$(BUILD)/bench/qpool_echo_bench --keys 600
	$(BUILD)/bench/qpool_idle_bench --doors 1 --seconds 60
	$(BUILD)/bench/qpool_idle_bench --doors 64 --seconds 60

# Every figure of the benchmark table, each beside its floor measured in the same run, printed as
# one table and kept with the machine in bench/RESULTS.md; about 6 minutes (BENCH_QUICK=1: about
# 2, shorter idle windows and fewer keys, not a record to keep).
bench-all: build
	python3 bench/run_all.py $(BUILD)

# Builds the whole tree with clang, the fuzz targets as libFuzzer binaries, and runs nothing: CI
# builds this, so the tests keep compiling under clang and the fuzzer's runtime stays installed.
# The libraries are instrumented too, so the fuzzer sees coverage and faults in the parsers.
fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQPOOL_LIBFUZZER=ON -DQPOOL_BENCH=OFF -DQPOOL_WERROR=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target runs for FUZZ_SECONDS on a scratch copy of its corpus, so what it finds stays out
# of the bundled corpus; a crash stops the run and leaves its input in $(FUZZ_BUILD)/corpus.
fuzz: fuzz-build
	@for name in $(FUZZ_TARGETS); do \
	  rm -rf $(FUZZ_BUILD)/corpus/$$name && mkdir -p $(FUZZ_BUILD)/corpus && \
	  cp -r fuzz/corpus/$$name $(FUZZ_BUILD)/corpus/$$name && \
	  echo "== $$name ($(FUZZ_SECONDS) s)" && \
	  (cd $(FUZZ_BUILD)/corpus && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ../fuzz/$$name -max_total_time=$(FUZZ_SECONDS) $$name) || exit 1; \
	done

# Every target at once, FUZZ_JOBS side by side, FUZZ_SECONDS each (the hour's run outside CI is
# `make fuzz-all FUZZ_SECONDS=3600 FUZZ_JOBS=8`); prints each target's exec/s and coverage at the
# end. Logs go to $(FUZZ_BUILD)/fuzz-logs, what a target finds to $(FUZZ_BUILD)/fuzz-finds/NAME.
fuzz-all: fuzz-build
	fuzz/run_all $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The door to $(PREFIX)/bin, qpool(1) to $(PREFIX)/share/man/man1 and the demo pool to
# $(PREFIX)/share/qpool/demo-pool; DESTDIR=/some/root stages it all under that folder instead.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Renders the door's main screens, played on the demo pool, into docs/screens (needs ansilove).
screenshots: build
	tools/screenshots --door $(BUILD)/qpool --out docs/screens

format:
	clang-format -i $$(find src tests bench fuzz -name '*.cpp' -o -name '*.hpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
