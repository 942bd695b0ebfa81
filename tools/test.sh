#!/usr/bin/env bash
# Runs the whole test suite (C++ and Python) of the build in build/, or of the
# build folder given as the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
