# Two commands for a newcomer: `make demo` and `make test`. Both set up what
# they need first (as root they install it; otherwise they say what to install).
BUILD     ?= build
ASAN      ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test test-asan demo tools peers bench clean

all: build

# Debian packages, each with the file that shows it is there.
TOOL_PACKAGES = g++:/usr/bin/g++ cmake:/usr/bin/cmake libgtest-dev:/usr/include/gtest/gtest.h \
                libgmock-dev:/usr/include/gmock/gmock.h libdeflate-dev:/usr/include/libdeflate.h
# The interoperability tests run the real mailer and tosser.
PEER_PACKAGES = binkd:/usr/sbin/binkd crashmail:/usr/bin/crashmail
BENCH_PACKAGES = libbenchmark-dev:/usr/include/benchmark/benchmark.h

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

demo: build
	@sh examples/demo.sh $(BUILD)

bench:
	$(call install,$(BENCH_PACKAGES))
	@$(MAKE) --no-print-directory build
	@$(BUILD)/quarvelt_bench

clean:
	rm -rf $(BUILD) $(ASAN) demo-run
