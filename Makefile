# Front door: `make test` and `make run` each install what is missing, configure and build first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap configure build test run clean

all: build

bootstrap:
	@scripts/bootstrap

# CI builds (CI set to anything but "false" or "0", as CI runners and .ci/run do) treat warnings as errors.
CMAKE_ARGS ?= $(if $(filter-out false 0,$(CI)),-DMORVA_WERROR=ON)

# Order-only: bootstrap runs first (also under make -j) without making an existing build folder stale.
$(BUILD_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_ARGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Runs the shell; pass arguments with ARGS="path/to/app".
run: build
	BUILD_DIR=$(BUILD_DIR) scripts/run $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
