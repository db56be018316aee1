#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: all tests in a debug build, the
# engine's tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets
# over their seeds, a build of the benchmarks, and README's Slurm job array on a one-node cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

step() { printf '\n== %s\n' "$*"; }

step "Installing packages"
scripts/setup.sh bench

step "Benchmarks build"
cmake --preset bench > /dev/null
cmake --build --preset bench

step "Fuzz targets over their seeds"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
scripts/fuzz.sh --seeds-only

step "Sanitizers: engine tests under ASan + UBSan"
cmake --preset asan > /dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$jobs"

step "All tests"
cmake --preset debug > /dev/null
cmake --build --preset debug
ctest --preset debug -j "$jobs"

step "Slurm: README's job array on a one-node cluster"
scripts/slurm-test.sh build/debug/cli/quillon
