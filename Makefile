# Thin wrapper over CMake: `make demo` runs VELDRO on the bundled sample
# setup, `make test` builds and runs every test.
PRESET ?= default
WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/$(PRESET)
DEMO := build/demo

.PHONY: all build test demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake --preset $(PRESET) -DVELDRO_WARNINGS_AS_ERRORS=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The demo runs in a copy, so its log and any batch file stay out of the tree.
demo: build
	rm -rf $(DEMO) && mkdir -p $(DEMO) && cp -R examples/demo/. $(DEMO)/
	$(BUILD)/mkareadat $(DEMO)/areas.txt $(DEMO)/AREA.DAT
	cd $(DEMO) && ../$(PRESET)/VELDRO -l -iinbound -f./FBP; echo "[exit code $$?]"
	@echo "--- $(DEMO)/VELDRO.LOG ---"
	@cat $(DEMO)/VELDRO.LOG

clean:
	rm -rf build
