# Front door for users and CI: `make run`, `make test`, `make bench`, `make fuzz`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz clean

# Fuzzing: clang's libFuzzer with the sanitizers, in a build folder of its own;
# each harness runs FUZZ_SECONDS (`make fuzz FUZZ_SECONDS=600`).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 180

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/stage/bin/korvel ]; then \
		$(BUILD_DIR)/stage/bin/korvel $(ARGS); \
	else \
		echo "korvel is not built yet; see README.md (Not there yet)."; \
		ls $(BUILD_DIR)/stage/bin; \
	fi

test: build
	@# A test that hangs (SANE's test backend can deadlock when its reader
	@# thread is cancelled) is stopped at its time-out and run again, twice
	@# at most.
	@cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat after-timeout:3

bench: build
	@cmake --build $(BUILD_DIR) --target run-bench

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
