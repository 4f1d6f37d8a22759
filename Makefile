# Thin wrapper over CMake: `make demo` runs VELDRO on the bundled sample
# setup, `make test` builds and runs every test.
PRESET ?= default
WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/$(PRESET)
# The one version, as CMake's project() sets it ("." stands for the
# parenthesis, which make would count as its own).
VERSION := $(shell sed -n 's/^project.VELDRO VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
DEMO := build/demo

.PHONY: all build test test-windows demo bench install package tidy fuzz clean

all: build

# What the targets need comes from Debian's packages, installed when missing.
ENSURE := sh tools/ensure-packages.sh

# Configured on every build, so WERROR always takes effect: a build folder
# made without -Werror is not reused as if it had it.
build:
	$(ENSURE) base docs
	cmake --preset $(PRESET) -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# VELDRO.exe and every test cross-compiled with mingw-w64 and run under
# wine, in a wine prefix of its own inside the build folder.
WINE_ENV := WINEPREFIX=$(CURDIR)/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
test-windows:
	$(ENSURE) windows
	cmake --preset windows -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build --preset windows -j $(JOBS)
	mkdir -p build/windows/wineprefix
	$(WINE_ENV) wineserver -p
	$(WINE_ENV) wine wineboot -i >/dev/null 2>&1 || true
	$(WINE_ENV) ctest --preset windows -j 4; status=$$?; $(WINE_ENV) wineserver -k; exit $$status
	cd build/windows && cpack -G ZIP >/dev/null && cmake -E tar tf veldro-$(VERSION)-windows-x86_64.zip > zip.list
	for f in VELDRO.exe README.md LICENSE; do grep -qx "veldro-$(VERSION)-windows-x86_64/$$f" build/windows/zip.list || \
	  { echo "not in the Windows .zip: $$f"; exit 1; }; done
	@echo "Windows .zip: VELDRO.exe, README.md, LICENSE"

# The demo runs in a copy, so its log and any batch file stay out of the tree.
demo: build
	rm -rf $(DEMO) && mkdir -p $(DEMO) && cp -R examples/demo/. $(DEMO)/
	$(BUILD)/mkareadat $(DEMO)/areas.txt $(DEMO)/AREA.DAT
	cd $(DEMO) && ../$(PRESET)/VELDRO -l -iinbound -f./FBP; echo "[exit code $$?]"
	@echo "--- $(DEMO)/VELDRO.LOG ---"
	@cat $(DEMO)/VELDRO.LOG

# Times VELDRO against the floor (list, open, read, close; or read AREA.DAT
# once) on generated workloads, one table for all; BENCH_SIZES picks the
# sizes of the inbounds of small files, BENCH_RUNS the runs of each.
BENCH_SIZES ?= 1000 10000 100000
bench: build
	cmake --build --preset $(PRESET) -j $(JOBS) --target make_workload bench_floor run_bench
	mkdir -p build/bench
	$(BUILD)/bench/run_bench $(BUILD)/VELDRO $(BUILD)/bench/bench_floor $(BUILD)/bench/make_workload build/bench $(BENCH_SIZES)

# make install PREFIX=/usr DESTDIR=/tmp/stage: the program, the lower-case
# link, the man page and the documents. make package: .tar.gz and .deb.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack

# clang-tidy over the program, the tools and the tests (.clang-tidy).
tidy: build
	$(ENSURE) tidy
	git ls-files 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bench/*.cpp' | grep -v -e '_win32' -e 'WindowsTest' | \
	  xargs -P $(JOBS) -n 1 clang-tidy -p $(BUILD) --quiet --warnings-as-errors='*'

# The libFuzzer targets (clang), each run for FUZZ_SECONDS on a copy of its seeds.
FUZZ_SECONDS ?= 60
fuzz:
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS)
	for t in ticcfg areadat ticfile; do \
	  mkdir -p build/fuzz/work-$$t build/fuzz/crash-$$t && cp tests/fuzz/corpus/$$t/* build/fuzz/work-$$t/ && \
	  build/fuzz/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	    -artifact_prefix=build/fuzz/crash-$$t/ build/fuzz/work-$$t || exit 1; \
	done

clean:
	rm -rf build
