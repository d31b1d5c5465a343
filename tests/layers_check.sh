#!/bin/sh
# Checks that folder order is include order. Fails, naming each file and
# line, when
#  - a file under src/LAYER/ includes "OTHER/..." for a layer OTHER added
#    after LAYER in src/CMakeLists.txt (an upward include),
#  - a file under src/ includes "DIR/..." for a DIR that is no layer (test
#    support, say), or a folder of src/ holding sources is not added there,
#  - Qt is included, directly or through "gui/...", anywhere but the window
#    layer: src/gui/, its tests in tests/gui/ and bench/window_bench.cpp.
#
#   tests/layers_check.sh [ROOT]      (default: this checkout)
set -eu
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

layers=$(sed -n 's/^[[:space:]]*add_subdirectory(\([A-Za-z0-9_]*\)).*/\1/p' src/CMakeLists.txt | tr '\n' ' ')
[ -n "$layers" ] || { echo "no layers found in $root/src/CMakeLists.txt"; exit 1; }

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) 2>/dev/null | sort
}

# One "path:line:text" per include directive; awk does the judging.
includes() {
  sources "$@" | while IFS= read -r f; do
    grep -Hn '^[[:space:]]*#[[:space:]]*include' "$f" || true
  done
}

status=0
out=$(includes src | awk -v layers="$layers" '
  BEGIN { n = split(layers, order, " "); for (i = 1; i <= n; i++) rank[order[i]] = i }
  {
    split($0, p, ":"); path = p[1]; line = p[2]
    split(path, dirs, "/"); own = dirs[2]
    if (!(own in rank)) {
      if (!(own in unlisted)) print path ": folder src/" own "/ is not a layer of src/CMakeLists.txt"
      unlisted[own] = 1; next
    }
    if (match($0, /include[ \t]*"[A-Za-z0-9_]+\//)) {
      target = substr($0, RSTART, RLENGTH); sub(/^include[ \t]*"/, "", target); sub(/\/$/, "", target)
      if (!(target in rank))
        print path ":" line ": layer " own " includes " target "/, which is not a layer"
      else if (rank[target] > rank[own])
        print path ":" line ": layer " own " includes " target ", which is added after it"
    }
  }')
[ -z "$out" ] || { echo "$out"; status=1; }

out=$(includes src tests bench | grep -v -e '^src/gui/' -e '^tests/gui/' -e '^bench/window_bench\.cpp:' |
  grep -E '#[[:space:]]*include[[:space:]]*(<(Qt[A-Za-z]*/)?Q[A-Za-z0-9_]*>|<q[a-z0-9_]*\.h>|"gui/)' |
  sed 's/$/   <- Qt outside the window layer/' || true)
[ -z "$out" ] || { echo "$out"; status=1; }

[ "$status" -eq 0 ] && echo "layers: $layers- no upward include, Qt only in the window layer"
exit "$status"
