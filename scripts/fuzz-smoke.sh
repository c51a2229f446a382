#!/usr/bin/env bash
# Short libFuzzer runs of the readers of outside input (host state, preset files) and of the XML
# measure in front of them, in their own clang build tree. Any crash, sanitizer report, leak or timeout fails the script.
#   scripts/fuzz-smoke.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
dir=build/fuzz
jobs=$(nproc 2>/dev/null || echo 4)
if [ "$jobs" -gt 4 ]; then jobs=4; fi

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELQUIN_FUZZ=ON -DVELQUIN_TESTS=OFF -DVELQUIN_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_state_chunk fuzz_preset_file fuzz_xml_shape

run_target() { # <target> <seed folder>
  local target=$1 seeds=$2
  # The seeds stay untouched: new inputs go to a scratch corpus next to the build.
  local corpus="$dir/corpus/$target" artifacts="$dir/artifacts/$target/"
  # Inputs as long as the largest preset file we read: only a long text can nest elements tens of
  # thousands of levels deep.
  mkdir -p "$corpus" "$artifacts"
  echo "fuzzing $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$seeds"
}

run_target fuzz_state_chunk fuzz/corpus/state
run_target fuzz_preset_file fuzz/corpus/preset
run_target fuzz_xml_shape fuzz/corpus/xml
