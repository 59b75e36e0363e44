# The two commands a newcomer needs:
#   make run    install what the program needs, build it, start it
#   make test   install what the tests need too, build, run every test (plain, sanitizer and fuzz builds)
#   make package  build the Debian package dravelo_VERSION_ARCH.deb in $(BUILD)/package
#   make windows  cross-build for Windows: the installer and the portable zip in $(WIN_BUILD)/dist
#   make lint   check the format, clang-tidy's findings and the layering of includes
#   make format apply the format
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
WIN_BUILD ?= build-windows
FUZZ_SECONDS ?= 60
# CI builds treat warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps package-deps test-deps build run test test-plain test-asan test-tsan test-fuzz test-windows windows lint format bench package clean

all: build

# What the program needs; the package's build and the tests need more (scripts/install-deps).
deps:
	@scripts/install-deps
package-deps:
	@scripts/install-deps --package
test-deps:
	@scripts/install-deps --test

# A build tree's first configuration leaves the tests and benchmarks out, so that the program
# builds with its own packages alone; `make test` turns them on, and later builds keep them.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELO_WERROR=$(WERROR) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DDRAVELO_WITH_TESTS=OFF -DDRAVELO_WITH_BENCH=OFF)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/dravelo ]; then cd $(BUILD)/bin && ./dravelo; \
	else echo "The window is not built yet; the command-line tool is in $(BUILD)/bin."; fi

# Every suite runs and reports, also after one has failed; the command fails if any did.
SUITES = test-plain lint test-asan test-tsan test-fuzz test-windows
test: test-deps
	@failed=""; for suite in $(SUITES); do $(MAKE) --no-print-directory $$suite || failed="$$failed $$suite"; done; \
	if [ -n "$$failed" ]; then echo "Failed:$$failed"; exit 1; fi; echo "Every suite passed."

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELO_WERROR=$(WERROR) -DDRAVELO_WITH_TESTS=ON -DDRAVELO_WITH_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE fuzz --output-junit $(abspath $(BUILD))/Testing/results.xml; \
	  status=$$?; scripts/skipped-tests $(BUILD)/Testing/results.xml; exit $$status

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDRAVELO_WERROR=$(WERROR) -DDRAVELO_SANITIZE=ON -DDRAVELO_WITH_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE fuzz

# The export writes on a second thread: its tests run once more under ThreadSanitizer.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELO_WERROR=$(WERROR) -DDRAVELO_WITH_UI=OFF -DDRAVELO_WITH_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target export_tests cli_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/bin/export_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/bin/cli_tests

test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDRAVELO_FUZZ=ON -DDRAVELO_WITH_UI=OFF -DDRAVELO_WITH_BENCH=OFF -DDRAVELO_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target dravelo_fuzz_targets
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -L fuzz

# Qt and SQLite for Windows are built from Debian's source once, into ~/.cache/dravelo.
windows:
	DRAVELO_WERROR=$(WERROR) scripts/windows/build $(WIN_BUILD) all windows_dist

# The Windows build's tests under Wine: the core's, the window's, the installer and the window
# end to end; then the command-line tool's tests of the plain build drive dravelo-export.exe.
test-windows: windows
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS) --target cli_tests
	DRAVELO_EXPORT_COMMAND=$(CURDIR)/$(WIN_BUILD)/dravelo-export-under-wine DRAVELO_EXPORT_SYSTEM=windows \
	  $(BUILD)/bin/cli_tests --gtest_brief=1

# The layering first (seconds), then the format, then clang-tidy over every source of src/ with the
# plain build's compile commands (the Windows halves, which it cannot compile, are left to the
# Windows build, whose warnings are errors in CI).
lint: test-deps build
	scripts/check-layering
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
	git ls-files 'src/*.cpp' ':!:src/*_win.cpp' | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

package: package-deps build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	@ls $(BUILD)/package/*.deb

bench: test-deps build
	cmake -S . -B $(BUILD) -DDRAVELO_WITH_BENCH=ON
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
