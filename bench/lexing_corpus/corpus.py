#!/usr/bin/env python3
"""Builds the lexing corpus: real source files from installed Debian and npm
packages, copied into CORPUS/<language>/<original absolute path>.

    corpus.py CORPUS [--scale F]

Each source folder gives at most its cap of files (times --scale), taken at an
even stride over the sorted list, so the same machine always gives the same
corpus and every part of a big folder is represented.
"""
import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NODE_MODULES = os.path.join(HERE, "node_modules")

# language -> [(folder, extensions, cap)]; the extensions are those the
# built-in language table maps to the language's kind.
SOURCES = {
    "c": [
        ("/usr/include", (".h",), 1500),
        ("/usr/share/doc/libcurl4/examples", (".c",), 200),
        ("/usr/share/doc/libxml2-doc/examples", (".c",), 100),
        ("/usr/share/doc/wx3.2-examples", (".cpp", ".h"), 400),
    ],
    "js": [
        (os.path.join(NODE_MODULES, "lodash"), (".js",), 400),
        (os.path.join(NODE_MODULES, "jquery"), (".js",), 100),
        (os.path.join(NODE_MODULES, "moment"), (".js",), 200),
        (os.path.join(NODE_MODULES, "underscore"), (".js",), 200),
        (os.path.join(NODE_MODULES, "typescript", "lib"), (".js",), 20),
        (os.path.join(NODE_MODULES, "acorn", "dist"), (".js",), 10),
        (NODE_MODULES, (".js",), 600),  # express and its dependencies
    ],
    "php": [
        ("/usr/share/php", (".php", ".inc"), 2000),
    ],
    "ruby": [
        ("/usr/lib/ruby", (".rb",), 1200),
        ("/usr/share/rubygems-integration", (".rb",), 800),
    ],
    "xml": [
        ("/usr/share/xml/docbook", (".xml",), 300),
        ("/usr/share/wayland-protocols", (".xml",), 200),
        ("/usr/share/wayland", (".xml",), 20),
        ("/usr/share/glib-2.0/schemas", (".xml",), 100),
        ("/usr/share/dbus-1", (".xml",), 100),
        ("/usr/share/mime/packages", (".xml",), 20),
        ("/usr/share/gir-1.0", (".xml",), 50),
        ("/usr/share/doc", (".xml",), 200),
        ("/usr/share/gtk-3.0", (".xml",), 50),
        ("/usr/share/gettext", (".xml",), 50),
        ("/usr/share/fpcsrc", (".xml",), 200),
    ],
    "html": [
        ("/usr/share/doc/docbook-xsl-doc-html", (".html", ".htm"), 400),
        ("/usr/share/doc/libxml2-doc", (".html", ".htm"), 200),
        ("/usr/share/doc/nodejs", (".html", ".htm"), 100),
        ("/usr/share/doc/valgrind", (".html", ".htm"), 100),
        ("/usr/share/gtk-doc", (".html", ".htm"), 300),
    ],
    "css": [
        ("/usr/share/doc", (".css",), 200),
        ("/usr/share/gtk-doc", (".css",), 20),
        ("/usr/share/javascript", (".css",), 50),
        (NODE_MODULES, (".css",), 50),
    ],
    "pascal": [
        ("/usr/share/fpcsrc", (".pas",), 1200),
        ("/usr/lib/lazarus", (".pas",), 800),
    ],
}

# larkspire-cli passes over larger files.
MAX_BYTES = 1 << 20


def minified(path):
    """A minified script: long lines and few of them."""
    if path.endswith((".min.js", "-min.js")):
        return True
    with open(path, "rb") as f:
        data = f.read(1 << 20)
    lines = data.count(b"\n") + 1
    return len(data) / lines > 300


def candidates(folder, exts, max_bytes):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            if not name.lower().endswith(exts):
                continue
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            size = os.path.getsize(path)
            if size == 0 or size > max_bytes:
                continue
            found.append(path)
    found.sort()
    return found


def stride_pick(paths, cap):
    if len(paths) <= cap:
        return paths
    step = len(paths) / cap
    return [paths[int(i * step)] for i in range(cap)]


def build(corpus, scale, only):
    summary = {}
    for lang, sources in SOURCES.items():
        if only and lang not in only:
            continue
        dest_root = os.path.join(corpus, lang)
        if os.path.exists(dest_root):
            shutil.rmtree(dest_root)
        os.makedirs(dest_root)
        taken = set()
        for folder, exts, cap in sources:
            if not os.path.isdir(folder):
                print(f"corpus: {lang}: {folder} missing, skipped", file=sys.stderr)
                continue
            paths = [p for p in candidates(folder, exts, MAX_BYTES) if p not in taken]
            if lang == "js":
                paths = [p for p in paths if not minified(p)]
            for path in stride_pick(paths, max(1, int(cap * scale))):
                taken.add(path)
                dest = os.path.join(dest_root, path.lstrip("/"))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                shutil.copyfile(path, dest)
        summary[lang] = len(taken)
    return summary


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus")
    ap.add_argument("--scale", type=float, default=1.0, help="multiply every cap (0.1 for a quick run)")
    ap.add_argument("--only", default="", help="comma-separated languages")
    args = ap.parse_args()
    only = [x for x in args.only.split(",") if x]
    for lang, n in build(args.corpus, args.scale, only).items():
        print(f"corpus: {lang}: {n} files")


if __name__ == "__main__":
    main()
