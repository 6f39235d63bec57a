# Two commands for a newcomer: `make demo` and `make test`. Both set up what
# they need first (as root they install it; otherwise they say what to install).
BUILD     ?= build
ASAN      ?= build-asan
CLANG     ?= build-clang
# `make install` builds here on its own: stripped programs, no tests.
BUILD_INSTALL ?= build-install
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test test-asan check-results demo tools install-tools peers browser bench \
        fuzz fuzz-build clean install install-files uninstall tparser

# Where `make install` puts things, as GNU and Debian packaging expect:
# PREFIX is where the programs will live, DESTDIR a staging root in front of it.
PREFIX    ?= /usr/local
DESTDIR   ?=
BINDIR    ?= $(PREFIX)/bin
MANDIR    ?= $(PREFIX)/share/man
DOCDIR    ?= $(PREFIX)/share/doc/quarvelt
# The system configuration directory, where a run without -C looks last for
# QUARVELT.CFG: /etc/quarvelt for PREFIX=/usr, PREFIX/etc/quarvelt otherwise.
SYSCONFDIR ?= $(if $(filter /usr,$(PREFIX)),/etc/quarvelt,$(PREFIX)/etc/quarvelt)
PROGRAMS   = quarvelt unzorp zorpdir
MAN1       = man/quarvelt.1 man/unzorp.1 man/zorpdir.1
MAN5       = man/quarvelt.cfg.5
EXAMPLES   = examples/demo.sh examples/binkd.conf.fragment examples/crontab \
             examples/mailer-user.txt examples/QUARVELT.CFG
INSTALL   ?= install

all: build

# Debian packages, each with the file that shows it is there. Building the
# programs needs the first ones; the tests also GoogleTest and man (a test
# renders every manual and wants no warning).
INSTALL_PACKAGES = g++:/usr/bin/g++ cmake:/usr/bin/cmake libdeflate-dev:/usr/include/libdeflate.h \
                   libarchive-dev:/usr/include/archive.h
TOOL_PACKAGES = $(INSTALL_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h \
                libgmock-dev:/usr/include/gmock/gmock.h man-db:/usr/bin/man
# The interoperability tests run the real mailer and tosser.
PEER_PACKAGES = binkd:/usr/sbin/binkd crashmail:/usr/bin/crashmail
# The file list's page is checked by an HTML validator and opened in a real
# browser. Without root a missing one only skips those tests, so they are
# named but not demanded.
PAGE_PACKAGES = chromium:/usr/bin/chromium tidy:/usr/bin/tidy
BENCH_PACKAGES = libbenchmark-dev:/usr/include/benchmark/benchmark.h
CLANG_PACKAGES = clang:/usr/bin/clang++
# The fuzz targets are built with clang and its libFuzzer runtime.
FUZZ_PACKAGES = clang:/usr/bin/clang++ libclang-rt-dev:/usr/share/doc/libclang-rt-dev/copyright
FUZZ          ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS  ?= 60

# $(call install,package:file ...) installs the packages whose file is missing.
# Without root it says what to install and stops make; $(call offer,...)
# says it and goes on, for packages whose tests skip without them.
define install_missing
	@missing=""; for entry in $(1); do \
	  [ -e "$${entry#*:}" ] || missing="$$missing $${entry%%:*}"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) \
	      >/dev/null || exit 1; \
	  else \
	    echo "Missing:$$missing$(2). Install with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    $(3) \
	  fi; \
	fi
endef
install = $(call install_missing,$(1),,exit 1;)
offer = $(call install_missing,$(1), (its tests are skipped),:;)

tools:
	$(call install,$(TOOL_PACKAGES))

install-tools:
	$(call install,$(INSTALL_PACKAGES))

peers:
	$(call install,$(PEER_PACKAGES))

browser:
	$(call offer,$(PAGE_PACKAGES))

# The Husky configuration library, vendored in tests/peers/husky, built with
# its own CMake (its C is no match for our warnings) for its tparser, which
# the import tests run on their fixtures to compare with what they read.
# Nothing of it goes into the programs or `make install`. It is built once
# per build folder and again when the vendored files change.
HUSKY      = $(BUILD)/peers/husky
HUSKY_SRC  = tests/peers/husky
TPARSER    = $(abspath $(HUSKY))/bin/tparser
# The tparser the tests run; QV_TPARSER=/path/to/tparser names another one.
QV_TPARSER ?= $(TPARSER)

tparser: $(TPARSER)

$(TPARSER): $(shell find $(HUSKY_SRC) -type f)
	@sh $(HUSKY_SRC)/build.sh $(HUSKY) $(JOBS)

# cmake's own make runs as a fresh one, so it does not chatter about directories.
CMAKE_BUILD = env -u MAKELEVEL -u MAKEFLAGS -u MFLAGS cmake --build

build: tools
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

test: peers browser build $(QV_TPARSER)
	@cd $(BUILD) && QV_TPARSER=$(QV_TPARSER) ctest --output-on-failure -j $(JOBS)

test-asan: tools peers browser $(QV_TPARSER)
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF >/dev/null
	@$(CMAKE_BUILD) $(ASAN) -j $(JOBS)
	@cd $(ASAN) && QV_TPARSER=$(QV_TPARSER) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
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

# A build of its own, without GoogleTest, the tests and the benchmarks.
install: install-tools
	@cmake -S . -B $(BUILD_INSTALL) -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DQV_SYSCONFDIR=$(SYSCONFDIR) >/dev/null
	@$(CMAKE_BUILD) $(BUILD_INSTALL) -j $(JOBS)
	@$(MAKE) --no-print-directory install-files BUILD=$(BUILD_INSTALL)

# The files alone, from a build that is there already. The programs are
# stripped; the example configuration goes to SYSCONFDIR only when that has
# none (it is yours once there), readable by its owner alone.
install-files:
	$(INSTALL) -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(MANDIR)/man1 $(DESTDIR)$(MANDIR)/man5 \
	  $(DESTDIR)$(DOCDIR)/examples/node $(DESTDIR)$(SYSCONFDIR)
	$(INSTALL) -s -m 755 $(addprefix $(BUILD)/,$(PROGRAMS)) $(DESTDIR)$(BINDIR)/
	$(INSTALL) -m 644 $(MAN1) $(DESTDIR)$(MANDIR)/man1/
	$(INSTALL) -m 644 $(MAN5) $(DESTDIR)$(MANDIR)/man5/
	$(INSTALL) -m 644 README.md $(DESTDIR)$(DOCDIR)/
	$(INSTALL) -m 644 $(EXAMPLES) $(DESTDIR)$(DOCDIR)/examples/
	$(INSTALL) -m 644 examples/node/QUARVELT.CFG.in $(DESTDIR)$(DOCDIR)/examples/node/
	@if [ -e $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG ]; then \
	  echo "Kept $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG (the example is $(DOCDIR)/examples/QUARVELT.CFG)"; \
	else \
	  echo "$(INSTALL) -m 600 examples/QUARVELT.CFG $(DESTDIR)$(SYSCONFDIR)/"; \
	  $(INSTALL) -m 600 examples/QUARVELT.CFG $(DESTDIR)$(SYSCONFDIR)/; \
	fi

# A configuration that is no longer the example is the sysop's: it stays.
uninstall:
	rm -f $(addprefix $(DESTDIR)$(BINDIR)/,$(PROGRAMS))
	rm -f $(addprefix $(DESTDIR)$(MANDIR)/man1/,$(notdir $(MAN1)))
	rm -f $(addprefix $(DESTDIR)$(MANDIR)/man5/,$(notdir $(MAN5)))
	rm -f $(DESTDIR)$(DOCDIR)/README.md $(addprefix $(DESTDIR)$(DOCDIR)/,$(EXAMPLES))
	rm -f $(DESTDIR)$(DOCDIR)/examples/node/QUARVELT.CFG.in
	-rmdir $(DESTDIR)$(DOCDIR)/examples/node $(DESTDIR)$(DOCDIR)/examples $(DESTDIR)$(DOCDIR) 2>/dev/null
	@if cmp -s examples/QUARVELT.CFG $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG; then \
	  rm -f $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG; \
	  rmdir $(DESTDIR)$(SYSCONFDIR) 2>/dev/null || true; \
	elif [ -e $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG ]; then \
	  echo "Kept $(DESTDIR)$(SYSCONFDIR)/QUARVELT.CFG: it is no longer the example"; \
	fi

clean:
	rm -rf $(BUILD) $(ASAN) $(CLANG) $(FUZZ) $(BUILD_INSTALL) demo-run
