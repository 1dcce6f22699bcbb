# The front door. `make test` and `make run` work on a fresh Debian machine.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure -j$(JOBS) --timeout 600

.PHONY: all deps configure build test bench sanitize asan tsan fuzz run server cluster cluster-test \
  mobile cross-test install package package-test clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Everything but the packages' test (label "package", `make package-test`).
test: build
	@cd $(BUILD) && ctest $(CTEST_FLAGS) -LE package

# Installs quorb, quorb-db, quorb-server, the assets, the desktop entry, the icons and the unit
# under PREFIX (default /usr/local; DESTDIR is honoured).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages quorb and quorb-server, in $(BUILD)/ (CPack; dependencies by
# dpkg-shlibdeps).
package: build
	@cd $(BUILD) && cpack -G DEB

# The packages made in a temporary folder, their contents checked and lintian run on them.
package-test: build
	@cd $(BUILD) && ctest --output-on-failure -V -L package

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
	  ctest $(CTEST_FLAGS) -LE 'no-asan|cluster'

tsan: deps
	@cmake -S . -B build-tsan -DQUORB_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j$(JOBS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizer/tsan.supp \
	  ctest $(CTEST_FLAGS) -LE 'no-tsan|cluster'

# Fuzzing, apart from `make test`: libFuzzer with ASan and UBSan over picture decoding (with the
# system's libpng and libjpeg) and over the JSON paths (database values, stored configuration, the
# key-value store's file, paths given to the database tool), FUZZ_SECONDS each. The corpora grow
# in build-fuzz/corpus-*; an input that crashes, leaks or takes over 5 s lands in
# build-fuzz/findings and fails the target.
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
FUZZ_FLAGS = -std=c++20 -g -O1 -fno-omit-frame-pointer -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=2048 -print_final_stats=1

fuzz: deps
	@mkdir -p build-fuzz/corpus-image build-fuzz/corpus-json build-fuzz/findings
	@$(FUZZ_CXX) -std=c++20 -O1 -I. fuzz/Seeds.cpp engine/render/Image.cpp base/AtomicFile.cpp \
	  $$(pkg-config --cflags --libs libpng libjpeg) -o build-fuzz/fuzz_seeds
	@$(FUZZ_CXX) $(FUZZ_FLAGS) fuzz/ImageDecodeFuzz.cpp engine/render/Image.cpp base/AtomicFile.cpp \
	  $$(pkg-config --cflags --libs libpng libjpeg) -o build-fuzz/fuzz_image
	@$(FUZZ_CXX) $(FUZZ_FLAGS) fuzz/JsonFuzz.cpp services/Json.cpp services/TreeStore.cpp \
	  services/Sqlite.cpp backend/contract/Variant.cpp backend/contract/DatabasePath.cpp \
	  engine/core/KeyValueStore.cpp base/Utf8.cpp base/Percent.cpp base/Hex.cpp base/AtomicFile.cpp \
	  $$(pkg-config --cflags --libs sqlite3) -o build-fuzz/fuzz_json
	@build-fuzz/fuzz_seeds build-fuzz/corpus-image build-fuzz/corpus-json
	@cp data/seed/database.json build-fuzz/corpus-json/
	@echo "== fuzz_image, $(FUZZ_SECONDS) s"
	@build-fuzz/fuzz_image $(FUZZ_RUN) -artifact_prefix=build-fuzz/findings/image- build-fuzz/corpus-image
	@echo "== fuzz_json, $(FUZZ_SECONDS) s"
	@status=0; build-fuzz/fuzz_json $(FUZZ_RUN) -artifact_prefix=build-fuzz/findings/json- \
	  build-fuzz/corpus-json || status=$$?; rm -f /dev/shm/quorb-fuzz-json-*; exit $$status

# With a display: the app in a window (ARGS are passed on). Without one: the tour of every screen
# and dialog (quorb --tour), one fresh data folder per size, the sizes side by side; a PNG of each
# screen and a contact sheet per size land in $(BUILD)/screens/WxH/. A step that fails fails the run.
TOUR_SIZES ?= 960x640 1920x1080 2340x1080 2400x1080 2048x1536 2560x1600
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD)/quorb $(ARGS); fi; \
	rm -rf $(BUILD)/screens $(BUILD)/run-data; mkdir -p $(BUILD)/run-data; \
	echo "make run: no display; the headless tour of every screen and dialog at $(TOUR_SIZES)"; \
	pids=""; for size in $(TOUR_SIZES); do \
	  $(BUILD)/quorb --headless --tour --size $$size --data-dir $(BUILD)/run-data/$$size \
	    --screenshots $(BUILD)/screens/$$size $(ARGS) >$(BUILD)/run-data/$$size.log 2>&1 & \
	  pids="$$pids $$!:$$size"; \
	done; \
	status=0; for entry in $$pids; do \
	  size=$${entry#*:}; \
	  if wait $${entry%%:*}; then \
	    echo "  $$size: $$(ls $(BUILD)/screens/$$size/*.png | wc -l) screens, $(BUILD)/screens/$$size/contact-sheet.png"; \
	  else \
	    status=1; echo "  $$size: FAILED"; sed 's/^/    /' $(BUILD)/run-data/$$size.log | grep -v ': wrote ' >&2; \
	  fi; \
	done; \
	exit $$status

# A local PostgreSQL and quorb-server on 127.0.0.1:8787 (PORT=...), until Ctrl-C.
server: build
	@BUILD=$(BUILD) server/run-local.sh

# Three etcd members, three PostgreSQL nodes under Patroni and two quorb-servers (8787, 8788)
# under build/cluster, until Ctrl-C. server/DEPLOY.md has the same files on three machines.
cluster: build
	@BUILD=$(BUILD) server/cluster/run.sh

# Only the cluster's fault program (label "cluster"; also part of `make test`, not of the sanitizer
# runs), with the time from each fault to the first write after it and the writes per second.
cluster-test: build
	@cd $(BUILD) && ctest --output-on-failure -V -L cluster

# The mobile profile (QUORB_DESKTOP=OFF): the engine, the app and libquorb_jni.so only, for this
# machine's CPU, in build-mobile/ (docs/android.md).
mobile: deps
	@cmake --preset mobile $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset mobile -j$(JOBS)

# The mobile profile cross-built for 64-bit ARM with its engine, services and records tests, run
# under qemu-user: installs the cross compiler, qemu and the arm64 libraries first (install-deps
# --cross), renders the pictures with this machine's renderer. Not part of `make test`. One test
# is left out (the test preset's filter): qemu-user runs posix_spawn's vfork as a plain fork, so a
# program that cannot be started is not reported to the parent (UrlOpenerTest's missing opener).
cross-test: configure
	@scripts/install-deps --cross
	@cmake --build $(BUILD) -j$(JOBS) --target quorb_svg_render
	@cmake --preset cross-test-aarch64 -DQUORB_HOST_SVG_RENDER=$(abspath $(BUILD))/res/quorb-svg-render \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset cross-test-aarch64 -j$(JOBS)
	@ctest --preset cross-test-aarch64 -j$(JOBS) --timeout 600

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-mobile build-mobile-aarch64 build-cross-aarch64
