# The entry points of the README: `make run` builds and starts the viewer, `make test` builds and runs
# every test, `make bench` builds and measures. Each installs what a fresh Debian 12 or 13 machine lacks first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench

deps:
	tools/install-deps.sh $(DEPS_FLAGS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/viewer

# The suites run one after another (each spreads over the cores itself), so no suite's load slows
# another's web engine.
test: build
	ctest --test-dir $(BUILD) --output-on-failure

# The benchmark's packages come in the same install as the rest (a target's variables hold for its
# prerequisites too), and only for it, so `make test` installs no more than it needs.
bench: DEPS_FLAGS = --bench
bench: build
	BUILD=$(BUILD) bench/run
