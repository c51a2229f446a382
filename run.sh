#!/usr/bin/env bash
# Velquin's one entry point for people and CI.
#   ./run.sh render   set up, build every deliverable, render an audio file through the plug-in
#   ./run.sh test     set up, build, run all tests (plain build, then AddressSanitizer + UBSan)
#   ./run.sh build    set up and build the release tree only
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 4)

configure_and_build() { # <build dir> <extra cmake args...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() { # <build dir>
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

cmd=${1:-}
case "$cmd" in
  build)
    scripts/setup.sh
    configure_and_build build/release
    ;;
  render)
    scripts/setup.sh
    configure_and_build build/release
    scripts/render-demo.sh build/release
    ;;
  test)
    scripts/setup.sh
    configure_and_build build/release
    run_tests build/release
    # Second pass: the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
    # Any report aborts the test process, so ctest fails.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    configure_and_build build/asan -DVELQUIN_SANITIZE=ON -DVELQUIN_BENCHMARKS=OFF
    run_tests build/asan
    if [ -x scripts/fuzz-smoke.sh ]; then scripts/fuzz-smoke.sh; fi
    ;;
  *)
    echo "usage: ./run.sh render|test|build" >&2
    exit 2
    ;;
esac
