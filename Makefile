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
  -DHALCYRA_BENCH=OFF
# What runs under the sanitizers: the tests of the audio road, sync, HTTP, the player and
# the UI runtime (ctest labels, and the targets to build for them). The whole suite would not
# fit CI's hour on two cores, nor would the play-mode tests (they build the whole program) or
# the monitor's; SANITIZE_LABELS= and SANITIZE_TARGETS=all run all of it.
SANITIZE_LABELS ?= ^(audio|audio/.*|sync|player|gui/runtime|http)$$
SANITIZE_TARGETS ?= engine_test sentence_test decode_test hls_play_test hls_fetch_test \
  hls_ts_test hls_playlist_test icy_test audio_source_test sync_test radio_player_test \
  soak_test gui_runtime_test gui_app_test http_test url_test test_server_test

.PHONY: run test build deps bench clean test-asan test-tsan format-check install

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
	cmake --build $(ASAN_DIR) -j $(JOBS) --target $(SANITIZE_TARGETS)
	bash scripts/run-tests $(ASAN_DIR) $(if $(SANITIZE_LABELS),-L '$(SANITIZE_LABELS)')

# The thread sanitizer over the same tests.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja $(SANITIZER_FLAGS) -DHALCYRA_SANITIZE=thread
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(SANITIZE_TARGETS)
	bash scripts/run-tests $(TSAN_DIR) $(if $(SANITIZE_LABELS),-L '$(SANITIZE_LABELS)')

# Every tracked C++ file as clang-format (the repository's .clang-format) would write it.
format-check: deps
	git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror

bench: build
	bash scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
