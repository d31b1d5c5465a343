// Judges converted JavaScript files against their originals, many files per
// process. Reads "ORIGINAL<TAB>CONVERTED" lines on standard input and writes
// one JSON object per line: comment counts, tokenizer or `node --check`
// errors, and the first token difference.
//
//   node --experimental-vm-modules judge_js.js [--no-node-check] < pairs.tsv
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const vm = require('vm');
const acorn = require(path.join(__dirname, 'node_modules', 'acorn'));

const nodeCheck = !process.argv.includes('--no-node-check');

// Tokens as [key, line]; the key holds the token type, its source text and
// whether a line break precedes it (automatic semicolon insertion depends on
// that, and a comment spanning lines counts as a break).
function tokenize(src, sourceType) {
  const comments = [];
  const tokens = [];
  const opts = {
    ecmaVersion: 'latest',
    sourceType,
    allowHashBang: true,
    allowReturnOutsideFunction: true,
    allowImportExportEverywhere: true,
    allowAwaitOutsideFunction: true,
    locations: true,
    onComment: (block, text, start, end) => comments.push({ start, end }),
  };
  let prevEnd = 0;
  for (const tok of acorn.tokenizer(src, opts)) {
    if (tok.type === acorn.tokTypes.eof) break;
    const gap = src.slice(prevEnd, tok.start);
    const nl = tokens.length > 0 && /[\n\r\u2028\u2029]/.test(gap);
    tokens.push([`${tok.type.label}${nl ? ' ^' : ''} ${src.slice(tok.start, tok.end)}`, tok.loc.start.line]);
    prevEnd = tok.end;
  }
  // A "#!" line is not a comment to remove.
  const counted = comments.filter((c) => !(c.start === 0 && src.startsWith('#!')));
  return { tokens, comments: counted.length };
}

function lex(src) {
  try {
    return tokenize(src, 'script');
  } catch (e) {
    try {
      return tokenize(src, 'module');
    } catch (e2) {
      return { error: `${e.message}` };
    }
  }
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    if (a[i][0] !== b[i][0]) return { index: i, orig: a[i], conv: b[i] };
  }
  if (a.length === b.length) return null;
  return { index: n, orig: a[n] || ['<end>', a.length ? a[a.length - 1][1] : 1], conv: b[n] || ['<end>', b.length ? b[b.length - 1][1] : 1] };
}

// The syntax check of `node --check` in this process: V8 compiles the file
// as a CommonJS module body, or failing that as an ES module (this helper
// runs with --experimental-vm-modules).
function syntaxError(src, filename) {
  try {
    vm.compileFunction(src, ['exports', 'require', 'module', '__filename', '__dirname'], { filename });
    return null;
  } catch (e) {
    try {
      new vm.SourceTextModule(src, { identifier: filename });
      return null;
    } catch (e2) {
      return `${e.name}: ${e.message}`;
    }
  }
}

function judge(orig, conv) {
  const result = { orig, conv };
  const a = fs.readFileSync(orig, 'utf8');
  let b;
  try {
    b = fs.readFileSync(conv, 'utf8');
  } catch (e) {
    result.conv_error = 'no converted copy';
    return result;
  }
  const la = lex(a);
  const lb = lex(b);
  if (la.error) result.orig_error = `acorn: ${la.error}`;
  else result.comments_orig = la.comments;
  if (lb.error) result.conv_error = `acorn: ${lb.error}`;
  else result.comments_conv = lb.comments;
  if (!la.error && !lb.error) {
    const d = firstDifference(la.tokens, lb.tokens);
    if (d) result.diff = { orig_line: d.orig[1], conv_line: d.conv[1], orig: d.orig[0], conv: d.conv[0] };
  }
  // Same bytes cannot change meaning; the syntax check only for changed files.
  if (nodeCheck && a !== b && !result.orig_error) {
    const origCheck = syntaxError(a, orig);
    if (origCheck) result.orig_note = `node --check: ${origCheck}`;
    else {
      const convCheck = syntaxError(b, conv);
      if (convCheck && !result.conv_error) result.conv_error = `node --check: ${convCheck}`;
    }
  }
  return result;
}

async function main() {
  const pairs = [];
  const rl = readline.createInterface({ input: process.stdin });
  for await (const line of rl) {
    if (!line) continue;
    const [orig, conv] = line.split('\t');
    pairs.push([orig, conv]);
  }
  for (const [orig, conv] of pairs) {
    let r;
    try {
      r = judge(orig, conv);
    } catch (e) {
      r = { orig, conv, orig_error: `judge: ${e.message}` };
    }
    process.stdout.write(JSON.stringify(r) + '\n');
  }
}

// Judges the bodies of HTML <script> elements: "--pairs FILE" names a JSON
// array of [original, converted] texts; prints one result per pair.
if (process.argv[2] === '--pairs') {
  const pairs = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
  const out = pairs.map(([a, b]) => {
    const la = lex(a);
    const lb = lex(b);
    const r = {};
    if (la.error) r.orig_error = la.error;
    else r.comments_orig = la.comments;
    if (lb.error) r.conv_error = lb.error;
    else r.comments_conv = lb.comments;
    if (!la.error && !lb.error) {
      const d = firstDifference(la.tokens, lb.tokens);
      if (d) r.diff = { orig_line: d.orig[1], conv_line: d.conv[1], orig: d.orig[0], conv: d.conv[0] };
    }
    return r;
  });
  process.stdout.write(JSON.stringify(out));
} else {
  main();
}
