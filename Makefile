# Two commands for a newcomer: `make demo` and `make test`. Both set up what
# they need first (as root they install it; otherwise they say what to install).
BUILD     ?= build
ASAN      ?= build-asan
CLANG     ?= build-clang
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test test-asan check-results demo tools peers bench fuzz fuzz-build clean

all: build

# Debian packages, each with the file that shows it is there.
TOOL_PACKAGES = g++:/usr/bin/g++ cmake:/usr/bin/cmake libgtest-dev:/usr/include/gtest/gtest.h \
                libgmock-dev:/usr/include/gmock/gmock.h libdeflate-dev:/usr/include/libdeflate.h
# The interoperability tests run the real mailer and tosser.
PEER_PACKAGES = binkd:/usr/sbin/binkd crashmail:/usr/bin/crashmail
BENCH_PACKAGES = libbenchmark-dev:/usr/include/benchmark/benchmark.h
CLANG_PACKAGES = clang:/usr/bin/clang++
# The fuzz targets are built with clang and its libFuzzer runtime.
FUZZ_PACKAGES = clang:/usr/bin/clang++ libclang-rt-dev:/usr/share/doc/libclang-rt-dev/copyright
FUZZ          ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS  ?= 60

# $(call install,package:file ...) installs the packages whose file is missing.
define install
	@missing=""; for entry in $(1); do \
	  [ -e "$${entry#*:}" ] || missing="$$missing $${entry%%:*}"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) \
	      >/dev/null || exit 1; \
	  else \
	    echo "Missing:$$missing. Install with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

tools:
	$(call install,$(TOOL_PACKAGES))

peers:
	$(call install,$(PEER_PACKAGES))

# cmake's own make runs as a fresh one, so it does not chatter about directories.
CMAKE_BUILD = env -u MAKELEVEL -u MAKEFLAGS -u MFLAGS cmake --build

build: tools
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

test: peers build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: tools peers
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF >/dev/null
	@$(CMAKE_BUILD) $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# GCC does not report a [[nodiscard]] result of a virtual call left unused,
# and every Env method is one; clang does, so everything is built once more
# with it.
check-results: tools
	$(call install,$(CLANG_PACKAGES))
	@CXX=clang++ cmake -S . -B $(CLANG) -DCMAKE_BUILD_TYPE=Debug -DQV_BENCH=OFF >/dev/null
	@$(CMAKE_BUILD) $(CLANG) -j $(JOBS)

# Each target of tests/fuzz runs FUZZ_SECONDS on its seeds (tests/fuzz/seeds/
# NAME) and what it finds on the way (FUZZ/corpus/NAME, kept between runs).
# A crash, leak, hang or failed property stops it and fails make; the input
# is left in FUZZ/findings/.
fuzz-build:
	$(call install,$(FUZZ_PACKAGES))
	@CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
	  -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
	@$(CMAKE_BUILD) $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@sh tests/fuzz/run_all.sh $(FUZZ) $(FUZZ_SECONDS)

demo: build
	@sh examples/demo.sh $(BUILD)

bench:
	$(call install,$(BENCH_PACKAGES))
	@$(MAKE) --no-print-directory build
	@$(BUILD)/quarvelt_bench

clean:
	rm -rf $(BUILD) $(ASAN) $(CLANG) $(FUZZ) demo-run
