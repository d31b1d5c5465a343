#!/bin/sh
# Times `larkspire-cli convert` (check run + convert run) against `cp -r` on a
# generated tree of about 1,000 C files and 20 MB, and prints the ratio
# (target: at most 7x).
#
#   bench/convert_bench.sh [WORKDIR]
#
# LARKSPIRE_CLI names the program (default: the release build,
# build/release/src/cli/larkspire-cli). The tree is generated once in
# WORKDIR (default: a fresh temporary folder, removed at the end).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/bench_setup.sh"

files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)
echo "tree: $files files, $bytes bytes"

# Wall-clock time decides; CPU time (user + system) is printed beside it
# because it stays meaningful on a busy machine.
timed() {  # timed OUTFILE COMMAND...: "real cpu" seconds into OUTFILE
  out="$1"
  shift
  /usr/bin/time -f "%e %U %S" -o "$out.t" "$@" >/dev/null 2>"$out.err" || { cat "$out.err" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$out.t" >"$out"
}
best_cp=""
best_cli=""
for round in 1 2 3; do
  rm -rf "$work/cp" "$work/out"
  sync
  timed "$work/cp.time" cp -r "$tree" "$work/cp"
  timed "$work/cli.time" "$cli" convert "$tree" "$work/out"
  read -r cp_time cp_cpu <"$work/cp.time"
  read -r cli_time cli_cpu <"$work/cli.time"
  echo "round $round: cp -r ${cp_time}s (cpu ${cp_cpu}s), larkspire-cli convert ${cli_time}s (cpu ${cli_cpu}s)"
  if [ -z "$best_cp" ] || [ "$(echo "$cp_time < $best_cp" | bc -l)" -eq 1 ]; then best_cp=$cp_time; fi
  if [ -z "$best_cli" ] || [ "$(echo "$cli_time < $best_cli" | bc -l)" -eq 1 ]; then best_cli=$cli_time; fi
done
# Guard against a zero time from a very fast copy.
ratio=$(echo "$best_cli / ($best_cp + 0.005)" | bc -l)
printf 'best: cp -r %.3fs, larkspire-cli convert %.3fs, ratio %.1fx (target <= 7x)\n' "$best_cp" "$best_cli" "$ratio"
