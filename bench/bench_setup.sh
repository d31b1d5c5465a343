# Sourced by the benchmark scripts after they set $root: finds the program
# ($cli: LARKSPIRE_CLI or the release build), makes the work folder ($work:
# the first argument, kept, or a fresh temporary folder removed at the end)
# and generates the benchmark tree in it once ($tree, make_bench_tree.sh).
cli="${LARKSPIRE_CLI:-$root/build/release/src/cli/larkspire-cli}"
if [ ! -x "$cli" ]; then
  echo "larkspire-cli not found at $cli: build the release preset or set LARKSPIRE_CLI" >&2
  exit 2
fi

if [ $# -ge 1 ]; then
  work="$1"
  mkdir -p "$work"
  keep=1
else
  work="$(mktemp -d)"
  keep=0
fi
cleanup() { [ "$keep" -eq 1 ] || rm -rf "$work"; }
trap cleanup EXIT

tree="$work/tree"
[ -d "$tree" ] || "$root/bench/make_bench_tree.sh" "$tree"
