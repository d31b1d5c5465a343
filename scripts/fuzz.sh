#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each
# for a bounded time, on seeds made from the test fixtures and samples and on
# the corpus earlier runs kept. Exits nonzero when a target finds an input
# that fails; the input is kept in build/fuzz/artifacts, the run's output in
# build/fuzz/<target>.log.
#   scripts/fuzz.sh           build and run (FUZZ_SECONDS per target, default 15)
#   scripts/fuzz.sh --check   only tell whether clang++ and libFuzzer are usable
set -eu
cd "$(dirname "$0")/.."

usable() {
  command -v clang++ >/dev/null 2>&1 || return 1
  probe="$(mktemp -d)"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
  if clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then ok=0; else ok=1; fi
  rm -rf "$probe"
  return "$ok"
}

if [ "${1:-}" = "--check" ]; then
  usable
  exit $?
fi
if ! usable; then
  echo "fuzz: clang++ with libFuzzer is missing (Debian: clang libclang-rt-dev)" >&2
  exit 1
fi

seconds="${FUZZ_SECONDS:-15}"
out=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build "$out" -j"$(nproc)" --target larkspire_fuzz
rm -rf "$out/seeds"
"$out/fuzz/larkspire_fuzz_seeds" "$out/seeds" tests samples
mkdir -p "$out/artifacts" "$out/tmp"
# The targets write their input files below here, not in the shared /tmp.
export TMPDIR="$PWD/$out/tmp"

failed=""
for target in fuzz_detect fuzz_decode fuzz_scan fuzz_round_trip fuzz_lex; do
  # Reading a corpus grown over many runs would eat the time given; past
  # this size the target starts afresh from the seeds.
  if [ -d "$out/corpus/$target" ] && [ "$(ls "$out/corpus/$target" | wc -l)" -gt 2000 ]; then
    rm -rf "$out/corpus/$target"
  fi
  mkdir -p "$out/corpus/$target"
  if "$out/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/artifacts/$target-" "$out/corpus/$target" "$out/seeds" >"$out/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -E '^Done [0-9]+ runs' "$out/$target.log" || echo done)"
  else
    failed="$failed $target"
    echo "fuzz: $target FAILED (log: $out/$target.log)" >&2
    grep -E 'check failed|ERROR|SUMMARY|Test unit written' "$out/$target.log" >&2 || tail -n 20 "$out/$target.log" >&2
  fi
done
[ -z "$failed" ] || { echo "fuzz: failing targets:$failed" >&2; exit 1; }
