# Entry points for people and CI. Every target installs what it needs first (scripts/setup.sh is
# idempotent and quick when nothing is missing).
.PHONY: setup build test unit lint fuzz bench sandbox demo package package-test windows windows-test \
	windows-package windows-install-test format clean

SHELL := /bin/bash
JOBS ?= $(shell nproc)
# The fuzzers run for a minute each in CI and briefly on a developer's machine.
ifeq ($(CI),true)
FUZZ_SECONDS ?= 60
else
FUZZ_SECONDS ?= 10
endif

setup:
	./scripts/setup.sh

# The whole test suite: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# bug-finding lint over the sources, then every fuzzer from its seed corpus.
test: unit lint fuzz

build: setup
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

unit: build
	ctest --preset dev -j $(JOBS)

# The compiler's warnings fail `build` already (the dev preset has -Werror); then every source
# must be as clang-format writes it, and clang-tidy must find nothing.
lint: build
	find src tests bench fuzz sandbox \( -name '*.h' -o -name '*.cpp' \) -print0 | \
	  xargs -0 clang-format --dry-run --Werror
	run-clang-tidy -quiet -j $(JOBS) -p build/dev '$(CURDIR)/(src|sandbox)/' 2>&1 | \
	  grep -vE '^(clang-tidy|[0-9]+ warnings? generated|Suppressed|Use -header)' ; \
	  exit $${PIPESTATUS[0]}

fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target xml_fuzzer text_fuzzer loader_fuzzer \
	  list_file_fuzzer listing_fuzzer journal_fuzzer
	./scripts/fuzz.sh build/fuzz/fuzz $(FUZZ_SECONDS)

bench: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./build/release/bench/corvane_bench $(BENCH_ARGS)

# The main job on the simulated marketplace: a sandbox on a free port, a list of items, and
# corvane-cli copy writing a data package into build/demo/out/.
# The demo builds only the two programs it runs, optimised, in a tree of its own (build/demo-build),
# so a first look does not wait for the sanitizer build of every test.
demo:
	./scripts/setup.sh --demo
	@echo "demo: building corvane-cli and corvane-sandbox (optimised) into build/demo-build ..."
	cmake --preset demo
	cmake --build --preset demo -j $(JOBS)
	BIN_DIR=$(CURDIR)/build/demo-build ./scripts/demo.sh

# The simulated marketplace on 127.0.0.1:$(SANDBOX_PORT); prints the [SERVICE] section that
# points Corvane at it, then serves until Ctrl-C.
SANDBOX_PORT ?= 8765
sandbox: build
	./build/dev/sandbox/corvane-sandbox --port $(SANDBOX_PORT) --print-config
	./build/dev/sandbox/corvane-sandbox --port $(SANDBOX_PORT) $(SANDBOX_ARGS)

# The Debian package build/package/corvane_VERSION_amd64.deb: an optimised build with Debian's
# hardening flags, CPack, then lintian (which must report no error and no warning).
package: setup
	./scripts/package.sh $(JOBS)

# Installs the package with apt-get, runs the installed programs against the sandbox and under
# xvfb-run, then removes it and checks that nothing is left. Needs root; CI runs it after `test`.
package-test: package
	./scripts/package_test.sh

# The Windows x64 build, cross-compiled with mingw-w64 into build/windows (dependencies are built
# once into ~/.cache/corvane-windows), and its tests under wine, then the same package from the
# Linux and the Windows corvane-cli (scripts/windows/same_package.sh). Not part of `make test`.
windows:
	./scripts/windows/build.sh $(JOBS)

windows-test: windows
	ctest --test-dir build/windows -j $(JOBS) --output-on-failure
	./scripts/windows/same_package.sh

# The Windows installer build/windows/corvane-setup-VERSION-x64.exe (NSIS): the programs, the Qt
# runtime and Qt's Chinese texts, shortcuts, an uninstaller that keeps the seller's packages and
# settings. It fails when the window or its Qt is missing; WINDOWS_CLI_ONLY=1 builds a
# command-line installer (corvane-cli-setup-VERSION-x64.exe) on purpose.
windows-package: windows
	./scripts/windows/package.sh $(if $(filter 1,$(WINDOWS_CLI_ONLY)),--cli-only)

# Installs the installer silently into a fresh wine prefix, copies a sandbox shop with the
# installed corvane-cli.exe, screenshots every page of corvane.exe --demo under xvfb-run
# (build/windows/install-test/), uninstalls silently and checks the seller's files are kept.
# With WINDOWS_CLI_ONLY=1 it tests the command-line installer (no window, shortcuts or pages).
windows-install-test: windows-package
	./scripts/windows/install_test.sh $(if $(filter 1,$(WINDOWS_CLI_ONLY)),$(wildcard \
	  build/windows/corvane-cli-setup-*-x64.exe))

format:
	find src tests bench fuzz sandbox \( -name '*.h' -o -name '*.cpp' \) -print0 | \
	  xargs -0 clang-format -i

clean:
	rm -rf build
