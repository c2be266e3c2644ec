# The project's commands. Each one first installs what the build needs when it is missing.
JOBS   ?= $(shell nproc)
CMAKE  := cmake -G Ninja -Wno-dev
PKGS   := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
          libpng-dev libtiff-dev libyaml-cpp-dev libsdl2-dev libx11-dev clang libclang-rt-14-dev clang-format \
          xvfb xdotool
DEMO_ARGS ?=
# The 32-bit Windows build: the MinGW-w64 cross compiler (POSIX threads) and its IDL compiler (widl),
# and Wine (its 32-bit part from the i386 architecture) with Xvfb to run the programs and tests.
WIN_PKGS := g++-mingw-w64-i686-posix mingw-w64-tools xvfb xauth
WINE_PKGS := wine wine32
# The benchmarks' peer library, installed for `make bench` only.
BENCH_PKGS := libompl-dev
# ThreadSanitizer cannot map its shadow memory under the widest address randomisation of some
# kernels; run its tests without randomisation where the system allows it.
SINASLR := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

.PHONY: all deps deps-bench deps-windows build build-win32 demo test test-release test-asan test-tsan \
        test-fuzz test-windows fuzz build-fuzz bench format format-check clean

all: build

deps:
	@missing=""; for p in $(PKGS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

deps-bench:
	@$(MAKE) --no-print-directory deps PKGS="$(BENCH_PKGS)"

# wine32 comes from the i386 architecture, which apt learns of before the lists are read again.
deps-windows:
	@$(MAKE) --no-print-directory deps PKGS="$(WIN_PKGS)"
	@if ! dpkg-query -W -f='$${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' || \
	    ! dpkg-query -W -f='$${Status}' wine 2>/dev/null | grep -q 'install ok installed'; then \
	  echo "installing: $(WINE_PKGS)"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  dpkg --print-foreign-architectures | grep -qx i386 || $$SUDO dpkg --add-architecture i386; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $(WINE_PKGS); \
	fi

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

demo: build
	./build/host/trazea_demo --salida build/demo $(DEMO_ARGS)

test: format-check test-release test-asan test-tsan test-fuzz test-windows

test-release: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTRAZEA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The robot layer's threads under ThreadSanitizer: only the tests labelled "tsan".
test-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTRAZEA_TSAN=ON
	cmake --build build-tsan -j $(JOBS)
	$(SINASLR) ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L tsan

# The libFuzzer targets, built with clang under ASan and UBSan. The test run feeds each a fixed
# number of inputs with a fixed seed; `make fuzz` runs each for FUZZ_SECONDS and prints the figures.
FUZZ_SECONDS ?= 60
build-fuzz: deps
	CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAZEA_SANITIZE=ON -DTRAZEA_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

test-fuzz: build-fuzz
	ctest --test-dir build-fuzz --output-on-failure -j $(JOBS) -L fuzz

fuzz: build-fuzz
	tests/fuzz/fuzzear.sh build-fuzz $(FUZZ_SECONDS)

# Rovimo.dll, the imaging, robot and input DLLs and the Win32 programs, in build-win32/bin/; the
# tests run there under Wine, in a prefix of their own (build-win32/wine), beside the Linux build
# whose figures the example host must match.
build-win32: deps deps-windows
	$(CMAKE) -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTRAZEA_DEMO_LINUX=$(CURDIR)/build/host/trazea_demo
	cmake --build build-win32 -j $(JOBS)

# One virtual display for the whole run: the tests share one Wine session, whose windows go to the
# display it started with.
test-windows: build build-win32
	xvfb-run -a ctest --test-dir build-win32 --output-on-failure -j $(JOBS)

bench: deps deps-bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRAZEA_BENCH=ON -DTRAZEA_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done

# Every C and C++ file the repository tracks, in the style of .clang-format: `make format` applies
# it, `make format-check` fails naming each file that differs.
FORMATEADOS = $$(git ls-files '*.c' '*.cpp' '*.h')
format: deps
	clang-format -i $(FORMATEADOS)

format-check: deps
	@differ=""; for f in $(FORMATEADOS); do clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || differ="$$differ $$f"; done; \
	if [ -n "$$differ" ]; then for f in $$differ; do echo "$$f differs from .clang-format"; done; \
	  echo "(make format applies it)"; exit 1; fi

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-win32
