# make run   - installs what is missing, builds, and starts the browser
# make test  - installs what is missing, builds, and runs every test
# make build - builds build/quorvane
# make format-check - checks the C++ layout against .clang-format (scripts/check_format)

BUILD_DIR ?= build
TSAN_BUILD_DIR ?= build-tsan
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DQV_WERROR=ON

.PHONY: all bootstrap chrome build run test format-check unit-test tsan-test chrome-test e2e-test bench clean

all: build

bootstrap:
	@scripts/bootstrap

chrome: bootstrap
	cd chrome && npm run --silent build

build: chrome
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	$(BUILD_DIR)/quorvane

format-check: bootstrap
	scripts/check_format

unit-test: build
	scripts/with_secret_service ctest --test-dir $(BUILD_DIR) -j$(JOBS) --output-on-failure

# The unit tests under ThreadSanitizer, in a build of their own. Tests are listed when ctest runs, so
# the listing happens under the same address-space layout as the tests (TSan refuses some randomized
# layouts, hence setarch -R).
tsan-test: chrome
	cmake -S . -B $(TSAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) -DQV_TSAN=ON \
	  -DQV_UNIT_TESTS_ONLY=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
	cmake --build $(TSAN_BUILD_DIR) -j$(JOBS) --target qv_unit_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan_suppressions.txt" \
	  scripts/with_secret_service setarch $$(uname -m) -R ctest --test-dir $(TSAN_BUILD_DIR) -j$(JOBS) --output-on-failure

chrome-test: chrome
	cd chrome && npm test && npm run test:browser

e2e-test: build
	python3 tests/e2e/run.py

# The layout check runs first, so a badly laid out file stops the run before the long suites.
test: format-check
	$(MAKE) unit-test tsan-test chrome-test e2e-test

bench: build
	for b in $(BUILD_DIR)/qv_*_bench; do $$b --benchmark_repetitions=10 --benchmark_report_aggregates_only=true; done
	python3 bench/run.py

clean:
	rm -rf $(BUILD_DIR) $(TSAN_BUILD_DIR) chrome/dist
