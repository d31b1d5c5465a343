#!/bin/sh
# Cases for layers_check.sh: each builds a small tree whose src/CMakeLists.txt
# adds the layers a, b and (under an option) gui, puts one file in it, and
# expects the check to pass or fail.
set -eu
check="$(cd "$(dirname "$0")" && pwd)/layers_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

failures=0
# expect  file               line
while IFS='|' read -r expect file line; do
  [ -n "$expect" ] || continue
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/src" "$(dirname "$tree/$file")"
  printf 'add_subdirectory(a)\nadd_subdirectory(b)\nif(LARKSPIRE_GUI)\n  add_subdirectory(gui)\nendif()\n' \
    >"$tree/src/CMakeLists.txt"
  printf '%s\n' "$line" >"$tree/$file"
  if sh "$check" "$tree" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAILED: $file: '$line': expected $expect, got $got"
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
  fi
done <<'CASES'
pass|src/b/x.cpp|#include "a/y.h"
pass|src/b/x.cpp|#include "b/y.h"
pass|src/gui/x.cpp|#include "b/y.h"
fail|src/a/x.cpp|#include "b/y.h"
fail|src/a/sub/x.h|#include "gui/v.h"
fail|src/b/x.cpp|  #  include "gui/v.h"
pass|src/b/x.cpp|// not an include: #include "gui/v.h"
fail|src/b/x.cpp|#include "support/scripted_host.h"
pass|src/b/x.cpp|#include "x_local.h"
fail|src/c/x.cpp|#include "a/y.h"
pass|src/gui/x.cpp|#include <QWidget>
fail|src/b/x.cpp|#include <QString>
fail|src/a/x.h|#include <QtCore/QString>
fail|src/a/x.h|#include <qglobal.h>
pass|src/b/x.cpp|#include <queue>
fail|tests/b/x_test.cpp|#include <QTest>
fail|tests/b/x_test.cpp|#include "gui/window_setup.h"
pass|tests/gui/x_test.cpp|#include <QTest>
pass|bench/window_bench.cpp|#include <QApplication>
fail|bench/bench_x.cpp|#include <QApplication>
CASES
[ "$failures" -eq 0 ] || exit 1
echo "layers_check.sh: all cases as expected"
