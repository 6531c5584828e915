# Quick start: `make play` and `make test`. Both install what is missing, configure and build first.
PRESET ?= release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD = build/$(PRESET)
GAME = $(BUILD)/tumbrelix

.PHONY: play test bench deps configure build asan-test tsan-test style fuzz clean web web-serve web-test

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# With a display: the game in a window. Without one: says so and lets the bot play a level headless.
play: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		$(GAME); \
	else \
		echo "No display found: the bot plays level 1 headless instead of opening a window."; \
		rm -rf $(BUILD)/play-data; $(GAME) --headless --autoplay --levels 1 --data-dir $(BUILD)/play-data; \
	fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The asan build (clang, with libFuzzer's coverage) serves both these tests and `make fuzz`.
asan-test: export ASAN_OPTIONS = detect_leaks=1:abort_on_error=1
asan-test: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
asan-test:
	@$(MAKE) --no-print-directory test PRESET=asan

# The thread sanitizer on what runs threads: the audio mixer's callback and the stores.
tsan-test: deps
	@test -f build/tsan/build.ninja || cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j$(JOBS) --target audio_tests storage_tests
	@TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/engine/audio/audio_tests --gtest_brief=1
	@TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/engine/storage/storage_tests --gtest_brief=1

# The tree matches .clang-format, and clang-tidy's checks (.clang-tidy) find nothing.
style: build
	@scripts/check-style

# Each fuzz target of the asan build for FUZZ_SECONDS (default 60) under libFuzzer, as many side by
# side as there are cores; see scripts/run-fuzzers.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/run-fuzzers $(FUZZ_SECONDS)

bench: deps
	@$(MAKE) --no-print-directory build PRESET=release
	@# Without a display the benchmarks that draw run under Xvfb.
	@for b in build/release/bench/*/*_bench; do \
		echo "== $$b"; \
		if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null; then \
			xvfb-run -a -s "-screen 0 1280x1024x24" $$b || exit 1; \
		else \
			$$b || exit 1; \
		fi; \
	done

# The browser build: build/web/site/, a folder any static web server serves. The libraries come from
# Debian's source packages, built once into the user's cache (web/build-libs); the pictures and
# sounds are painted by the native tools, in a native build of their own (build/web-native, so that
# CI's release lane may build build/release at the same time). Needs emscripten (scripts/install-deps web).
WEB_ENV = NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
WEB_NATIVE = build/web-native
web:
	@scripts/install-deps web
	@test -f $(WEB_NATIVE)/build.ninja || cmake -S . -B $(WEB_NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DTUMBRELIX_TESTS=OFF -DTUMBRELIX_BENCH=OFF -DTUMBRELIX_UNITY=ON >/dev/null
	@cmake --build $(WEB_NATIVE) -j$(JOBS) --target generated_assets
	@libs=$$(JOBS=$(JOBS) web/build-libs) && \
		$(WEB_ENV) cmake --preset web -DTUMBRELIX_WEB_LIBS=$$libs \
			-DTUMBRELIX_WEB_MEDIA=$(CURDIR)/$(WEB_NATIVE)/assets-generated >/dev/null
	@$(WEB_ENV) cmake --build build/web -j$(JOBS) --target tumbrelix
	@echo "web: the page is in build/web/site/ (make web-serve serves it)"

# The page on http://127.0.0.1:$(WEB_PORT)/ (no threads, so no cross-origin isolation is needed).
WEB_PORT ?= 8000
web-serve: web
	@echo "web: serving build/web/site on http://127.0.0.1:$(WEB_PORT)/"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web/site

# Plays the page in Debian's chromium, headless, as a phone (web/test/page-test.mjs), against a
# game-services server of the native build; its screenshots go to WEB_SHOTS.
WEB_SHOTS ?= build/web/shots
web-test: web
	@cmake --build $(WEB_NATIVE) -j$(JOBS) --target tumbrelix-services
	@SERVICES_BIN=$(WEB_NATIVE)/services/tumbrelix-services node web/test/page-test.mjs build/web/site $(WEB_SHOTS)

clean:
	rm -rf build
