#!/usr/bin/env python3
"""Judges the converted corpus against the original with each language's own
tools, prints the per-language table and writes the report folder.

    judge.py WORK [--only LANGS]

WORK holds corpus/<lang>/ (originals), out/<lang>/ (converted copies) and
times/<lang> (seconds the convert run took); the report goes to WORK/report/.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
from html.parser import HTMLParser
from xml.parsers import expat

HERE = os.path.dirname(os.path.abspath(__file__))
LANGS = ["c", "js", "php", "ruby", "xml", "html", "css", "pascal"]
WORKERS = 2


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_pair(orig, conv):
    """The result record of a pair and the bytes of both files; the
    converted bytes are None (and the record says why) when there is no copy."""
    r = {"orig": orig, "conv": conv}
    a = read_bytes(orig)
    try:
        return r, a, read_bytes(conv)
    except OSError:
        r["conv_error"] = "no converted copy"
        return r, a, None


def first_difference(a, b):
    """a, b: lists of (key, line). None when equal."""
    n = min(len(a), len(b))
    for i in range(n):
        if a[i][0] != b[i][0]:
            return {"orig_line": a[i][1], "conv_line": b[i][1], "orig": a[i][0], "conv": b[i][0]}
    if len(a) == len(b):
        return None
    end_a = a[n] if n < len(a) else ("<end>", a[-1][1] if a else 1)
    end_b = b[n] if n < len(b) else ("<end>", b[-1][1] if b else 1)
    return {"orig_line": end_a[1], "conv_line": end_b[1], "orig": end_a[0], "conv": end_b[0]}


# --- C and C++ -------------------------------------------------------------

C_TOKEN = re.compile(
    r"""
    (?P<ws>[ \t\f\v\r]+)
  | (?P<nl>\n)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<open_comment>/\*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\()
  | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)+')
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<ident>[A-Za-z_$\x80-\xff][A-Za-z0-9_$\x80-\xff]*)
  | (?P<punct>%:%:|\.\.\.|<<=|>>=|->\*|<=>|\#\#|%:|::|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^]=|\.\*|<:|:>|<%|%>|.)
    """,
    re.S | re.X,
)


def splice(data):
    """Joins backslash-newline continuations (translation phase 2), which the
    preprocessor skips for input it is told is already preprocessed; returns
    the text and, per output line, the original line it starts on."""
    text = data.decode("latin-1").replace("\r\n", "\n")
    out_lines = []
    line_map = []
    orig_line = 1
    pending = None
    for raw in text.split("\n"):
        if pending is None:
            pending = ""
            line_map.append(orig_line)
        if raw.endswith("\\"):
            pending += raw[:-1]
        else:
            out_lines.append(pending + raw)
            pending = None
        orig_line += 1
    if pending is not None:
        out_lines.append(pending)
    return "\n".join(out_lines), line_map


def c_lex(text, keep_comments=False):
    """Tokens (kind, text, line index from 0); a directive line ends with an
    "EOL" token. Raises ValueError on an unterminated block comment."""
    tokens = []
    line = 0
    directive = False
    at_line_start = True
    pos = 0
    n = len(text)
    while pos < n:
        m = C_TOKEN.match(text, pos)
        kind = m.lastgroup
        if kind == "delim":
            kind = "raw"
        tok = m.group(0)
        if kind == "raw":
            close = text.find(")" + m.group("delim") + '"', m.end())
            if close < 0:
                kind, tok = "punct", text[pos]
            else:
                tok = text[pos:close + len(m.group("delim")) + 2]
        if kind == "open_comment":
            raise ValueError(f"unterminated comment on line {line + 1}")
        pos += len(tok)
        if kind == "nl":
            if directive:
                tokens.append(("EOL", "", line))
                directive = False
            line += 1
            at_line_start = True
            continue
        if kind == "ws":
            continue
        if kind == "comment":
            if keep_comments:
                tokens.append((kind, tok, line))
            line += tok.count("\n")
            continue
        if at_line_start and tok in ("#", "%:"):
            directive = True
        at_line_start = False
        tokens.append((kind, tok, line))
        line += tok.count("\n")
    if directive:
        tokens.append(("EOL", "", line))
    return tokens


CPP = ["cpp", "-x", "c++", "-std=gnu++17", "-fpreprocessed", "-w"]
LINEMARKER = re.compile(r'^# (\d+) "')


def run_cpp(text):
    """cpp's output lines, each with the input line it comes from, or an
    error string."""
    p = subprocess.run(CPP, input=text.encode("latin-1"), capture_output=True, timeout=600)
    if p.returncode != 0:
        err = p.stderr.decode("latin-1").strip().splitlines()
        return None, "cpp: " + (err[0] if err else f"exit {p.returncode}")
    lines = []
    current = 1
    for line in p.stdout.decode("latin-1").split("\n"):
        m = LINEMARKER.match(line)
        if m:
            current = int(m.group(1))
            continue
        lines.append((line, current))
        current += 1
    return lines, None


def cpp_tokens(lines, line_map):
    """GCC's token stream from run_cpp's lines of one file: (key, original
    line) pairs, or an error string."""
    try:
        toks = c_lex("\n".join(text for text, _ in lines))
    except ValueError as e:
        return None, f"cpp output: {e}"

    def orig_line(i):
        spliced = lines[min(i, len(lines) - 1)][1] if lines else 1
        return line_map[min(max(spliced, 1), len(line_map)) - 1] if line_map else 1

    return [(f"{k} {t}", orig_line(i)) for k, t, i in toks], None


SEPARATOR = "__larkspire_corpus_file_end_{}__"


def cpp_tokens_many(spliced):
    """cpp_tokens for many (text, line map) pairs with one cpp run; files
    are run alone when the joined run fails or a file swallows the line
    that ends it (an open comment or raw string)."""
    joined = []
    starts = []
    line = 1
    for i, (text, _) in enumerate(spliced):
        starts.append(line)
        joined.append(text + "\n" + SEPARATOR.format(i) + "\n")
        line += text.count("\n") + 2
    out, err = run_cpp("".join(joined)) if len(spliced) > 1 else (None, "alone")
    chunks = []
    if out is not None:
        current = []
        for text, src in out:
            if text.strip() == SEPARATOR.format(len(chunks)):
                chunks.append(current)
                current = []
            else:
                current.append((text, src - starts[len(chunks)] + 1 if len(chunks) < len(starts) else src))
    if out is None or len(chunks) != len(spliced):
        results = []
        for text, line_map in spliced:
            lines, err = run_cpp(text)
            results.append(cpp_tokens(lines, line_map) if lines is not None else (None, err))
        return results
    return [cpp_tokens(chunk, line_map) for chunk, (_, line_map) in zip(chunks, spliced)]


def judge_c_many(pairs):
    results = []
    todo = []
    for orig, conv in pairs:
        r, a, b = read_pair(orig, conv)
        results.append(r)
        if b is None:
            continue
        sa = splice(a)
        sb = splice(b)
        for key, (text, _) in (("orig", sa), ("conv", sb)):
            try:
                r[f"comments_{key}"] = sum(1 for t in c_lex(text, keep_comments=True) if t[0] == "comment")
            except ValueError as e:
                r[f"{key}_error"] = f"lexer: {e}"
        if a != b and "orig_error" not in r:
            todo.append((r, sa, sb))
    toks_a = cpp_tokens_many([sa for _, sa, _ in todo])
    toks_b = cpp_tokens_many([sb for _, _, sb in todo])
    for (r, _, _), (ta, err_a), (tb, err_b) in zip(todo, toks_a, toks_b):
        if err_a:
            r["orig_error"] = err_a
        elif err_b:
            r["conv_error"] = err_b
        else:
            d = first_difference(ta, tb)
            if d:
                r["diff"] = d
    return results


# --- XML -------------------------------------------------------------------

def xml_events(data):
    """expat's events without comments, and the comment count. Character data
    is joined and its whitespace collapsed."""
    events = []
    comments = [0]
    text = []
    p = expat.ParserCreate()
    p.ordered_attributes = True

    def flush():
        if text:
            s = " ".join("".join(text).split())
            if s:
                events.append((f"text {s}", p.CurrentLineNumber))
            text.clear()

    def add(key):
        flush()
        events.append((key, p.CurrentLineNumber))

    def on_comment(_):
        comments[0] += 1

    p.StartElementHandler = lambda name, attrs: add(f"<{name} {attrs}>")
    p.EndElementHandler = lambda name: add(f"</{name}>")
    p.CharacterDataHandler = text.append
    p.ProcessingInstructionHandler = lambda target, d: add(f"<?{target} {' '.join(d.split())}?>")
    p.StartDoctypeDeclHandler = lambda name, sysid, pubid, has_internal: add(f"<!DOCTYPE {name} {sysid} {pubid}>")
    p.SkippedEntityHandler = lambda name, is_pe: add(f"&{name};")
    p.EntityDeclHandler = lambda name, is_pe, value, base, sysid, pubid, notation: add(f"<!ENTITY {name} {value} {sysid} {pubid}>")
    p.ElementDeclHandler = lambda name, model: add(f"<!ELEMENT {name} {model}>")
    p.AttlistDeclHandler = lambda el, attr, typ, default, required: add(f"<!ATTLIST {el} {attr} {typ} {default} {required}>")
    p.CommentHandler = on_comment
    p.Parse(data, True)
    flush()
    return events, comments[0]


def xmllint_errors(paths):
    """The files among paths that `xmllint --noout` rejects, with its first
    message for each."""
    errors = {}
    for i in range(0, len(paths), 200):
        chunk = paths[i:i + 200]
        p = subprocess.run(["xmllint", "--noout", "--nonet"] + chunk, capture_output=True, timeout=600)
        if p.returncode == 0:
            continue
        for line in p.stderr.decode("utf-8", "replace").splitlines():
            for path in chunk:
                if line.startswith(path + ":") and path not in errors:
                    errors[path] = line[len(path) + 1:].strip()
    return errors


def judge_xml_all(pairs):
    results = []
    changed = []
    for orig, conv in pairs:
        r, a, b = read_pair(orig, conv)
        results.append(r)
        if b is None:
            continue
        try:
            ea, r["comments_orig"] = xml_events(a)
        except expat.ExpatError as e:
            r["orig_error"] = f"expat: {e}"
            continue
        try:
            eb, r["comments_conv"] = xml_events(b)
        except expat.ExpatError as e:
            r["conv_error"] = f"expat: {e}"
            continue
        d = first_difference(ea, eb)
        if d:
            r["diff"] = d
        if a != b:
            changed.append(r)
    orig_bad = xmllint_errors([r["orig"] for r in changed])
    conv_bad = xmllint_errors([r["conv"] for r in changed if r["orig"] not in orig_bad])
    for r in changed:
        if r["orig"] in orig_bad:
            r["orig_note"] = f"xmllint: {orig_bad[r['orig']]}"
        elif r["conv"] in conv_bad:
            r["conv_error"] = f"xmllint: {conv_bad[r['conv']]}"
    return results


# --- CSS -------------------------------------------------------------------

CSS_TOKEN = re.compile(
    r"""
    (?P<comment>/\*.*?\*/)
  | (?P<open_comment>/\*)
  | (?P<ws>\s+)
  | (?P<string>"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')
  | (?P<url>url\(\s*[^"'()\s]*\s*\))
  | (?P<word>[-\w\#.%@!]+)
  | (?P<punct>.)
    """,
    re.S | re.X | re.I,
)


def css_lex(text):
    tokens = []
    comments = 0
    line = 1
    pos = 0
    while pos < len(text):
        m = CSS_TOKEN.match(text, pos)
        kind, tok = m.lastgroup, m.group(0)
        if kind == "open_comment":
            raise ValueError(f"unterminated comment on line {line}")
        if kind == "comment":
            comments += 1
        elif kind != "ws":
            tokens.append((f"{kind} {tok}", line))
        line += tok.count("\n")
        pos = m.end()
    return tokens, comments


def judge_text_lexer(pair, lexer):
    r, a, b = read_pair(*pair)
    if b is None:
        return r
    # A byte order mark is no token of the language.
    a, b = (x[3:] if x.startswith(b"\xef\xbb\xbf") else x for x in (a, b))
    a, b = a.decode("latin-1"), b.decode("latin-1")
    try:
        ta, r["comments_orig"] = lexer(a)
    except ValueError as e:
        r["orig_error"] = f"lexer: {e}"
        return r
    try:
        tb, r["comments_conv"] = lexer(b)
    except ValueError as e:
        r["conv_error"] = f"lexer: {e}"
        return r
    d = first_difference(ta, tb)
    if d:
        r["diff"] = d
    return r


# --- Pascal ----------------------------------------------------------------

PAS_TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<directive>\{\$[^}]*\}|\(\*\$.*?\*\))
  | (?P<comment>//[^\n]*|\{[^}]*\}|\(\*.*?\*\))
  | (?P<open_comment>\{|\(\*)
  | (?P<string>'(?:[^'\n]|'')*')
  | (?P<open_string>')
  | (?P<char>\#(?:\$[0-9A-Fa-f]+|[0-9]+))
  | (?P<number>\$[0-9A-Fa-f]+|%[01]+|&[0-7]+|[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)
  | (?P<ident>&?[A-Za-z_\x80-\xff][A-Za-z0-9_\x80-\xff]*)
  | (?P<punct>:=|<=|>=|<>|\.\.|\(\.|\.\)|\*\*|[-+*/]=|.)
    """,
    re.S | re.X,
)


def pascal_lex(text):
    """Comments do not nest; {$...} and (*$...*) are compiler directives,
    which are code."""
    tokens = []
    comments = 0
    line = 1
    pos = 0
    while pos < len(text):
        m = PAS_TOKEN.match(text, pos)
        kind, tok = m.lastgroup, m.group(0)
        if kind == "open_comment":
            raise ValueError(f"unterminated comment on line {line}")
        if kind == "open_string":
            raise ValueError(f"unterminated string on line {line}")
        if kind == "comment":
            comments += 1
        elif kind != "ws":
            key = tok.lower() if kind == "ident" else tok
            tokens.append((f"{kind} {key}", line))
        line += tok.count("\n")
        pos = m.end()
    return tokens, comments


# --- HTML ------------------------------------------------------------------

class HtmlEvents(HTMLParser):
    """Markup events without comments; <script> and <style> bodies are kept
    apart for the JavaScript and CSS judges."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.events = []
        self.comments = 0
        self.text = []
        self.raw_tag = None
        self.raw_line = 0
        self.raw = []
        self.scripts = []
        self.styles = []

    def flush(self):
        if self.text:
            s = " ".join("".join(self.text).split())
            if s:
                self.events.append((f"text {s}", self.getpos()[0]))
            self.text = []

    def add(self, key):
        self.flush()
        self.events.append((key, self.getpos()[0]))

    def handle_starttag(self, tag, attrs):
        self.add(f"<{tag} {attrs}>")
        if tag in ("script", "style"):
            self.raw_tag, self.raw_line, self.raw = tag, self.getpos()[0], []

    def handle_startendtag(self, tag, attrs):
        self.add(f"<{tag} {attrs}/>")

    def handle_endtag(self, tag):
        if self.raw_tag and tag == self.raw_tag:
            body = "".join(self.raw)
            (self.scripts if tag == "script" else self.styles).append((body, self.raw_line))
            self.events.append((f"<{tag} body #{len(self.scripts if tag == 'script' else self.styles)}>", self.raw_line))
            self.raw_tag = None
        self.add(f"</{tag}>")

    def handle_data(self, data):
        if self.raw_tag:
            self.raw.append(data)
        else:
            self.text.append(data)

    def handle_entityref(self, name):
        self.text.append(f"&{name};")

    def handle_charref(self, name):
        self.text.append(f"&#{name};")

    def handle_comment(self, data):
        self.flush()
        self.comments += 1

    def handle_decl(self, decl):
        self.add(f"<!{decl}>")

    def handle_pi(self, data):
        self.add(f"<?{data}>")

    def unknown_decl(self, data):
        self.add(f"<![{data}]>")


def html_parse(data):
    p = HtmlEvents()
    p.feed(data.decode("utf-8", "surrogateescape"))
    p.close()
    p.flush()
    return p


def judge_html_all(pairs):
    results = []
    script_pairs = []  # (result, index in results, orig body, conv body, line)
    for orig, conv in pairs:
        r, a, b = read_pair(orig, conv)
        results.append(r)
        if b is None:
            continue
        pa = html_parse(a)
        pb = html_parse(b)
        r["comments_orig"] = pa.comments
        r["comments_conv"] = pb.comments
        d = first_difference(pa.events, pb.events)
        if d:
            r["diff"] = d
            continue
        for (sa, line), (sb, _) in zip(pa.styles, pb.styles):
            try:
                ta, ca = css_lex(sa)
                r["comments_orig"] += ca
            except ValueError as e:
                r["orig_error"] = f"<style> on line {line}: {e}"
                break
            try:
                tb, cb = css_lex(sb)
                r["comments_conv"] += cb
            except ValueError as e:
                r["conv_error"] = f"<style> on line {line}: {e}"
                break
            d = first_difference(ta, tb)
            if d:
                d["orig_line"] += line - 1
                d["conv_line"] += line - 1
                r["diff"] = d
                break
        for (sa, line), (sb, _) in zip(pa.scripts, pb.scripts):
            script_pairs.append((r, sa, sb, line))
    if script_pairs:
        tmp = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"larkspire-script-pairs-{os.getpid()}.json")
        with open(tmp, "w") as f:
            json.dump([[sa, sb] for _, sa, sb, _ in script_pairs], f)
        p = subprocess.run(["node", os.path.join(HERE, "judge_js.js"), "--pairs", tmp], capture_output=True, check=True)
        os.unlink(tmp)
        for (r, _, _, line), s in zip(script_pairs, json.loads(p.stdout)):
            if "orig_error" in s:
                continue  # not JavaScript (a template, JSON): the markup judge only
            r["comments_orig"] += s.get("comments_orig", 0)
            r["comments_conv"] += s.get("comments_conv", 0)
            if "conv_error" in s and "conv_error" not in r:
                r["conv_error"] = f"<script> on line {line}: acorn: {s['conv_error']}"
            if "diff" in s and "diff" not in r:
                d = s["diff"]
                d["orig_line"] += line - 1
                d["conv_line"] += line - 1
                r["diff"] = d
    return results


# --- batch helpers -----------------------------------------------------------

def run_helper(cmd, pairs):
    lines = "".join(f"{a}\t{b}\n" for a, b in pairs)
    p = subprocess.run(cmd, input=lines.encode(), capture_output=True)
    if p.returncode != 0:
        sys.stderr.write(p.stderr.decode("utf-8", "replace"))
        raise SystemExit(f"judge: {cmd[0]} failed with status {p.returncode}")
    return [json.loads(line) for line in p.stdout.decode("utf-8", "replace").splitlines() if line.strip()]


def judge_language(lang, pairs):
    if lang == "c":
        chunks = [pairs[i:i + 50] for i in range(0, len(pairs), 50)]
        with concurrent.futures.ProcessPoolExecutor(WORKERS) as ex:
            return [r for chunk in ex.map(judge_c_many, chunks) for r in chunk]
    if lang == "js":
        return run_helper(["node", "--experimental-vm-modules", "--no-warnings", os.path.join(HERE, "judge_js.js")], pairs)
    if lang == "php":
        return run_helper(["php", "-d", "memory_limit=1G", os.path.join(HERE, "judge_php.php")], pairs)
    if lang == "ruby":
        return run_helper(["ruby", os.path.join(HERE, "judge_ruby.rb")], pairs)
    if lang == "xml":
        return judge_xml_all(pairs)
    if lang == "html":
        return judge_html_all(pairs)
    if lang == "css":
        return [judge_text_lexer(p, css_lex) for p in pairs]
    if lang == "pascal":
        return [judge_text_lexer(p, pascal_lex) for p in pairs]
    raise ValueError(lang)


# --- report ------------------------------------------------------------------

def context(path, line, radius=2):
    try:
        lines = read_bytes(path).decode("utf-8", "replace").split("\n")
    except OSError:
        return []
    lo = max(1, line - radius)
    hi = min(len(lines), line + radius)
    return [f"{n:6}| {lines[n - 1][:200]}" for n in range(lo, hi + 1)]


def error_line(message):
    """The line a tool's message names: "(12:4)", "line 12", ":12:"."""
    m = re.search(r"\((\d+):\d+\)|line (\d+)|:(\d+):", message)
    return int(next(g for g in m.groups() if g)) if m else None


def classify(r):
    if "orig_error" in r or r.get("conv_error") == "no converted copy":
        return "unjudged"
    if "conv_error" in r:
        return "rejected"
    if "diff" in r:
        return "changed"
    return "ok"


def drop_blank_lines(text):
    return re.sub(r"\n[ \t\r]*(?=\n)", "", text)


def breakage_kind(r):
    """The kind of the original token at the first difference (string,
    regexp, directive, ...) and the literal it is in, or the tool's message
    with numbers blanked."""
    d = r.get("diff")
    if d:
        word, _, text = d["orig"].partition(" ")
        if word == "<end>":
            return "token changed: end of file"
        text = text.removeprefix("^ ")
        kind = "token changed: " + word
        quote = {"'": "single-quoted", '"': "double-quoted", "`": "template"}.get(text[:1])
        if quote and word not in ("punct", "char") and not word.startswith("on_"):
            kind += f" ({quote})"
        if d.get("orig_context"):
            # Heredoc tags and %-literal delimiters vary; their kind does not.
            context = re.sub(r"^(on_heredoc_beg <<[-~]?['\"`]?)\S*", r"\1", d["orig_context"])
            context = re.sub(r"^(on_\w+ %[A-Za-z]?)\S*", r"\1", context)
            kind += f" in {context}"
        if d["orig"] != d["conv"] and drop_blank_lines(d["orig"]) == drop_blank_lines(d["conv"]):
            kind += ", only blank lines removed"
        return kind
    return "rejected: " + re.sub(r"\d+", "N", r.get("conv_error", ""))[:90]


def report(work, lang, results):
    corpus = os.path.join(work, "corpus", lang)
    rows = {"files": len(results), "rejected": 0, "changed": 0, "unjudged": 0, "comments_orig": 0, "comments_left": 0}
    broken = []
    for r in results:
        kind = classify(r)
        if kind in rows:
            rows[kind] += 1
        if kind in ("rejected", "changed"):
            broken.append(r)
        if kind != "unjudged":
            rows["comments_orig"] += r.get("comments_orig", 0)
            rows["comments_left"] += r.get("comments_conv", 0)
    rows["broken"] = rows["rejected"] + rows["changed"]
    kinds = {}
    for r in broken:
        k = breakage_kind(r)
        kinds[k] = kinds.get(k, 0) + 1
    rows["kinds"] = sorted(kinds.items(), key=lambda kv: (-kv[1], kv[0]))
    os.makedirs(os.path.join(work, "report"), exist_ok=True)
    with open(os.path.join(work, "report", f"{lang}.jsonl"), "w") as f:
        for r in results:
            f.write(json.dumps(r) + "\n")
    with open(os.path.join(work, "report", f"{lang}-broken.txt"), "w", errors="backslashreplace") as f:
        for r in sorted(broken, key=lambda r: r["orig"]):
            source = "/" + os.path.relpath(r["orig"], corpus)
            f.write(f"== {source}\n")
            if "conv_error" in r:
                f.write(f"   rejected: {r['conv_error']}\n")
                line = error_line(r["conv_error"])
                if line and "diff" not in r:
                    f.write("   converted:\n")
                    f.writelines(text + "\n" for text in context(r["conv"], line))
            d = r.get("diff")
            if d:
                f.write(f"   first difference: original line {d['orig_line']}: {d['orig'][:160]!r}\n")
                f.write(f"                     converted line {d['conv_line']}: {d['conv'][:160]!r}\n")
                f.write("   original:\n")
                f.writelines(line + "\n" for line in context(r["orig"], d["orig_line"]))
                f.write("   converted:\n")
                f.writelines(line + "\n" for line in context(r["conv"], d["conv_line"]))
            f.write("\n")
    with open(os.path.join(work, "report", f"{lang}-unjudged.txt"), "w", errors="backslashreplace") as f:
        for r in sorted(results, key=lambda r: r["orig"]):
            if classify(r) == "unjudged":
                f.write(f"/{os.path.relpath(r['orig'], corpus)}: {r.get('orig_error') or r['conv_error']}\n")
    notes = [r for r in results if "note" in r]
    if notes:
        with open(os.path.join(work, "report", f"{lang}-notes.txt"), "w") as f:
            for r in sorted(notes, key=lambda r: r["orig"]):
                f.write(f"/{os.path.relpath(r['orig'], corpus)}: {r['note']}\n")
    rows["notes"] = len(notes)
    return rows


# --- working comments ---------------------------------------------------------

LICENCE = re.compile(rb"SPDX-License-Identifier|@license|@preserve|/\*!")
HTML_WORKING = re.compile(r"^(\[if|<!\[endif\]|#(include|echo|config|exec|fsize|flastmod|printenv|set|if|elif|else|endif)\b|\s*/?ko(\s|$))")
FALL = re.compile(rb"fall", re.I)


class CommentCollector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.found = []

    def handle_comment(self, data):
        if HTML_WORKING.match(data):
            self.found.append(data.strip())


def html_working(data):
    parser = CommentCollector()
    try:
        parser.feed(data.decode("utf-8", "replace"))
        parser.close()
    except Exception:  # a parser that gives up finds nothing more
        pass
    return parser.found


def gcc_fallthrough_ok(path):
    """GCC with -Wimplicit-fallthrough -Werror accepts the file (None when
    GCC cannot judge it at all, such as a header it cannot find)."""
    r = subprocess.run(["gcc", "-fsyntax-only", "-x", "c", "-w", "-Wimplicit-fallthrough=3",
                        "-Werror=implicit-fallthrough", path], capture_output=True, text=True)
    if r.returncode == 0:
        return True
    return False if "implicit-fallthrough" in r.stderr else None


def working_lost(lang, r):
    """How many comments that do work the copy lost: licence notices in
    every language (their comment tokens), HTML conditional comments, SSI
    and Knockout bindings (an HTML parser's comments), and for C a file GCC
    accepted with -Wimplicit-fallthrough -Werror that the copy fails.
    Ruby's magic comments come from its judge (Ripper)."""
    if classify(r) == "unjudged":
        return 0
    a, b = read_bytes(r["orig"]), read_bytes(r["conv"])
    if a == b:
        return r.get("working_lost", 0)
    lost = r.get("working_lost", 0)
    lost += max(0, len(LICENCE.findall(a)) - len(LICENCE.findall(b)))
    if lang in ("html", "xml"):
        left = html_working(b)
        for comment in html_working(a):
            if comment in left:
                left.remove(comment)
            else:
                lost += 1
    if lang == "c" and FALL.search(a) and gcc_fallthrough_ok(r["orig"]) and gcc_fallthrough_ok(r["conv"]) is False:
        lost += 1
    return lost


def pairs_for(work, lang):
    corpus = os.path.join(work, "corpus", lang)
    out = os.path.join(work, "out", lang)
    pairs = []
    for root, dirs, files in os.walk(corpus):
        dirs.sort()
        for name in sorted(files):
            orig = os.path.join(root, name)
            pairs.append((orig, os.path.join(out, os.path.relpath(orig, corpus))))
    return pairs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("work")
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    only = [x for x in args.only.split(",") if x]
    table = []
    for lang in LANGS:
        if only and lang not in only:
            continue
        if not os.path.isdir(os.path.join(args.work, "corpus", lang)):
            continue
        results = judge_language(lang, pairs_for(args.work, lang))
        rows = report(args.work, lang, results)
        rows["working_lost"] = sum(working_lost(lang, r) for r in results)
        try:
            with open(os.path.join(args.work, "times", lang)) as f:
                rows["seconds"] = f.read().strip()
        except OSError:
            rows["seconds"] = "-"
        table.append((lang, rows))
        print(f"judged {lang}: {rows['files']} files", file=sys.stderr)
    header = (f"{'language':10} {'files':>6} {'broken':>7} {'rejected':>9} {'changed':>8} {'unjudged':>9} "
              f"{'comments':>9} {'left':>7} {'working lost':>13} {'convert s':>10}")
    lines = [header, "-" * len(header)]
    total = {k: 0 for k in ("files", "broken", "rejected", "changed", "unjudged", "comments_orig", "comments_left",
                            "working_lost")}
    for lang, r in table:
        lines.append(f"{lang:10} {r['files']:6} {r['broken']:7} {r['rejected']:9} {r['changed']:8} {r['unjudged']:9} "
                     f"{r['comments_orig']:9} {r['comments_left']:7} {r['working_lost']:13} {r['seconds']:>10}")
        for k in total:
            total[k] += r[k]
    lines.append(f"{'all':10} {total['files']:6} {total['broken']:7} {total['rejected']:9} {total['changed']:8} "
                 f"{total['unjudged']:9} {total['comments_orig']:9} {total['comments_left']:7} {total['working_lost']:13}")
    text = "\n".join(lines) + "\n"
    kind_lines = []
    for lang, r in table:
        for kind, count in r["kinds"]:
            kind_lines.append(f"{lang:10} {count:6}  {kind}")
    with open(os.path.join(args.work, "report", "kinds.txt"), "w") as f:
        f.write("broken files by the first difference's original token (or the tool's message)\n")
        f.write("\n".join(kind_lines) + "\n")
    with open(os.path.join(args.work, "report", "summary.txt"), "w") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
