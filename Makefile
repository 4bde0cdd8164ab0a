# The two commands of the README: `make demo` and `make test`. Both set the
# machine up, configure, build and run. `make bench` runs the benchmarks.
#
# How i386 programs run here decides what can be tested (scripts/host-mode.sh):
# natively, or under the qemu-i386 user-mode emulator (registered with the
# kernel, or started explicitly). The sanitizer suite runs AddressSanitizer
# and UndefinedBehaviorSanitizer on every host where a probe shows that an
# AddressSanitizer program runs (scripts/sanitizer-probe.sh, which says why
# when it does not; then UndefinedBehaviorSanitizer alone). KRT_EMULATE=1
# forces the emulated path on a native host, in build folders of its own; a
# plain `make test` on a native host runs the plain suite that way too.
#
# Each build folder is configured from a preset of CMakePresets.json (which
# names the folder), with what depends on this host given on top.
# CMAKE_ARGS adds arguments of your own to a first configure.
JOBS ?= $(shell nproc)
comma := ,
KRT_EMULATE ?= 0
export KRT_EMULATE
CMAKE_ARGS ?=

ifeq ($(KRT_EMULATE),1)
PRESET := emulated
ASAN_PRESET := emulated-sanitizers
BUILD := build-emu
ASAN_BUILD := build-san-emu
else
PRESET := default
ASAN_PRESET := sanitizers
BUILD := build
ASAN_BUILD := build-san
endif
BENCH_BUILD := build-bench

# Configure arguments for this host, and the sanitizers that can run on it.
# The host is probed once per make run, on first use: that is in a recipe,
# after `deps` has installed the emulator the probe may need to find.
HOST_MODE = $(eval HOST_MODE := $$(shell bash scripts/host-mode.sh))$(HOST_MODE)
HOST_ARGS = $$(case $(HOST_MODE) in \
  native) ;; \
  binfmt) echo -DKRT_EMULATED=ON ;; \
  *) echo -DKRT_EMULATED=ON -DKRT_EMULATOR=$$(command -v qemu-i386) ;; esac)
SANITIZERS = $(eval SANITIZERS := $$(shell bash scripts/sanitizer-probe.sh $(HOST_MODE)))$(SANITIZERS)
# What starts an i386 program by hand: nothing, or the emulator.
RUN_I386 = $$(case $(HOST_MODE) in emulator) command -v qemu-i386 ;; esac)

.PHONY: all deps deps-library build build-asan demo test test-plain test-asan test-emulated bench bench-count clean

all: build

deps:
	@bash scripts/install-deps.sh

# What building and installing the libraries alone needs.
deps-library:
	@bash scripts/install-deps.sh --library

# A build folder that an earlier configure made without some optional part
# (its dependencies were missing; `make install` installs none of them) is
# configured again once `make deps` has run, so that the part comes in.
REFRESH = if grep -q '^KRT_AUTO_[A-Z_]*:INTERNAL=OFF' $(1)/CMakeCache.txt 2>/dev/null; then \
  cmake $(1) >$(1)/refresh.log || { cat $(1)/refresh.log; exit 1; }; \
  grep '^-- krt:' $(1)/refresh.log || true; fi

$(BUILD)/build.ninja: | deps
	cmake --preset $(PRESET) $(HOST_ARGS) $(CMAKE_ARGS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake --preset $(ASAN_PRESET) -DKRT_SANITIZE=$(SANITIZERS) $(HOST_ARGS) $(CMAKE_ARGS)

$(BENCH_BUILD)/build.ninja: | deps
	cmake --preset bench $(HOST_ARGS) $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	@echo "== i386 programs run here: $(HOST_MODE)"
	@$(call REFRESH,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	@$(call REFRESH,$(ASAN_BUILD))
	@grep -qx 'KRT_SANITIZE:STRING=$(SANITIZERS)' $(ASAN_BUILD)/CMakeCache.txt || \
	  cmake $(ASAN_BUILD) -DKRT_SANITIZE=$(SANITIZERS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The demo program, then the Motif demo of the macro library and the Windows
# samples under Wine, each on a virtual X server, with their screenshots
# saved in the build folder.
demo: build
	$(RUN_I386) ./$(BUILD)/samples/demo/demo
	KRT_RUN_I386=$(RUN_I386) bash scripts/x11demo.sh $(BUILD) $(BUILD)/x11demo.png
	bash scripts/windemo.sh $(BUILD)/mousetest.png $(BUILD)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	@echo "== The sanitizer suite: $(SANITIZERS)"
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# On a native host, the plain suite once more as an emulated host runs it.
test-emulated:
	@if [ "$(HOST_MODE)" = native ]; then \
	  echo "== The plain suite under forced emulation (KRT_EMULATE=1)"; \
	  $(MAKE) --no-print-directory test-plain KRT_EMULATE=1; fi

test: test-plain test-asan test-emulated

# Every benchmark program writes the summary's rows to build-bench/results/,
# and so do the instruction counters after them (unless BENCH_COUNT=0): the
# instructions per operation, ours and the peer's, of the rows they explain;
# scripts/bench-summary then prints the summary, with the floor and why of
# every row that misses its goal (bench/floors.tsv), and writes
# build-bench/summary.md and summary.svg. Under emulation the timings mean
# nothing and only the pipeline is shown to work, so the runs are short:
# each repetition of a case lasts BENCH_MIN_TIME seconds instead of 0.5, the
# binary trees are of depth BENCH_GC_DEPTH instead of 18. BENCH_ARGS are
# passed to the Google Benchmark programs (say --benchmark_filter=...).
# Then `bench_gc --curve` runs the space-time curve: both collector workloads
# of depth BENCH_CURVE_DEPTH, ours at every heap budget of
# BENCH_CURVE_BUDGETS (MiB), the peer at every free-space divisor of
# BENCH_CURVE_DIVISORS, each point the least of BENCH_CURVE_REPS children
# (BENCH_CURVE=0 leaves it out); the summary compares the curves and draws
# build-bench/curve.svg.
BENCH_RESULTS := $(BENCH_BUILD)/results
BENCH_MIN_TIME ?= $(if $(filter native,$(HOST_MODE)),,0.05)
BENCH_GC_DEPTH ?= $(if $(filter native,$(HOST_MODE)),,14)
BENCH_ARGS ?=
BENCH_COUNT ?= 1
BENCH_CURVE ?= 1
BENCH_CURVE_DEPTH ?= $(if $(filter native,$(HOST_MODE)),18,14)
BENCH_CURVE_REPS ?= $(if $(filter native,$(HOST_MODE)),3,2)
BENCH_CURVE_BUDGETS ?= 4,8,16,32,48,64,128
BENCH_CURVE_DIVISORS ?= 1,2,3,4,6,10
COUNTERS := alloc gc exception coroutine strings
FLOORS := bench/floors.tsv
# COUNT_INTO DIR: every counter, its rows going to DIR and its printed table
# to DIR/instructions-<counter>.txt (shown when it fails); a counter that
# fails is added to the shell variable failed.
COUNT_INTO = for c in $(COUNTERS); do \
    echo "== scripts/$$c-instructions.sh (its table: $(1)/instructions-$$c.txt)"; \
    KRT_BENCH_RESULTS=$(1) scripts/$$c-instructions.sh $$(case $$c in strings) echo -j $(JOBS) ;; esac) \
      >$(1)/instructions-$$c.txt 2>&1 || { cat $(1)/instructions-$$c.txt; failed="$$failed --failed $$c-instructions.sh"; }; \
  done;
bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@if [ "$(HOST_MODE)" != native ]; then \
	  echo "== i386 code is emulated on this host: the timings below do not represent" \
	       "the hardware, and the runs are shortened (BENCH_MIN_TIME=$(BENCH_MIN_TIME)," \
	       "BENCH_GC_DEPTH=$(BENCH_GC_DEPTH), BENCH_CURVE_DEPTH=$(BENCH_CURVE_DEPTH)," \
	       "BENCH_CURVE_REPS=$(BENCH_CURVE_REPS))"; fi
	@rm -rf $(BENCH_RESULTS) && mkdir -p $(BENCH_RESULTS)
	@failed=""; for b in $(BENCH_BUILD)/bench/bench_*; do \
	  echo "== $$b"; \
	  case $$b in */bench_gc) args="$(BENCH_GC_DEPTH)" ;; *) args="$(BENCH_ARGS)" ;; esac; \
	  KRT_BENCH_RESULTS=$(BENCH_RESULTS) $(if $(BENCH_MIN_TIME),BENCHMARK_MIN_TIME=$(BENCH_MIN_TIME)) \
	    $(RUN_I386) $$b $$args || failed="$$failed --failed $$(basename $$b)"; \
	done; \
	$(if $(filter 0,$(BENCH_CURVE)),,echo "== $(BENCH_BUILD)/bench/bench_gc --curve"; \
	  KRT_BENCH_RESULTS=$(BENCH_RESULTS) $(RUN_I386) $(BENCH_BUILD)/bench/bench_gc --curve $(BENCH_CURVE_DEPTH) \
	    $(BENCH_CURVE_REPS) $(BENCH_CURVE_BUDGETS) $(BENCH_CURVE_DIVISORS) || failed="$$failed --failed bench_gc-curve";) \
	$(if $(filter 0,$(BENCH_COUNT)),,$(call COUNT_INTO,$(BENCH_RESULTS))) \
	echo "== Summary (also $(BENCH_BUILD)/summary.md, summary.svg and curve.svg)"; \
	python3 scripts/bench-summary --host-mode $(HOST_MODE) --floors $(FLOORS) $$failed \
	  $(if $(BENCH_MIN_TIME),--note "shortened runs: every repetition of a case $(BENCH_MIN_TIME) s$(if $(BENCH_GC_DEPTH),$(comma) binary trees of depth $(BENCH_GC_DEPTH))$(if $(filter 0,$(BENCH_CURVE)),,$(comma) the space-time curve of depth $(BENCH_CURVE_DEPTH)$(comma) $(BENCH_CURVE_REPS) repetitions)") \
	  $(BENCH_RESULTS) $(BENCH_BUILD) && [ -z "$$failed" ]

# The instruction counters alone, and the table of their counts beside every
# row's floor and why (also build-bench/counts/summary.md): what an emulated
# host can compare, as the counts are exact wherever they are made.
BENCH_COUNTS := $(BENCH_BUILD)/counts
bench-count: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@rm -rf $(BENCH_COUNTS) && mkdir -p $(BENCH_COUNTS)
	@failed=""; $(call COUNT_INTO,$(BENCH_COUNTS)) \
	echo "== Instruction counts (also $(BENCH_COUNTS)/summary.md)"; \
	python3 scripts/bench-summary --counts-only --host-mode $(HOST_MODE) --floors $(FLOORS) $$failed \
	  $(BENCH_COUNTS) $(BENCH_COUNTS) && [ -z "$$failed" ]

clean:
	rm -rf build build-san build-emu build-san-emu $(BENCH_BUILD)

# `make install PREFIX=DIR` installs headers, archives, pkg-config file and
# CMake package under DIR, building the libraries and nothing else (an
# existing build folder is used as it is; a new one is configured with
# whatever optional parts this machine has, and needs only the compiler,
# CMake and Ninja). `make uninstall` removes what the installs from the build
# folder put in place, and the folders they made. `make package` builds the
# Debian package (build/krt-dev_<version>_i386.deb).
PREFIX ?= /usr/local
.PHONY: install uninstall package libraries
libraries: deps-library
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  echo "cmake --preset $(PRESET) $(HOST_ARGS) $(CMAKE_ARGS)"; \
	  cmake --preset $(PRESET) $(HOST_ARGS) $(CMAKE_ARGS); fi
	cmake --build $(BUILD) --target krt_libraries -j $(JOBS)
install: libraries
	cmake --install $(BUILD) --prefix $(PREFIX)
uninstall:
	cmake -DBUILD_DIR=$(BUILD) -P cmake/KrtUninstall.cmake
package: libraries
	cd $(BUILD) && cpack -G DEB
