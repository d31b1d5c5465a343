#!/bin/sh
# Times a check run started in the window (offscreen platform, the check
# button clicked, the view showing every row) against `larkspire-cli check`
# on the same tree, best of ROUNDS (default 3) each, and prints the ratio
# (target: at most 1.2x); then the same for a convert: the window's check
# and convert clicks against `larkspire-cli convert`. For each window round it prints too how responsive
# the window stayed (the gaps of a 5 ms timer during the run: largest, 99th
# and 50th percentile), the longest forced repaint of the grid and the
# window's peak memory.
#
#   bench/window_bench.sh [--build BUILD_DIR] [--rounds N] [TREE]
#
# TREE defaults to the generated benchmark tree (make_bench_tree.sh: about
# 1,000 files, 20 MB); make_scale_tree.sh makes a larger one. BUILD_DIR is a
# Release build folder with the window (default build/release, configured
# and built here when needed).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
rounds=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ ! -x "$build/src/cli/larkspire-cli" ] || [ ! -x "$build/bench/larkspire-window-bench" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_GUI=ON -DLARKSPIRE_TESTS=OFF \
    -DLARKSPIRE_BENCH=ON >/dev/null
  cmake --build "$build" --target larkspire-cli larkspire-window-bench -j2 >/dev/null
fi
cli="$build/src/cli/larkspire-cli"
window="$build/bench/larkspire-window-bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
tree="${1:-}"
if [ -z "$tree" ]; then
  tree="$work/tree"
  "$root/bench/make_bench_tree.sh" "$tree"
fi
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sb "$tree" | cut -f1) bytes"

now() { date +%s.%N; }
best_cli=""
for round in $(seq "$rounds"); do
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
: >"$work/times"
for round in $(seq "$rounds"); do
  out="$work/window.$round"
  if [ -x /usr/bin/time ]; then
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" /usr/bin/time -f %M -o "$work/rss" "$window" "$tree" 1 >"$out" 2>/dev/null
    memory="$(($(cat "$work/rss") / 1024)) MB"
  else
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$window" "$tree" 1 >"$out" 2>/dev/null
    memory="unknown"
  fi
  head -1 "$out" >>"$work/times"
  # Line 2: max MS p99 MS p50 MS samples N repaint MS repaints N
  { head -1 "$out"; sed -n 2p "$out"; } | tr '\n' ' ' | awk -v r="$round" -v m="$memory" '{
    printf "round %d: window check run %.3fs; gaps max %s ms, p99 %s ms, p50 %s ms (%s samples); longest repaint %s ms (of %s); peak memory %s\n",
      r, $1, $4, $6, $8, $10, $12, $14, m }'
done
best_window=$(sort -n "$work/times" | head -1 | cut -d' ' -f1)
window_rows=$(head -1 "$work/times" | cut -d' ' -f2)
[ "$cli_rows" -eq "$window_rows" ] || echo "warning: the CLI listed $cli_rows rows, the window $window_rows" >&2
printf 'best: larkspire-cli check %.3fs, window %.3fs, ratio %.2fx (target <= 1.2x), %d rows\n' \
  "$best_cli" "$best_window" "$(echo "$best_window / $best_cli" | bc -l)" "$window_rows"

# The convert: a fresh window checks and converts, against the CLI's
# convert (its check and convert) on the same tree.
best_cli_convert="" best_window_convert="" best_convert_click=""
for round in $(seq "$rounds"); do
  rm -rf "$work/out"
  t0=$(now)
  "$cli" convert "$tree" "$work/out" >/dev/null 2>&1
  t1=$(now)
  t=$(echo "$t1 - $t0" | bc -l)
  if [ -z "$best_cli_convert" ] || [ "$(echo "$t < $best_cli_convert" | bc -l)" -eq 1 ]; then best_cli_convert=$t; fi
  rm -rf "$work/out"
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$window" "$tree" 1 "$work/out" >"$work/convert.out" 2>/dev/null
  check=$(head -1 "$work/convert.out" | cut -d' ' -f1)
  convert=$(sed -n 's/^convert //p' "$work/convert.out")
  w=$(echo "$check + $convert" | bc -l)
  echo "round $round: larkspire-cli convert $(printf '%.3f' "$t")s; window check $(printf '%.3f' "$check")s + convert $(printf '%.3f' "$convert")s"
  if [ -z "$best_window_convert" ] || [ "$(echo "$w < $best_window_convert" | bc -l)" -eq 1 ]; then best_window_convert=$w; fi
  if [ -z "$best_convert_click" ] || [ "$(echo "$convert < $best_convert_click" | bc -l)" -eq 1 ]; then
    best_convert_click=$convert
  fi
done
# The window's convert run is the convert button's click; its check came
# before, with the review in between.
printf 'best: larkspire-cli convert %.3fs, window convert run %.3fs, ratio %.2fx (target <= 1.2x);\n' \
  "$best_cli_convert" "$best_convert_click" "$(echo "$best_convert_click / $best_cli_convert" | bc -l)"
printf '      window check and convert %.3fs, %.2fx the CLI convert\n' \
  "$best_window_convert" "$(echo "$best_window_convert / $best_cli_convert" | bc -l)"
