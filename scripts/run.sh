#!/bin/sh
# Builds the release program and opens the window. Without a display it runs
# the command line on the bundled samples instead and says what it did.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)"
window=build/release/src/gui/larkspire
if [ -x "$window" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }; then
  exec "$window" "$@"
fi
echo "No display found (or the window was not built): running larkspire-cli on samples/ instead."
out="$(mktemp -d)"
cli=build/release/src/cli/larkspire-cli
echo "\$ larkspire-cli check samples --csv $out/check.csv"
"$cli" check samples --csv "$out/check.csv"
echo "\$ larkspire-cli convert samples $out/converted --yes --verbose"
"$cli" convert samples "$out/converted" --yes --verbose
echo "Check list: $out/check.csv   Converted tree: $out/converted"
