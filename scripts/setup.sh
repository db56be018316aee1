#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and fuzzing need.
# Usage: scripts/setup.sh [build|test|bench|train|slurm]   (test and bench include build; bench
# includes test; train adds Node.js and npm for the handwritten digits, PyTorch and the fonts of the
# convolutional models; slurm adds what the Slurm test runs a one-node cluster with, as test does)
set -euo pipefail

group=${1:-build}
# Qt 6 for the form reader's window and its overlays, with a font for their text on a bare system
# (fonts-dejavu-core: it draws the forms' printed labels and titles, never handwriting).
# XNNPACK (with pthreadpool) runs the convolutional character models, OpenCV's DNN module those
# whose layers XNNPACK does not build and whichever --runtime opencv asks for. libtiff, libpng, libjpeg and Poppler
# decode the scanned pages the form reader's own TIFF reader does not take (Poppler's own classes,
# for drawing a page it may be told to stop). RE2 matches the field rules. OpenCV's objdetect
# module prints the QR code that says which form a page is, and ZBar reads it (Debian's OpenCV
# is built without a QR decoder); its imgproc module finds the boxes of a blank form to learn. The
# ONNX library (with protobuf's headers) checks a model file before OpenCV reads it. A page is
# registered on its form's print by OpenCV's features2d and calib3d. cpack's Debian package finds
# the libraries the programs need with dpkg-dev's dpkg-shlibdeps. libxlsxwriter writes the
# spreadsheets an office opens. SOCI (its headers need Boost's) keeps a batch in a store, on
# SQLite or on a PostgreSQL server through libpq.
packages=(cmake ninja-build g++ pkg-config dpkg-dev libxlsxwriter-dev libsoci-dev libboost-dev libsqlite3-dev libpq-dev libcli11-dev nlohmann-json3-dev libfreetype-dev qt6-base-dev fonts-dejavu-core
          libopencv-dnn-dev libtiff-dev libpng-dev libjpeg-dev libpoppler-cpp-dev
          libpoppler-private-dev libre2-dev libopencv-objdetect-dev libopencv-imgproc-dev libzbar-dev libheif-dev
          libonnx-dev libprotobuf-dev libopencv-features2d-dev libopencv-calib3d-dev libxnnpack-dev libpthreadpool-dev)
if [[ $group == test || $group == bench || $group == slurm ]]; then
  # munge and Slurm for the one-node cluster README's job array is tested on; ss finds free ports.
  packages+=(slurm-wlm munge iproute2)
fi
if [[ $group == test || $group == bench ]]; then
  # GoogleTest and its matchers (Debian ships GoogleMock apart); clang with libFuzzer and the
  # sanitizer runtimes; clang-format, which checks every C++ file keeps .clang-format; the peers
  # the tests check against.
  # tiffcp, ImageMagick and img2pdf make the scanned-page fixtures of every kind from the kit's pages;
  # GNU parallel runs README's recipe for large batches.
  # unzip opens the spreadsheets the tests read back; Chromium, headless, opens the batch report;
  # the store tests start a PostgreSQL server of their own.
  packages+=(libgtest-dev libgmock-dev clang libclang-rt-dev clang-format-14 libtiff-tools imagemagick img2pdf parallel unzip chromium postgresql)
fi
if [[ $group != build && $group != slurm ]]; then
  # the handwriting fonts that letters and the Bangla and Devanagari numerals are drawn from (the
  # sample form's printed labels are in DejaVu, above)
  packages+=(fonts-dkg-handwriting fonts-humor-sans fonts-breip fonts-femkeklaver fonts-comic-neue fonts-kristi
             fonts-lohit-beng-bengali fonts-lohit-deva)
fi
if [[ $group == bench ]]; then
  packages+=(libbenchmark-dev time)
fi
if [[ $group == train ]]; then
  # Node.js and npm for the handwritten digits (a Node.js from elsewhere brings its own npm, which
  # Debian's npm package conflicts with); PyTorch (CPU) for the convolutional models, with the font
  # packages they learn from beside the handwriting fonts above: every one on the training sources'
  # list in DESIGN.md, hershey-fonts-data among them (DESIGN.md names it: "the stroke fonts of
  # hershey-fonts-data drawn with pens of their own"); no test reads it: the stroke-font tests
  # write their own records
  command -v npm >/dev/null || packages+=(nodejs npm)
  packages+=(python3-torch python3-numpy fonts-liberation2 fonts-freefont-ttf fonts-urw-base35
             fonts-cabinsketch fonts-dancingscript fonts-kaushanscript fonts-leckerli-one fonts-noto-core
             fonts-beng-extra fonts-deva-extra hershey-fonts-data)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if (( ${#missing[@]} > 0 )); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) == 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
