# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
BUILD ?= build$(if $(SANITIZE),-$(SANITIZE))
JOBS ?= $(shell nproc)

.PHONY: deps build run test windows-build windows test-windows fuzz soak bench package test-package clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMORQA_SANITIZE=$(SANITIZE)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/demo.sh $(BUILD) $(ARGS)

test: build
	bash scripts/run-tests.sh $(BUILD)

# The viewer and the link cross-built for 64-bit Windows with MinGW-w64, against SDL 1.2, libpng
# and giflib built for it from Debian's source packages.
windows-build:
	@bash scripts/install-deps.sh scripts/deps-windows.txt
	JOBS=$(JOBS) bash scripts/windows/build-googletest.sh build-windows
	JOBS=$(JOBS) bash scripts/windows/build-sdl.sh build-windows
	JOBS=$(JOBS) bash scripts/windows/build-image-libs.sh build-windows
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build-windows -j $(JOBS)

# dist/morqa-capture-<version>-win64.zip: the viewer, SDL.dll, a README and the licence texts;
# dist/morqa-capture-<version>-win64-setup.exe: the same, as an installer for the current user.
windows: windows-build
	bash scripts/windows/package.sh build-windows dist

# The Windows tests under Wine: the link's, and the viewer's in real windows on a private X server,
# the installer's among them.
test-windows: windows
	JOBS=$(JOBS) bash scripts/windows/run-tests.sh build-windows

# The stream fuzzer, in its own clang build; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run-fuzzer.sh build-fuzz $(FUZZ_SECONDS)

# The real program fed at full speed with reconnects for SOAK_SECONDS (600); not a test.
soak: build
	bash scripts/soak.sh $(BUILD)

# Speed and memory against their targets, in a Release build of its own; prints one table.
bench: deps
	@bash scripts/install-deps.sh scripts/deps-bench.txt
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target benchmarks morqa-sim
	bash bench/run-benchmarks.sh build-bench

# The Debian package, build-package/morqa-capture_<version>_<arch>.deb, and lintian's findings.
package:
	@bash scripts/install-deps.sh scripts/deps-debian.txt scripts/deps-package.txt
	JOBS=$(JOBS) bash scripts/build-package.sh build-package

# The package built, unpacked into a scratch root and its installed programs, pages and entry checked.
test-package: package
	bash scripts/test-package.sh build-package

clean:
	rm -rf build build-address build-thread build-windows build-fuzz build-bench build-package dist
