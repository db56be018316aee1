#!/usr/bin/env bash
# Installs what is needed, builds the form reader and starts it through its launcher, vestibule,
# in the sample form kit's data directory: answer y, open a page from pages/, Extract Data, then
# View Extracted Data. The field images are deleted when the form reader is closed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
cmake --preset release -DQUILLON_BUILD_TESTS=OFF > /dev/null
# The three programs only: the trainers and the kit's generator are for those who change them.
cmake --build --preset release --target GUI vestibule quillon

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "note: no display is set (DISPLAY or WAYLAND_DISPLAY); the form reader's window needs one" >&2
fi
cd data/form-0420
exec ../../build/release/bin/vestibule
