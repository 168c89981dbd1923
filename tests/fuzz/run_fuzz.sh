#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus for a bounded
# time. Exits non-zero when a target finds a crash; prints a note and exits 0
# when clang or libFuzzer is not installed.
#   tests/fuzz/run_fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not installed, fuzzing skipped"
  exit 0
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DSPHERE_BUILD_FUZZ=ON -DSPHERE_BUILD_TESTS=OFF -DSPHERE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all
status=0
# Each target runs in a folder of its own: a scratch corpus, so that new
# inputs never go into the seeds kept in the tree, and the files the targets
# write their inputs to. The folder goes when the target ends, whatever the
# way it ended.
run_folder=""
trap '[ -n "$run_folder" ] && rm -rf "$run_folder"' EXIT
for target in expression script png settings ply bank; do
  run_folder=$(mktemp -d)
  mkdir "$run_folder/corpus" "$run_folder/inputs"
  cp tests/fuzz/seeds/$target/* "$run_folder/corpus"/
  echo "fuzz: $target for ${seconds}s"
  if ! (cd build-fuzz && FUZZ_INPUT_DIR="$run_folder/inputs" ./tests/fuzz/fuzz_$target \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$run_folder/corpus" > "fuzz_$target.log" 2>&1); then
    echo "fuzz: $target FAILED; the input that failed is in build-fuzz (crash-*, timeout-*, oom-*):"
    tail -n 40 "build-fuzz/fuzz_$target.log"
    status=1
  fi
  rm -rf "$run_folder"
  run_folder=""
done
exit $status
