# Front door: `make test` and `make run` each install what is missing, configure and build first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap configure build test run clean fuzz test-sanitize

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

# Builds the fuzz harnesses with clang and libFuzzer and runs each one; FUZZ_TARGET and FUZZ_SECONDS narrow it,
# FUZZ_RUNS, FUZZ_PARALLEL, FUZZ_NICE and FUZZ_TIMEOUT (see scripts/fuzz) cap, spread, lower and relax the runs.
fuzz: | bootstrap
	scripts/fuzz $(FUZZ_TARGET) $(FUZZ_SECONDS)

# The unit tests and the fuzz corpus replays built with GCC's address and undefined-behaviour sanitizers, in a
# folder of their own; not in CI. The vptr check stays off: V8 (libnode) is built without RTTI, so the check cannot
# read the type of V8's objects, nor of the standard library's templates that V8 and the tests share. The leak
# checker reads lsan-suppressions.txt: one-time initialisation of the media stack, each entry with its reason.
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-sanitize: | bootstrap
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target morva_unit_tests morva_fuzz_replays
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/lsan-suppressions.txt \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -L 'unit|fuzz'

clean:
	rm -rf $(BUILD_DIR)
