# Two commands for a newcomer: `make demo` and `make test`.
BUILD     ?= build
ASAN      ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PEERS      = binkd crashmail

.PHONY: all build test test-asan demo peers bench clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The interoperability tests run the real mailer and tosser.
peers:
	@missing=""; for p in $(PEERS); do command -v $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing the peers the tests use:$$missing"; \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(PEERS)) >/dev/null || exit 1; \
	  else \
	    echo "The tests need binkd and crashmail. Install them with:"; \
	    echo "  sudo apt-get install -y $(PEERS)"; \
	    exit 1; \
	  fi; \
	fi

test: peers build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: peers
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

demo: build
	@sh examples/demo.sh $(BUILD)

bench: build
	@$(BUILD)/quarvelt_bench

clean:
	rm -rf $(BUILD) $(ASAN) demo-run
