# make run   - installs what is missing, builds, and starts the browser
# make test  - installs what is missing, builds, and runs every test
# make build - builds build/quorvane
# make format-check - checks the C++ layout against .clang-format (scripts/check_format)

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DQV_WERROR=ON

.PHONY: all bootstrap chrome build run test format-check unit-test chrome-test e2e-test bench clean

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

chrome-test: chrome
	cd chrome && npm test && npm run test:browser

e2e-test: build
	python3 tests/e2e/run.py

# The layout check runs first, so a badly laid out file stops the run before the long suites.
test: format-check
	$(MAKE) unit-test chrome-test e2e-test

bench: build
	for b in $(BUILD_DIR)/qv_*_bench; do $$b --benchmark_repetitions=10 --benchmark_report_aggregates_only=true; done
	python3 bench/run.py

clean:
	rm -rf $(BUILD_DIR) chrome/dist
