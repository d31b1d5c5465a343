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

# Again without the window: the engine, larkspire-cli and their tests build
# and pass with no Qt at all.
cmake --preset dev-nogui >/dev/null
cmake --build --preset dev-nogui -j"$(nproc)"
ctest --preset dev-nogui -j"$(nproc)" "$@"

if scripts/fuzz.sh --check; then
  scripts/fuzz.sh
else
  echo "Fuzzing skipped: clang++ with libFuzzer not found (scripts/install-deps.sh installs them)."
fi
