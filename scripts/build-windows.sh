#!/usr/bin/env bash
# Set-up and Release build of the Windows x64 artefacts, cross-built with MinGW-w64.
#
#   scripts/build-windows.sh [build-dir]     (default: build-windows; JOBS=n for fewer jobs)
#
# Then `ctest --test-dir build-windows` runs the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-windows}

scripts/setup.sh --windows

cmake -S . -B "$build_dir" -G Ninja --no-warn-unused-cli --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
