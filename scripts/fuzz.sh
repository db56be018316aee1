#!/usr/bin/env bash
# Runs the libFuzzer targets. Seeds are the test fixtures; new inputs collect in build/fuzz/corpus.
# Usage: scripts/fuzz.sh [--seeds-only | SECONDS]
#   --seeds-only  run every target once over its seeds and findings (a quick check)
#   SECONDS       fuzz each target that long (default 600); crashes land in build/fuzz/findings
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-600}
fuzzers=build/fuzz/fuzz
[[ -x $fuzzers/fuzz_tiff_reader ]] || { cmake --preset fuzz > /dev/null; cmake --build --preset fuzz; }

seeds=(tests/data/tiff-samples tests/data/fuzz-findings/tiff-reader)
if [[ $mode == --seeds-only ]]; then
  "$fuzzers/fuzz_tiff_reader" -runs=0 -malloc_limit_mb=64 "${seeds[@]}"
  exit 0
fi

mkdir -p build/fuzz/corpus/tiff-reader build/fuzz/findings
"$fuzzers/fuzz_tiff_reader" build/fuzz/corpus/tiff-reader "${seeds[@]}" \
  -max_len=4096 -malloc_limit_mb=64 -timeout=10 -max_total_time="$mode" \
  -artifact_prefix=build/fuzz/findings/tiff-reader- -print_final_stats=1
