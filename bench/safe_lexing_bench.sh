#!/bin/sh
# Times `larkspire-cli convert` (check run + convert run) with safe lexing,
# the default, against the same run with --plain-lexing, on the generated
# tree of about 1,000 C files and 20 MB (make_bench_tree.sh), and prints the ratio (target: at
# most 1.3x). Rounds alternate the two runs; the best of each counts.
#
#   bench/safe_lexing_bench.sh [WORKDIR]
#
# LARKSPIRE_CLI names the program (default: the release build,
# build/release/src/cli/larkspire-cli); ROUNDS the number of rounds
# (default 7). The tree is generated once in WORKDIR (default: a fresh
# temporary folder, removed at the end).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ROUNDS:-7}"
. "$root/bench/bench_setup.sh"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sb "$tree" | cut -f1) bytes"

# One convert into a fresh folder: "wall cpu" seconds on standard output.
timed() {
  rm -rf "$work/out"
  /usr/bin/time -f "%e %U %S" -o "$work/t" "$cli" convert "$tree" "$work/out" "$@" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/t"
}
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }

best_off=999 best_on=999 cpu_off=999 cpu_on=999
round=1
while [ "$round" -le "$rounds" ]; do
  set -- $(timed --plain-lexing)
  off_wall=$1 off_cpu=$2
  set -- $(timed)
  on_wall=$1 on_cpu=$2
  echo "round $round: --plain-lexing ${off_wall}s (cpu ${off_cpu}s), safe ${on_wall}s (cpu ${on_cpu}s)"
  best_off=$(min "$off_wall" "$best_off") best_on=$(min "$on_wall" "$best_on")
  cpu_off=$(min "$off_cpu" "$cpu_off") cpu_on=$(min "$on_cpu" "$cpu_on")
  round=$((round + 1))
done
printf 'best: --plain-lexing %.3fs (cpu %.2fs), safe %.3fs (cpu %.2fs), ratio %.2fx wall, %.2fx cpu (target <= 1.3x)\n' \
  "$best_off" "$cpu_off" "$best_on" "$cpu_on" "$(echo "$best_on / $best_off" | bc -l)" \
  "$(echo "$cpu_on / ($cpu_off + 0.005)" | bc -l)"
