#!/usr/bin/env bash
# Runs the libFuzzer targets: the TIFF reader, the definition-file readers, Extract Data, the
# network file readers, a whole definition set read through the reading facade, the
# convolutional model loader, the scanned-page decoders (libtiff, libpng, libjpeg, Poppler), the
# results file, field rules, two verification windows on one batch, templates, the CSV row of any
# texts and learning a form from a scan.
# Seeds are the test fixtures and tests/data/fuzz-seeds; new inputs collect in build/fuzz/corpus.
# Usage: scripts/fuzz.sh --seeds-only        run every target once over its seeds and findings
#        scripts/fuzz.sh SECONDS [TARGET...]  fuzz each target (default: all) that long; a crash
#                                             lands in build/fuzz/findings
# QUILLON_FUZZ_PRESET names the build the targets come from: fuzz (the default), whose engine is
# instrumented for coverage, or asan, which builds them beside the tests to replay the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-600}
shift || true
preset=${QUILLON_FUZZ_PRESET:-fuzz}
fuzzers=build/$preset/fuzz
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset"

all=(tiff-reader type-list region-list box-file image-names line-regions extract-data network-description
     network-weights definition-set model-file scanned-tiff scanned-png scanned-jpeg scanned-heif scanned-pdf results-file field-rules
     reviewed-copy form-template csv-record form-learn)
targets=("${@:-${all[@]}}")
(( $# > 0 )) || targets=("${all[@]}")

for target in "${targets[@]}"; do
  binary=$fuzzers/fuzz_${target//-/_}
  seeds=()
  [[ -d tests/data/fuzz-findings/$target ]] && seeds+=(tests/data/fuzz-findings/$target)
  [[ -d tests/data/fuzz-seeds/$target ]] && seeds+=(tests/data/fuzz-seeds/$target)
  [[ $target == tiff-reader || $target == scanned-tiff ]] && seeds+=(tests/data/tiff-samples)
  if [[ $mode == --seeds-only ]]; then
    # (a model the reader crashes on crashes a child process only; its report lands in findings)
    mkdir -p build/fuzz/findings
    "$binary" -runs=0 -malloc_limit_mb=256 -artifact_prefix="build/fuzz/findings/seeds-$target-" "${seeds[@]}" 2>&1 | tail -n 1
    continue
  fi
  # A page within the size limits may take 600 MB, and seconds to decode, before its data turn
  # out to be missing.
  limit=256 rss=2048 seconds=10
  [[ $target == scanned-* ]] && limit=1024 rss=4096 seconds=60
  echo "== $target for $mode s"
  mkdir -p "build/fuzz/corpus/$target" build/fuzz/findings
  "$binary" "build/fuzz/corpus/$target" "${seeds[@]}" -max_len=4096 -malloc_limit_mb=$limit -rss_limit_mb=$rss -timeout=$seconds \
    -max_total_time="$mode" -artifact_prefix="build/fuzz/findings/$target-" -print_final_stats=1 2>&1 |
    grep -E '^(Done|stat::number_of_executed_units|==|SUMMARY)|check broken' || true
done
