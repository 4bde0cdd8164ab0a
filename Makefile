# The two commands of the README: `make demo` and `make test`. Both set the
# machine up, configure, build and run. `make bench` runs the benchmarks.
TOOLCHAIN := cmake/i686-linux-gnu.cmake
BUILD := build
ASAN_BUILD := build-asan
BENCH_BUILD := build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps build build-asan demo test test-plain test-asan bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRT_BENCHMARKS=OFF

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Debug -DKRT_SANITIZE=ON -DKRT_BENCHMARKS=OFF

$(BENCH_BUILD)/build.ninja: | deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DKRT_BENCHMARKS=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

demo: build
	./$(BUILD)/samples/demo/demo

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)

# `make install PREFIX=DIR` installs headers, archives, pkg-config file and
# CMake package under DIR; `make package` builds the Debian package
# (build/krt-dev_<version>_i386.deb).
PREFIX ?= /usr/local
.PHONY: install package
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
package: build
	cd $(BUILD) && cpack -G DEB
