#!/bin/sh
# Times larkspire-cli check and convert against `cp -r` of the same tree in
# the same rounds and prints, for each, the median time of ROUNDS rounds
# (default 5) and its ratio to the median of cp -r; with --jobs 1 and the
# default when the program has --jobs, and convert with --csv and --list. Every round writes into fresh places.
# Peak memory of the last convert run is printed too.
#
#   bench/ratio_bench.sh [--rounds N] [TREE]
#
# TREE defaults to the generated benchmark tree (make_bench_tree.sh).
# LARKSPIRE_CLI names the program (default build/release/src/cli/larkspire-cli,
# built here when missing).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=5
if [ "${1:-}" = "--rounds" ]; then
  rounds="$2"
  shift 2
fi
cli="${LARKSPIRE_CLI:-$root/build/release/src/cli/larkspire-cli}"
if [ ! -x "$cli" ]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build/release" --target larkspire-cli -j2 >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
tree="${1:-}"
if [ -z "$tree" ]; then
  tree="$work/tree"
  sh "$root/bench/make_bench_tree.sh" "$tree" >/dev/null
fi

variants="default"
if "$cli" check --help 2>&1 | grep -q -- "--jobs"; then variants="jobs1 default"; fi

# seconds NAME COMMAND...: appends the command's wall time to $work/NAME.
seconds() {
  name="$1"
  shift
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  echo "$(date +%s.%N) - $start" | bc -l >>"$work/$name"
}

for round in $(seq "$rounds"); do
  rm -rf "$work/copy" "$work/out" "$work/list.csv"
  sync
  seconds cp cp -r "$tree" "$work/copy"
  for variant in $variants; do
    jobs=""
    [ "$variant" = jobs1 ] && jobs="--jobs 1"
    rm -rf "$work/out" "$work/list.csv"
    # shellcheck disable=SC2086
    seconds "check-$variant" "$cli" check "$tree" --csv "$work/list.csv" $jobs
    rm -rf "$work/out"
    # shellcheck disable=SC2086
    seconds "convert-$variant" "$cli" convert "$tree" "$work/out" $jobs
  done
  # The two other front ends: the list written as converted, and a
  # convert by the list a check saved.
  rm -rf "$work/out" "$work/converted.csv"
  seconds convert-csv "$cli" convert "$tree" "$work/out" --csv "$work/converted.csv"
  rm -rf "$work/out"
  seconds convert-list "$cli" convert "$tree" "$work/out" --list "$work/list.csv"
  echo "round $round done" >&2
done

median() { sort -g "$work/$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cp_median=$(median cp)
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)
printf 'tree: %s files, %s MB; medians of %s rounds\n' "$files" "$((bytes / 1000000))" "$rounds"
printf '%-22s %9.3f s\n' "cp -r" "$cp_median"
for command in check convert; do
  for variant in $variants; do
    m=$(median "$command-$variant")
    printf '%-22s %9.3f s  %5.2fx cp -r\n' "$command ($variant)" "$m" "$(echo "$m / $cp_median" | bc -l)"
  done
done
for variant in csv list; do
  m=$(median "convert-$variant")
  printf '%-22s %9.3f s  %5.2fx cp -r\n' "convert --$variant FILE" "$m" "$(echo "$m / $cp_median" | bc -l)"
done
if [ -x /usr/bin/time ]; then
  rm -rf "$work/out"
  /usr/bin/time -f "%M" -o "$work/rss" "$cli" convert "$tree" "$work/out" >/dev/null 2>&1
  printf 'peak memory of convert: %s MB\n' "$(($(cat "$work/rss") / 1024))"
fi
