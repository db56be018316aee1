#!/usr/bin/env bash
# Installs what is needed, builds quillon and inspects pages (a filled sample form if none is given).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
cmake --preset release -DQUILLON_BUILD_TESTS=OFF > /dev/null
cmake --build --preset release

if (( $# == 0 )); then
  set -- data/form-0420/pages/filled-01.tif
fi
build/release/cli/quillon inspect "$@"
