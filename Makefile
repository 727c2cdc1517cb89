# The two commands of the project: `make run` and `make test`. Both install what is missing,
# then configure and build.
.PHONY: all deps build run test asan tsan bench fuzz fuzz-campaign soak format clean screenshots

JOBS ?= $(shell nproc)

all: build

deps:
	@./tools/setup/install-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@./tools/run.sh

test: build
	@ctest --preset default

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

# The threaded parts (the resource loader's worker, the mixer's thread, the directory watcher,
# the script host's hand-over) under ThreadSanitizer.
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target test_platform test_hoe test_core test_audio test_sfs
	@ctest --preset tsan

# A million frames of seeded random input over every location and a first start.
soak: build
	@./build/default/tests/hoe-random-soak --frames 1000000 --per-run 5000 build/random-soak

# The README's pictures: the whole demo game played headless by its script, into docs/screenshots.
screenshots: build
	@./build/default/tests/hoe-demo-screenshots docs/screenshots

bench: build
	@./tools/bench.sh

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# Every fuzz target for ten minutes or ten million inputs, two at a time; the corpora are
# minimised into fuzz/corpus (FUZZ_ARGS="--seconds 60" for a short round).
fuzz-campaign: deps
	@./tools/fuzz-campaign.sh $(FUZZ_ARGS)

format:
	@find common src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
