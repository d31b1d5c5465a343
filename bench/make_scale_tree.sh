#!/bin/sh
# Generates the scale tree: at FRACTION 1 about 70,000 files and 1 GB in
# 700 folders two levels deep (the size of a large kernel tree), with about
# 3 million comment rows. C files mostly, with C++ headers, JavaScript, PHP,
# Ruby and Pascal among them; the encodings UTF-8 (with and without BOM),
# Shift_JIS, EUC-JP and ISO-2022-JP, and LF, CR LF and CR line breaks, mixed.
# Deterministic. FRACTION 0.5 and 0.25 make the first half and quarter of
# the same tree, for showing that time grows linearly.
#
#   bench/make_scale_tree.sh FOLDER [FRACTION]
set -eu
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 FOLDER [FRACTION]" >&2; exit 2; }
python3 - "$1" "${2:-1}" <<'PY'
import os, random, sys
root, fraction = sys.argv[1], float(sys.argv[2])
folders = max(1, round(700 * fraction))
words = ["value", "count", "buffer", "index", "result", "status", "length", "offset", "table", "entry"]
japanese = ["初期化する", "バッファの長さ", "戻り値を確認", "ここで終了", "注意：境界条件"]

def c_body(rnd, target, line, block_open, block_close):
    # One function in nine carries comments (four rows): about 40 rows in
    # a file of 15 KB.
    out, size, n = [], 0, 0
    while size < target:
        n += 1
        w = rnd.choice(words)
        if n % 9 == 0:
            texts = (f"int {w}_{n}(int {w}) {{ {line} {rnd.choice(japanese)}\n",
                     f"    int a = {w} * {n}; {block_open} {rnd.choice(words)} {block_close} int b = a + 1;\n",
                     f"    const char *s = \"text {line} not a comment {n}\";\n",
                     f"    {block_open} 複数行の\n       コメント {block_close}\n",
                     "\n    return a - b;\n}\n\n")
        else:
            texts = (f"int {w}_{n}(int {w}) {{\n    int a = {w} * {n};\n    int b = a + {len(w)};\n",
                     f"    if (a > b) return a;\n    return b - {n};\n}}\n\n")
        for text in texts:
            out.append(text)
            size += len(text)
    return "".join(out)

def ruby_body(rnd, target):
    out, size, n = [], 0, 0
    while size < target:
        n += 1
        note = f" # {rnd.choice(japanese)}" if n % 7 == 0 else ""
        text = f"def m{n}(x){note}\n  y = x * {n}\n  \"s #{{y}}\"\nend\n\n"
        out.append(text)
        size += len(text)
    return "".join(out)

kinds = [("c", "//", "/*", "*/")] * 6 + [("h", "//", "/*", "*/"), ("js", "//", "/*", "*/"),
                                          ("php", "//", "/*", "*/"), ("pas", "//", "{", "}")]
encodings = ["utf-8", "utf-8", "utf-8", "cp932", "euc_jp", "iso2022_jp", "utf-8-sig"]
breaks = ["\n", "\n", "\r\n", "\r\n", "\r"]
for d in range(folders):
    # Each folder draws from its own seed, so a fraction is a prefix of the whole.
    rnd = random.Random(20261216 + d)
    folder = os.path.join(root, f"area{d // 35:02d}", f"part{d:03d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        target = rnd.randint(5000, 25000)
        if f % 25 == 24:
            ext, text = "rb", ruby_body(rnd, target)
        else:
            ext, line, bo, bc = rnd.choice(kinds)
            text = c_body(rnd, target, line, bo, bc)
        data = text.replace("\n", rnd.choice(breaks)).encode(rnd.choice(encodings))
        with open(os.path.join(folder, f"file{f:03d}.{ext}"), "wb") as fh:
            fh.write(data)
PY
