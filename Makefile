# The two commands a new user needs: `make run` and `make test`. Both set up what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release $(if $(CI),-DLUMENO_WERROR=ON)

.PHONY: run test setup build bench fuzz cluster-demo clean

run: setup build
	$(BUILD_DIR)/lumeno serve

# C++ tests, then the browser tests: each starts its own `lumeno serve` and drives it in Chromium,
# keeping screenshots in $(BUILD_DIR)/browser-artifacts.
test: setup build
	ctest --test-dir $(BUILD_DIR) --output-on-failure
	cd tests/browser && LUMENO_BIN=$(abspath $(BUILD_DIR))/lumeno \
	  LUMENO_ARTIFACTS=$(abspath $(BUILD_DIR))/browser-artifacts node --test --test-concurrency=1

setup:
	@scripts/setup

build:
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_DIR)

bench: setup build
	@scripts/bench $(BUILD_DIR)

# Three replicas of `lumeno services` behind HAProxy with Redis, all on loopback, under load.
cluster-demo: setup build
	@scripts/cluster-demo $(BUILD_DIR)

fuzz: setup
	@CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMENO_FUZZ=ON -DLUMENO_TESTS=OFF -DLUMENO_BENCH=OFF > /dev/null
	@cmake --build build-fuzz

clean:
	rm -rf $(BUILD_DIR) build-fuzz
