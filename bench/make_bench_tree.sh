#!/bin/sh
# Generates the benchmark tree: about 1,000 C files and 20 MB in 20 module
# folders, with block comments over several lines, trailing // comments,
# strings that hold //, /* */ and web addresses, and Japanese text; one file
# in four in Shift_JIS with CR LF, the rest UTF-8 with LF. Deterministic.
#
#   bench/make_bench_tree.sh FOLDER
set -eu
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
python3 - "$1" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(20240501)
words = ["value", "count", "buffer", "index", "result", "status", "length", "offset", "table", "entry"]
japanese = ["初期化する", "バッファの長さ", "戻り値を確認", "ここで終了", "注意：境界条件"]

def c_file(target):
    out, size, n = [], 0, 0
    def add(text):
        nonlocal size
        out.append(text)
        size += len(text)
    add("/*\n * ファイルの説明 generated for the benchmark\n * 著作権表示\n */\n")
    add("#include <stdio.h>\n#include <string.h>\n\n")
    while size < target:
        n += 1
        w = rnd.choice(words)
        add(f"static int {w}_{n}(int {w}) {{  // {rnd.choice(japanese)}\n")
        add(f"    int a = {w} * {n}; /* {rnd.choice(words)} */ int b = a + 1;\n")
        add(f"    const char *s = \"text // not a comment {n}\";\n")
        add(f"    const char *u = \"http://example.com/{w}/{n}\"; // see the address\n")
        add(f"    const char *m = \"/* not a comment */\";\n")
        add("    /* 複数行の\n       コメント */\n")
        add(f"    if (a > b) return (int)strlen(s) + (int)strlen(u) + (int)strlen(m); // {rnd.choice(words)} check\n")
        add("\n    return a - b;\n}\n\n")
    return "".join(out)

os.makedirs(root, exist_ok=True)
for d in range(20):
    folder = os.path.join(root, f"module{d:02d}", "src")
    os.makedirs(folder, exist_ok=True)
    for f in range(50):
        text = c_file(rnd.randint(16000, 26000))
        if f % 4 == 0:
            data = text.replace("\n", "\r\n").encode("cp932")
        else:
            data = text.encode("utf-8")
        with open(os.path.join(folder, f"file{f:03d}.c"), "wb") as fh:
            fh.write(data)
PY
