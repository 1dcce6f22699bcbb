# The front door. `make test` and `make run` work on a fresh Debian machine.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure -j$(JOBS) --timeout 600

.PHONY: all deps configure build test bench sanitize asan tsan run clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest $(CTEST_FLAGS)

bench: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target benches
	@mkdir -p $(BUILD)/bench
	@set -e; for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; n=$$(basename $$b); \
	  echo "== $$n"; "$$b" --benchmark_out=$(BUILD)/bench/$$n.json --benchmark_out_format=json; \
	done

# The options a sanitized test runs under, also for running one binary by hand.
ASAN_RUN_OPTIONS = detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0

# ASan with UBSan, then TSan. Tests labelled no-tsan (a JVM, for one) are left out of the TSan run.
sanitize: asan tsan

asan: deps
	@cmake -S . -B build-asan -DQUORB_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@# Build-time tools (picture renderer, seed generator) run sanitized too; the libraries they
	@# load (fontconfig, glib) keep memory until exit, which is not ours to report.
	@ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan -j$(JOBS)
	@# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block of a loaded library
	@# that happens to start 16 bytes into a page for an old glibc's block header, reads a bogus
	@# range from the words before it, and its leak check dies at exit ("Tracer caught signal 11"),
	@# depending on the memory layout only. Our own code has no dynamic TLS.
	@cd build-asan && ASAN_OPTIONS=$(ASAN_RUN_OPTIONS) \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest $(CTEST_FLAGS) -LE no-asan

tsan: deps
	@cmake -S . -B build-tsan -DQUORB_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j$(JOBS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizer/tsan.supp \
	  ctest $(CTEST_FLAGS) -LE no-tsan

run: build
	@if [ ! -x $(BUILD)/quorb ]; then echo "make run: the app is not built yet (no app/main.cpp)"; exit 1; fi
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/quorb $(ARGS); else $(BUILD)/quorb --headless $(ARGS); fi

clean:
	rm -rf $(BUILD) build-asan build-tsan
