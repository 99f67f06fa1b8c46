# Quick start: `make demo` and `make test`. Both install what is missing
# (scripts/setup) and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
PACKAGE_TEST ?= build-test-package
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test test-asan check-format demo bench fuzz package test-package test-cluster clean

all: build

setup:
	@bash scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEKORA_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then every test once more under AddressSanitizer (with leak
# checks) and UndefinedBehaviorSanitizer.
test: build check-format
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

# The project's C++ follows its .clang-format (scripts/check-format --fix).
check-format: setup
	bash scripts/check-format

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVEKORA_WERROR=ON -DVEKORA_SANITIZE=ON -DVEKORA_CORE_ONLY=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# The main job on the example study: superimposition, unwarping and the
# average image, written to demo-output/. Builds vekora-cli alone (in the
# build folder of make test, which goes on from there).
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target vekora-cli
	$(BUILD)/cli/vekora-cli consensus examples/study.vek -o demo-output
	@echo
	@echo 'The average image of the example study: demo-output/average.png'

bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVEKORA_BENCH=ON -DVEKORA_CORE_ONLY=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vekora_bench
	$(BENCH_BUILD)/bench/vekora_bench
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vekora-cli make_study
	bash bench/cli_consensus.sh $(BENCH_BUILD)/cli/vekora-cli
	bash bench/image_job.sh $(BENCH_BUILD)/cli/vekora-cli $(BENCH_BUILD)/tools/make_study

# A Slurm cluster of one node on this machine runs the sharded example study
# (scripts/slurm/shards.sbatch, then merge.sbatch) and its merged images must
# be those of one unsharded run, byte for byte. As root; installs slurm-wlm
# and munge when missing. Not part of make test.
test-cluster: build
	bash scripts/slurm/test-cluster.sh $(BUILD)/cli/vekora-cli

# libFuzzer on every file reader (clang; tests/fuzz/run-fuzzers.sh), each for
# FUZZ_SECONDS: no input may allocate more than FUZZ_MALLOC_MB at once nor run
# longer than FUZZ_TIMEOUT seconds; FUZZ_RSS_MB bounds the whole process.
# FUZZ_TARGETS picks some, FUZZ_JOBS runs several at once.
FUZZ_SECONDS ?= 60
FUZZ_MALLOC_MB ?= 64
FUZZ_RSS_MB ?= 256
FUZZ_TIMEOUT ?= 1
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?= vek qmx roundtrip rtf settings exif image partial
fuzz:
	@bash scripts/setup --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEKORA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_MALLOC_MB=$(FUZZ_MALLOC_MB) FUZZ_RSS_MB=$(FUZZ_RSS_MB) \
		FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) FUZZ_JOBS=$(FUZZ_JOBS) bash tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# The Debian package vekora_<version>_amd64.deb, from a Release build of its
# own with every hardening flag of Debian's; installs with
# apt-get install ./vekora_<version>_amd64.deb
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: setup
	@bash scripts/setup --package
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DVEKORA_TESTS=OFF -DVEKORA_PACKAGE=ON \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	rm -f $(RELEASE_BUILD)/vekora_*.deb
	cd $(RELEASE_BUILD) && cpack
	cp $(RELEASE_BUILD)/vekora_*.deb .

# Builds the package from a clean clone of the commit checked out, installs
# it (as root, or through sudo), runs it, checks what it installed, lintian
# on it, and purges it. Not part of make test.
test-package:
	@bash scripts/setup --test-package
	bash tests/packaging/test_package.sh $(PACKAGE_TEST) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(PACKAGE_TEST)
