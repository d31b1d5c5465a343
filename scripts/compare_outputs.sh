#!/bin/sh
# Shows that two builds of larkspire-cli give byte-identical results: the
# check list, the convert run's list, every converted file, the messages and
# the exit statuses of a convert with --csv, a plain one and one by --list, on
# the same trees. Use it around a change that must not
# alter behaviour (build the old commit in a worktree first).
#
#   scripts/compare_outputs.sh OLD_CLI NEW_CLI [TREE ...] [-- OPTION ...]
#
# Trees default to samples/ and the generated benchmark tree
# (bench/make_bench_tree.sh). Options after `--` go to both programs' runs
# (to the check only those it takes). Exit status 0 when everything is identical, 1 otherwise.
set -eu
[ $# -ge 2 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
trees=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  trees="$trees $(realpath "$1")"
  shift
done
[ $# -gt 0 ] && shift

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
if [ -z "$trees" ]; then
  sh "$root/bench/make_bench_tree.sh" "$work/bench-tree" >/dev/null
  trees="$root/samples $work/bench-tree"
fi

# The results of $cli for the tree copied to $work/src, with the options
# given: lists, copies, messages and statuses under $work/$name.
# The check takes the options it knows; a convert by a list takes none
# that only the check or the bulk marking reads.
run() {
  out="$work/$name"
  mkdir -p "$out"
  check_opts="" list_opts=""
  for o in "$@"; do
    case "$o" in
      --jobs|--safe-lexing|--no-subfolders|--updated-only|--settings|[0-9]*|*/*) check_opts="$check_opts $o" ;;
    esac
    case "$o" in
      --no-subfolders|--updated-only|--skip-uncommented|--no-single-line|--no-block) ;;
      *) list_opts="$list_opts $o" ;;
    esac
  done
  status=0
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" check src --csv "$out/check.csv" $check_opts >"$out/check.out" 2>"$out/check.err") ||
    status=$?
  echo "check $status" >"$out/status"
  status=0
  (cd "$work" && "$cli" convert src "$out/dst" --csv "$out/convert.csv" "$@" >"$out/convert.out" \
    2>"$out/convert.err") || status=$?
  echo "convert $status" >>"$out/status"
  # The plain convert (the check's stream) and a convert by the saved list,
  # each with its whole log.
  status=0
  (cd "$work" && "$cli" convert src "$out/plain" --verbose "$@" >"$out/plain.out" 2>"$out/plain.err") || status=$?
  echo "plain $status" >>"$out/status"
  status=0
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" convert src "$out/listed" --list "$out/check.csv" --verbose $list_opts >"$out/listed.out" \
    2>"$out/listed.err") || status=$?
  echo "listed $status" >>"$out/status"
  # The destination's own path is the only expected difference.
  for f in check convert plain listed; do sed -i "s#$out#OUT#g" "$out/$f.out" "$out/$f.err"; done
}

different=0
for tree in $trees; do
  rm -rf "$work/src" "$work/old" "$work/new"
  cp -a "$tree" "$work/src"
  cli="$old" name=old run "$@"
  cli="$new" name=new run "$@"
  if diff -r "$work/old" "$work/new" >"$work/diff.txt"; then
    files=$(find "$work/new/dst" -type f 2>/dev/null | wc -l)
    rows=$(($(wc -l <"$work/new/check.csv") - 2))
    echo "identical: $tree ($rows rows, $files converted files)"
  else
    echo "DIFFERENT: $tree" >&2
    head -40 "$work/diff.txt" >&2
    different=1
  fi
done
exit "$different"
