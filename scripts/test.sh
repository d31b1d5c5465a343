#!/bin/sh
# Builds everything with warnings as errors, ASan and UBSan, and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/dev --output-on-failure -j"$(nproc)" "$@"
