#!/usr/bin/env bash
# Installs what is needed, builds quillon and inspects pages (a sample page if none is given).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
cmake --preset release -DQUILLON_BUILD_TESTS=OFF > /dev/null
cmake --build --preset release

if (( $# == 0 )); then
  set -- tests/data/tiff-samples/libtiff_minisblack-1c-8b.tiff
fi
build/release/cli/quillon inspect "$@"
