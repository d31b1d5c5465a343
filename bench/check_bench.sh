#!/bin/sh
# Times `larkspire-cli check` against `cp -r` of the same generated tree
# (about 1,000 C files, 20 MB; see make_bench_tree.sh) and prints the ratio
# (target: at most 5x) and the peak memory of the check. Then checks a tree
# of about a million single-line comments (100 files of 10,000 lines) and
# prints the peak memory of that run (target: below 1 GB).
#
#   bench/check_bench.sh [BUILD_DIR]
#
# BUILD_DIR is a Release build folder (default build/release, configured and
# built here when it holds no larkspire-cli). LARKSPIRE_CLI overrides the
# program.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
cli="${LARKSPIRE_CLI:-$build/src/cli/larkspire-cli}"
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_GUI=OFF -DLARKSPIRE_TESTS=OFF \
    -DLARKSPIRE_BENCH=OFF >/dev/null
  cmake --build "$build" --target larkspire-cli -j2 >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

# Peak resident memory of a command in MB, its output thrown away.
peak_mb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
    awk -F: '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$work/time.txt"
  else
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(round(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))
PY
  fi
}

now() { date +%s.%N; }

tree="$work/tree"
"$root/bench/make_bench_tree.sh" "$tree"
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)
echo "tree: $files files, $bytes bytes"

# Wall-clock and CPU (user + system) seconds of a command, as "WALL CPU".
timed() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%e %U %S" -o "$work/t.txt" "$@" || return 1
    awk '{ printf "%s %.2f", $1, $2 + $3 }' "$work/t.txt"
  else
    t0=$(now); "$@" || return 1; t1=$(now)
    printf '%s -' "$(echo "$t1 - $t0" | bc -l)"
  fi
}

# Best of three rounds, each timing both commands back to back (the
# machine may be shared: the CPU seconds are the steadier figure).
best_cp=""
best_cli=""
for round in 1 2 3; do
  # Both write into fresh places: no old copy or list to replace.
  rm -rf "$work/copy" "$work/list.csv"
  set -- $(timed cp -r "$tree" "$work/copy")
  cp_wall=$1 cp_cpu=$2
  set -- $(timed "$cli" check "$tree" --csv "$work/list.csv") || { echo "check failed" >&2; exit 1; }
  cli_wall=$1 cli_cpu=$2
  echo "round $round: cp -r ${cp_wall}s (cpu ${cp_cpu}s), larkspire-cli check ${cli_wall}s (cpu ${cli_cpu}s)"
  if [ -z "$best_cp" ] || [ "$(echo "$cp_wall < $best_cp" | bc -l)" -eq 1 ]; then best_cp=$cp_wall; fi
  if [ -z "$best_cli" ] || [ "$(echo "$cli_wall < $best_cli" | bc -l)" -eq 1 ]; then best_cli=$cli_wall; fi
done
rows=$(($(wc -l <"$work/list.csv") - 2))
ratio=$(echo "$best_cli / $best_cp" | bc -l)
printf 'best wall: cp -r %.3fs, larkspire-cli check %.3fs, ratio %.1fx (target <= 5x), %d rows\n' \
  "$best_cp" "$best_cli" "$ratio" "$rows"
echo "check peak memory: $(peak_mb "$cli" check "$tree") MB"
rm -rf "$tree" "$work/copy" "$work/list.csv"

# About a million rows: every line a single-line comment.
big="$work/million"
python3 - "$big" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(root)
for f in range(100):
    with open(os.path.join(root, f"f{f:03d}.c"), "w") as fh:
        fh.writelines(f"x = {i}; // comment {f} {i}\n" for i in range(10000))
PY
t0=$(now)
mb=$(peak_mb "$cli" check "$big")
t1=$(now)
printf 'million-row list: %s MB peak (target < 1024 MB), %.1fs\n' "$mb" "$(echo "$t1 - $t0" | bc -l)"
