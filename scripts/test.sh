#!/bin/sh
# Builds everything with warnings as errors, ASan and UBSan, and runs every
# test; then, where clang and libFuzzer are installed, a short fuzzing run.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/dev --output-on-failure -j"$(nproc)" "$@"
if scripts/fuzz.sh --check; then
  scripts/fuzz.sh
else
  echo "Fuzzing skipped: clang++ with libFuzzer not found (scripts/install-deps.sh installs them)."
fi
