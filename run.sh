#!/usr/bin/env bash
# Velquin's one entry point for people and CI.
#   ./run.sh render   set up, build every deliverable (Linux and Windows), render an audio file
#                     through the plug-in, and the same through the Windows deliverables under wine
#   ./run.sh test     set up, build, run all tests (plain build, then AddressSanitizer + UBSan,
#                     then ThreadSanitizer on the engine, wrappers and deliverables, then the
#                     Windows build under wine)
#   ./run.sh build    set up and build the release tree only
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 4)

# Configures and builds a tree with the given CMake generator. A tree that another generator
# made is started afresh: neither can take over the other's files.
configure_and_build() { # <build dir> <generator> <extra cmake args...>
  local dir=$1 generator=$2; shift 2
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G "$generator" -DVELQUIN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The release tree is made as a user or packager makes it, with CMake's default generator and
# the project's default build type; the other trees use Ninja.
build_release() { configure_and_build build/release "Unix Makefiles"; }
build_with_ninja() { # <build dir> <extra cmake args...>
  local dir=$1; shift
  configure_and_build "$dir" Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# The Windows x64 tree, cross-built with mingw-w64 from the same sources.
windows_args=(-DCMAKE_TOOLCHAIN_FILE=cmake/MingwW64Toolchain.cmake -DVELQUIN_BENCHMARKS=OFF)

run_tests() { # <build dir> [ctest options...]
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
}

cmd=${1:-}
case "$cmd" in
  build)
    scripts/setup.sh build
    build_release
    ;;
  render)
    scripts/setup.sh render
    build_release
    scripts/render-demo.sh build/release
    # The Windows deliverables render the same mix under wine, sample for sample as on Linux.
    build_with_ninja build/windows "${windows_args[@]}"
    scripts/windows-parity.sh build/release build/windows
    ;;
  test)
    scripts/setup.sh test
    build_release
    run_tests build/release
    # Second pass: the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
    # Any report aborts the test process, so ctest fails.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    build_with_ninja build/asan -DVELQUIN_SANITIZE=ON -DVELQUIN_BENCHMARKS=OFF
    run_tests build/asan
    if [ -x scripts/fuzz-smoke.sh ]; then scripts/fuzz-smoke.sh; fi
    # Third pass: ThreadSanitizer on the engine's units, the wrappers and both deliverables
    # driven from an audio thread and a UI thread at once. The single-threaded suites that build
    # whole engines many times over (engine, deliverables, editor) stay out: under this
    # sanitizer they take an hour, and the AddressSanitizer pass already runs them.
    unset ASAN_OPTIONS UBSAN_OPTIONS
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    tsan_suites=(core_tests velquin_dsp_tests framework_core_tests framework_vst2_tests
                 framework_vst3_wrapper_tests framework_aax_tests deliverable_concurrency_tests)
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIN_WERROR=ON -DVELQUIN_TSAN=ON \
      -DVELQUIN_BENCHMARKS=OFF >/dev/null
    cmake --build build/tsan -j "$jobs" --target "${tsan_suites[@]}"
    run_tests build/tsan -L "^($(IFS='|'; echo "${tsan_suites[*]}"))\$"
    unset TSAN_OPTIONS
    # Fourth pass: the Windows tree, its tests under wine (X11 tests stay Linux-only), then its
    # deliverables against the Linux ones.
    build_with_ninja build/windows "${windows_args[@]}"
    scripts/windows-tests.sh build/windows -j "$jobs"
    scripts/windows-parity.sh build/release build/windows
    ;;
  *)
    echo "usage: ./run.sh render|test|build" >&2
    exit 2
    ;;
esac
