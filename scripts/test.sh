#!/usr/bin/env bash
# Installs what is needed, checks every C++ file keeps .clang-format, builds everything and runs
# every test: every program, test and fuzz target built once under AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset), every test run there, README's commands included,
# the fuzz targets over their seeds, the benchmarks built (the bench preset), and README's Slurm
# job array on a one-node cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS

step() { printf '\n== %s (%d s)\n' "$*" $((SECONDS - started)); }

# ctest's output, a short line a test (its count, result, time and name): the start lines go and
# the padding shrinks; a failed test's output and the summary pass as they are.
short_test_lines() {
  awk '
    /^ +Start +[0-9]+: / { next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      line = $0
      sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
      name = line; sub(/ \.+.*$/, "", name)
      result = line; sub(/^.* \.+ */, "", result); gsub(/ +/, " ", result)
      printf "%8s %s  %s\n", $1, result, name; fflush(); next
    }
    { print; fflush() }'
}

step "Installing packages"
scripts/setup.sh bench

step "Every C++ file in the format of .clang-format"
find bench cli engine fuzz gui launcher tests tools \( -name '*.cpp' -o -name '*.h' \) -type f -print0 |
  xargs -0 clang-format-14 --dry-run --Werror

step "Building every program, test and fuzz target under ASan + UBSan"
cmake --preset asan > /dev/null
cmake --build --preset asan

step "Every test under ASan + UBSan"
ctest --preset asan -j "$jobs" | short_test_lines  # (the preset sets the sanitizers' options)

step "Fuzz targets over their seeds"
QUILLON_FUZZ_PRESET=asan scripts/fuzz.sh --seeds-only

step "Benchmarks build"
cmake --preset bench > /dev/null
cmake --build --preset bench

step "Slurm: README's job array on a one-node cluster"
scripts/slurm-test.sh build/bench/cli/quillon

step "Done"
