# Two entry points for a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# Sanitizer builds, each in a folder of its own; CI runs both after `make test`.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
SANITIZER_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_WERROR=ON -DHALCYRA_FUZZ=OFF \
  -DHALCYRA_BENCH=OFF -DHALCYRA_LINE_TABLES=ON -DHALCYRA_UNITY=ON
# The sanitizer runs take the tests labelled "sanitize" (the folders that set
# HALCYRA_SANITIZE_TESTS), less those marked NO_SANITIZE, and build exactly those.
SANITIZE_RUN = -L '^sanitize$$' -LE '^sanitize-excluded$$'

.PHONY: run test build deps bench clean test-asan test-tsan format-check layer-check install

deps:
	@bash scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DHALCYRA_WERROR=ON $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/main/halcyra $(ARGS)

test: build
	bash scripts/run-tests $(BUILD_DIR)

# The program, its desktop entry, icons and metainfo under PREFIX; DESTDIR stages them.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Address and undefined-behaviour sanitizers.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja $(SANITIZER_FLAGS) -DHALCYRA_SANITIZE=address,undefined
	cmake --build $(ASAN_DIR) -j $(JOBS) --target sanitize_tests
	bash scripts/run-tests $(ASAN_DIR) $(SANITIZE_RUN)

# The thread sanitizer over the same tests.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja $(SANITIZER_FLAGS) -DHALCYRA_SANITIZE=thread
	cmake --build $(TSAN_DIR) -j $(JOBS) --target sanitize_tests
	bash scripts/run-tests $(TSAN_DIR) $(SANITIZE_RUN)

# Every tracked C++ file as clang-format (the repository's .clang-format) would write it.
format-check: deps
	git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror

# Every include of another module is declared and points down the layers.
layer-check:
	python3 scripts/check-layers

bench: build
	bash scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
