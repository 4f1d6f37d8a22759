# Thin wrapper over CMake: `make demo` runs VELDRO, then veldro-check, on the
# bundled sample setup, `make test` builds and runs every test.
PRESET ?= default
# Compiler warnings are errors, as in CI. A build folder that make demo sets
# up keeps them warnings, so that a newer compiler's new warning does not
# stop a first try; WERROR=ON or WERROR=OFF decides for every target.
WERROR ?= ON
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/$(PRESET)
DEMO := build/demo

.PHONY: all build test test-windows demo trial bench dist-build install package tidy format format-check fuzz clean

all: build

# No "Entering directory" lines from the makes that CMake's build runs.
MAKEFLAGS += --no-print-directory

# What the targets need comes from Debian's packages, installed when missing.
ENSURE := sh tools/ensure-packages.sh
CONFIGURE = cmake --preset $(PRESET) --log-level=WARNING -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR)

# Everything, the test suites included. Configured each time, so that WERROR
# counts, and a build folder that make demo set up gets its tests.
build:
	$(ENSURE) base tests $(if $(filter windows,$(PRESET)),windows)
	$(CONFIGURE) -DVELDRO_BUILD_TESTS=ON
	cmake --build --preset $(PRESET) -j $(JOBS)

# After ctest, each test it skipped, by name, with the test's reason (an
# htick, a Maximus, root...); the status is ctest's.
RESULTS = $(CURDIR)/$(1)/Testing/results.xml
SKIPPED = sh tools/skipped-tests.sh $(call RESULTS,$(1))
test: build
	rm -f $(call RESULTS,$(BUILD))
	ctest --preset $(PRESET) -j $(JOBS) --output-junit $(call RESULTS,$(BUILD)); status=$$?; $(call SKIPPED,$(BUILD)); exit $$status

# VELDRO.exe and every test cross-compiled with mingw-w64 and run under
# wine, in a wine prefix of its own inside the build folder.
#
# Every wine process runs without address space randomization (setarch -R,
# inherited by each process a test starts). Debian's wine64 has no preloader:
# its loader sits at 0x7d000000 and the kernel puts the brk heap anywhere in
# the GiB above it, so about one start in 4,000 finds 0x7ffe0000 taken and
# dies before main ("failed to map the shared user data"), and CreateProcess
# fails with ERROR_INTERNAL_ERROR.
#
# wineboot starts the prefix's services before the tests, with stderr to
# /dev/null: wine hands its Unix stderr to every process it starts, so a
# service a test started would hold that test's ctest pipe open for good.
WINE_ENV := WINEPREFIX=$(CURDIR)/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE_RUN := $(WINE_ENV) setarch -R
test-windows:
	$(ENSURE) windows
	cmake --preset windows -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build --preset windows -j $(JOBS)
	mkdir -p build/windows/wineprefix
	$(WINE_RUN) wineserver -p
	$(WINE_RUN) wine wineboot -i >/dev/null 2>&1
	rm -f $(call RESULTS,build/windows)
	$(WINE_RUN) ctest --preset windows -j $(JOBS) --output-junit $(call RESULTS,build/windows); status=$$?; \
	  $(WINE_ENV) wineserver -k; $(call SKIPPED,build/windows); exit $$status

# VELDRO and mkareadat alone; a new build folder is set up without the test
# suites (VELDRO_BUILD_TESTS=OFF), so the demo needs no GoogleTest. The demo
# runs in a copy, so its log and any batch file stay out of the tree.
demo: WERROR := $(if $(filter file,$(origin WERROR)),OFF,$(WERROR))
demo:
	$(ENSURE) base
	test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DVELDRO_BUILD_TESTS=OFF
	cmake --build --preset $(PRESET) -j $(JOBS) --target VELDRO veldro-check mkareadat
	rm -rf $(DEMO) && mkdir -p $(DEMO) && cp -R examples/demo/. $(DEMO)/
	$(BUILD)/mkareadat $(DEMO)/areas.txt $(DEMO)/AREA.DAT
	cd $(DEMO) && ../$(PRESET)/VELDRO -l -iinbound -f./FBP; echo "[exit code $$?]"
	@echo "--- $(DEMO)/VELDRO.LOG ---"
	@cat $(DEMO)/VELDRO.LOG
	@echo "--- veldro-check on the same setup ---"
	cd $(DEMO) && ../$(PRESET)/veldro-check -l -iinbound -f./FBP; echo "[exit code $$?]"

# The bare-machine trial: the last commit cloned into a folder only its owner
# may enter (a 0700 home, mktemp -d), and the README's make demo and make
# test run there, as a new user would; as root, then again as a user made
# for it, who is not root; CI's last step.
trial:
	sh tools/trial.sh $(JOBS)

# Times VELDRO against the floor (list, open, read, close; or read AREA.DAT
# once) on generated workloads, one table for all, then the post-session
# kit's whole run against VELDRO's on the same files; BENCH_SIZES picks the
# sizes of the inbounds of small files, BENCH_RUNS the runs of each.
BENCH_SIZES ?= 1000 10000 100000
# The post-session kit's run is timed on KIT_BENCH_FILES spool copies.
KIT_BENCH_FILES ?= 20000
bench: build
	cmake --build --preset $(PRESET) -j $(JOBS) --target make_workload bench_floor run_bench kit_bench veldro-after-session
	mkdir -p build/bench
	$(BUILD)/bench/run_bench $(BUILD)/VELDRO $(BUILD)/bench/bench_floor $(BUILD)/bench/make_workload build/bench $(BENCH_SIZES)
	$(BUILD)/bench/kit_bench $(BUILD)/veldro-after-session $(BUILD)/VELDRO $(BUILD)/bench/make_workload build/bench $(KIT_BENCH_FILES)

# make install PREFIX=/usr DESTDIR=$HOME/stage: the static programs, the
# lower-case link, the man page, the documents and the examples. make package:
# the .tar.gz with the same, and the .deb with dynamically linked programs;
# make package PRESET=windows: the Windows .zip. Both build in a folder of
# their own, without the test suites, so they need only what the programs
# and the packages need: no GoogleTest, binkd or the tests' other programs.
# Compiler warnings stay warnings there unless WERROR is given, as for make
# demo: a new compiler's new warning does not stop an install.
PREFIX ?= /usr/local
DIST := $(BUILD)-dist
DIST_GROUPS = base $(if $(filter windows,$(PRESET)),windows)
dist-build: WERROR := $(if $(filter file,$(origin WERROR)),OFF,$(WERROR))
dist-build:
	$(ENSURE) $(strip $(DIST_GROUPS))
	$(CONFIGURE) -B $(DIST) -DVELDRO_BUILD_TESTS=OFF
	cmake --build $(DIST) -j $(JOBS)

install: dist-build
	cmake --install $(DIST) --prefix $(PREFIX)

# dpkg-shlibdeps and file for the .deb's Depends, objcopy and strip for its programs.
package: DIST_GROUPS += $(if $(filter windows,$(PRESET)),,package)
package: dist-build
	cd $(DIST) && cpack

# clang-tidy over the programs (all under src/) and the tests (.clang-tidy): the
# files of the POSIX build with its compile database, then the Windows
# halves and tests with the windows preset's, seen as mingw-w64 builds them:
# its target, and the C++ headers of its thread model, which clang does not
# find by itself in Debian's versioned folder (12-posix).
TIDY := clang-tidy --quiet --warnings-as-errors='*'
WINDOWS_ONLY := -e '_win32' -e 'WindowsTest'
tidy: build
	$(ENSURE) tidy windows
	git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' | grep -v $(WINDOWS_ONLY) | \
	  xargs -P $(JOBS) -n 1 $(TIDY) -p $(BUILD)
	cmake --preset windows --log-level=WARNING -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR)
	cxx=$$(sed -n '1,/"command"/s/.*"command": "\([^ ]*\) .*/\1/p' build/windows/compile_commands.json); \
	headers=$$($$cxx -E -x c++ -v /dev/null 2>&1 | sed -n '/^#include <\.\.\.>/,/^End/s|^ \(/.*/c++.*\)|--extra-arg=-isystem\1|p'); \
	git ls-files 'src/*.cpp' 'tests/*.cpp' | grep $(WINDOWS_ONLY) | \
	  xargs -P $(JOBS) -n 1 $(TIDY) -p build/windows --extra-arg=--target=$$($$cxx -dumpmachine) $$headers

# The C++ files git tracks, as the committed .clang-format lays them out:
# make format rewrites those that differ, make format-check names them and fails.
FORMATTED := git ls-files -z '*.cpp' '*.h'
format:
	$(ENSURE) format
	$(FORMATTED) | xargs -0 -P $(JOBS) -n 8 clang-format -i
format-check:
	$(ENSURE) format
	@differ=$$($(FORMATTED) | xargs -0 -P $(JOBS) -n 1 sh -c 'clang-format "$$0" | cmp -s - "$$0" || echo "$$0"' | sort); \
	if [ -n "$$differ" ]; then echo "not laid out as .clang-format says (make format):"; echo "$$differ"; exit 1; fi; \
	echo "clang-format: every file laid out as .clang-format says"

# The libFuzzer targets (clang), each run for FUZZ_SECONDS on a copy of its seeds.
FUZZ_SECONDS ?= 60
fuzz:
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS)
	for t in ticcfg areadat ticfile fidoconfig; do \
	  mkdir -p build/fuzz/work-$$t build/fuzz/crash-$$t && cp tests/fuzz/corpus/$$t/* build/fuzz/work-$$t/ && \
	  build/fuzz/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	    -artifact_prefix=build/fuzz/crash-$$t/ build/fuzz/work-$$t || exit 1; \
	done

clean:
	rm -rf build
