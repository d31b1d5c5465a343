#!/bin/sh
# Times a check run started in the window (offscreen platform, the check
# button clicked, the view showing every row) against `larkspire-cli check`
# on the same generated tree (make_bench_tree.sh: about 1,000 files, 20 MB),
# best of three each, and prints the ratio (target: at most 1.2x).
#
#   bench/window_bench.sh [BUILD_DIR]
#
# BUILD_DIR is a Release build folder with the window (default
# build/release, configured and built here when needed).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
if [ ! -x "$build/src/cli/larkspire-cli" ] || [ ! -x "$build/bench/larkspire-window-bench" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_GUI=ON -DLARKSPIRE_TESTS=OFF \
    -DLARKSPIRE_BENCH=ON >/dev/null
  cmake --build "$build" --target larkspire-cli larkspire-window-bench -j2 >/dev/null
fi
cli="$build/src/cli/larkspire-cli"
window="$build/bench/larkspire-window-bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
tree="$work/tree"
"$root/bench/make_bench_tree.sh" "$tree"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sb "$tree" | cut -f1) bytes"

now() { date +%s.%N; }
best_cli=""
for round in 1 2 3; do
  rm -f "$work/list.csv"
  t0=$(now)
  "$cli" check "$tree" --csv "$work/list.csv" 2>/dev/null
  t1=$(now)
  t=$(echo "$t1 - $t0" | bc -l)
  echo "round $round: larkspire-cli check $(printf '%.3f' "$t")s"
  if [ -z "$best_cli" ] || [ "$(echo "$t < $best_cli" | bc -l)" -eq 1 ]; then best_cli=$t; fi
done
cli_rows=$(($(wc -l <"$work/list.csv") - 2))

# Each window round is a fresh program, as the CLI rounds are: a second run
# in the same window first clears the list of the first.
: >"$work/window.txt"
for round in 1 2 3; do
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$window" "$tree" 1 >>"$work/window.txt" 2>/dev/null
done
best_window=$(sort -n "$work/window.txt" | head -1 | cut -d' ' -f1)
window_rows=$(head -1 "$work/window.txt" | cut -d' ' -f2)
awk '{ printf "round %d: window check run %.3fs\n", NR, $1 }' "$work/window.txt"
[ "$cli_rows" -eq "$window_rows" ] || echo "warning: the CLI listed $cli_rows rows, the window $window_rows" >&2
printf 'best: larkspire-cli check %.3fs, window %.3fs, ratio %.2fx (target <= 1.2x), %d rows\n' \
  "$best_cli" "$best_window" "$(echo "$best_window / $best_cli" | bc -l)" "$window_rows"
