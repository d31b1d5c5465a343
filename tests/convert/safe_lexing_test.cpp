// Safe lexing end to end: real files in a temporary folder go through a
// check run and a convert run, once with CheckBox12 ticked and once
// without. Each case is a few lines of code that the plain reading
// breaks or misreads; with the box off the result stays what it always
// was.
#include <cstdint>
#include <map>

#include "convert_test_support.h"

namespace larkspire::test {
namespace {

// One row drives two full runs: `safe` is what the ticked run must give and `today` what the
// unticked run must give. The rows are filled by position and the five fields share one type, so
// two swapped strings still compile and only show up as a failing comparison.
struct Case {
  const char* name;
  const char* file;    // its extension picks the language
  // A C string turned into a `std::string` ends at its first zero byte, so a case can't carry one
  // inside its source.
  const char* source;
  const char* safe;    // converted with safe lexing
  // This pins the result of the plain reading even where that result is broken code. It is there
  // to notice change, not to describe good output.
  const char* today;   // converted without it
};

// Checks and converts `c.file` holding `c.source`; the converted bytes.
std::string Convert(const Case& c, bool safeLexing) {
  // Each call gets its own folder, so the second run of a case can't read a file that the first
  // one left in `dst`.
  TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  WriteBytes(src + "/" + c.file, c.source);
  // A new form for each call keeps the list and the boxes of one run out of the next.
  Rig rig;
  rig.SetFolders(src, dst);
  // The box has to be set before the check run, because the reading is chosen there. Setting it
  // between the two clicks would leave the list as it was read.
  rig.form.CheckBox12.SetChecked(safeLexing);
  // The check run fills the list of comments and the convert run below cuts by that list, so the
  // two clicks can't change places.
  rig.form.BitBtn3.Click();
  rig.form.BitBtn4.Click();
  // The converted file keeps its relative name, so the same `c.file` finds it under `dst`.
  return ReadBytes(dst + "/" + c.file);
}

// Runs each case with the box ticked and then unticked. The checks are EXPECT, so one failing case
// doesn't hide those after it, and the trace puts the case's name into the failure message.
void RunCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(Convert(c, true)), Visible(c.safe));
    EXPECT_EQ(Visible(Convert(c, false)), Visible(c.today));
  }
}

// Strings, template literals and regexes have to be stepped over as wholes before a comment marker
// counts. Whether `/` divides or opens a regex depends on what stands before it: after the name
// `width` it divides, after the keyword `return` it opens a regex.
TEST(SafeLexing, JavaScript) {
  RunCases({
      {"regex holding //", "a.js",
       "const isLineComment = /^\\/\\//; // starts with two slashes\n"
       "module.exports = isLineComment;\n",
       "const isLineComment = /^\\/\\//; \n"
       "module.exports = isLineComment;\n",
       "const isLineComment = /^\\/\\\n"
       "module.exports = isLineComment;\n"},
      {"template literal holding //", "b.js",
       "const cdn = `//${host}/lib.js`; // protocol-relative\n"
       "load(cdn);\n",
       "const cdn = `//${host}/lib.js`; \n"
       "load(cdn);\n",
       "const cdn = `\n"
       "load(cdn);\n"},
      {"glob in single quotes", "c.js",
       "const sources = 'src/**/*.ts'; // compiled\n"
       "build(sources);\n",
       "const sources = 'src/**/*.ts'; \n"
       "build(sources);\n",
       // "/**/" inside the string was cut as a comment.
       "const sources = 'src*.ts'; \n"
       "build(sources);\n"},
      {"template literal over lines", "d.js",
       "const usage = `usage:\n"
       "  cp src/* dest/\n"
       "`; // help text\n"
       "print(usage);\n",
       "const usage = `usage:\n"
       "  cp src/* dest/\n"
       "`; \n"
       "print(usage);\n",
       "const usage = `usage:\n"
       "  cp src\n"},
      {"division, not a regex", "e.js",
       "const ratio = width / height / 2; // half the aspect\n",
       "const ratio = width / height / 2; \n",
       "const ratio = width / height / 2; \n"},
      {"shebang and a comment after a keyword regex", "f.js",
       "#!/usr/bin/env node\n"
       "if (ok) return /\\/*$/.test(p); // trailing slashes\n",
       "#!/usr/bin/env node\n"
       "if (ok) return /\\/*$/.test(p); \n",
       "#!/usr/bin/env node\n"
       "if (ok) return /\\\n"},
  });
}

// PHP mixes markup with code, so the same characters mean different things on each side of the
// tags. `//` in a paragraph is text, and a line comment stops before `?>`; cutting to the line's
// end would take the closing tag with it and turn the markup that follows into code.
TEST(SafeLexing, Php) {
  // `#[Pure]` opens an attribute, not a `#` comment. A script of type `text/template` holds no
  // JavaScript, so its `//` stays, while a plain script body loses its comment. In the heredoc
  // case the closing `SQL;` is indented and still ends the text; missing it would leave the last
  // line's comment uncut.
  RunCases({
      {"patterns in single quotes", "a.php",
       "<?php\n"
       "$path = preg_replace('~^/*~', '', $path); // strip leading slashes\n"
       "$relative = preg_match('#^//#', $url); // protocol-relative\n",
       "<?php\n"
       "$path = preg_replace('~^/*~', '', $path); \n"
       "$relative = preg_match('#^//#', $url); \n",
       "<?php\n"
       "$path = preg_replace('~^\n"},
      {"a line comment ends at ?>", "b.php",
       "<h1><?php echo $title; // the heading ?></h1>\n"
       "<p>Paths look like //server/share.</p>\n",
       "<h1><?php echo $title; ?></h1>\n"
       "<p>Paths look like //server/share.</p>\n",
       "<h1><?php echo $title; \n"
       "<p>Paths look like \n"},
      {"heredoc and nowdoc", "c.php",
       "<?php\n"
       "$sql = <<<SQL\n"
       "  SELECT '//' AS sep -- keep\n"
       "  SQL;\n"
       "$raw = <<<'TXT'\n"
       "/* literal */\n"
       "TXT;\n"
       "run($sql, $raw); // go\n",
       "<?php\n"
       "$sql = <<<SQL\n"
       "  SELECT '//' AS sep -- keep\n"
       "  SQL;\n"
       "$raw = <<<'TXT'\n"
       "/* literal */\n"
       "TXT;\n"
       "run($sql, $raw); \n",
       "<?php\n"
       "$sql = <<<SQL\n"
       "  SELECT '\n"
       "  SQL;\n"
       "$raw = <<<'TXT'\n"
       "TXT;\n"
       "run($sql, $raw); \n"},
      {"markup, a script and an attribute", "d.html",
       "<a href='//cdn.example.com/x.css'>style</a>\n"
       "<script>\n"
       "var shares = []; // filled later\n"
       "</script>\n"
       "<?php #[Pure] function f() {} /* helper */ ?>\n",
       "<a href='//cdn.example.com/x.css'>style</a>\n"
       "<script>\n"
       "var shares = []; \n"
       "</script>\n"
       "<?php #[Pure] function f() {}  ?>\n",
       "<a href='\n"
       "<script>\n"
       "var shares = []; \n"
       "</script>\n"
       "<?php #[Pure] function f() {}  ?>\n"},
      {"script and style bodies", "e.htm",
       "<style>p { margin: 0 } /* tight */</style>\n"
       "<script type=\"text/template\"><p>// shown as is</p></script>\n"
       "<script>init(); // start </script><p>done</p>\n",
       "<style>p { margin: 0 } </style>\n"
       "<script type=\"text/template\"><p>// shown as is</p></script>\n"
       "<script>init(); </script><p>done</p>\n",
       "<style>p { margin: 0 } </style>\n"
       "<script type=\"text/template\"><p>\n"
       "<script>init(); \n"},
  });
}

// The same `) /` is read two ways here: after the parameters of a `def` it opens a regex, after
// the call `a.f(1)` it divides. Taking the second for a regex would swallow the comment behind it,
// taking the first for a division would cut at the `#` of the interpolation.
TEST(SafeLexing, Ruby) {
  // In the `=begin` case the plain reading starts at the quoted `=begin` and stops at the quoted
  // `=end`, which leaves the two stray quotes. It also leaves ` of notes`, while safe lexing drops
  // the whole `=end` line. In `?# # the character` the first `#` is a character literal and only
  // the second starts a comment. A shebang begins with `#` too, and must stay.
  RunCases({
      {"a regex right after a def's parameters, a division after a call's", "d.rb",
       "def make(str) /([#{Regexp.escape(str)}])/n end # helper\n"
       "x = a.f(1) / 2 # half\n",
       "def make(str) /([#{Regexp.escape(str)}])/n end \n"
       "x = a.f(1) / 2 \n",
       "def make(str) /([\n"
       "x = a.f(1) / 2 \n"},
      {"shebang, # in single quotes and a %w list", "a.rb",
       "#!/usr/bin/env ruby\n"
       "desc 'Range#== compares ends' # spec title\n"
       "COLORS = %w[red #fff blue] # palette\n",
       "#!/usr/bin/env ruby\n"
       "desc 'Range#== compares ends' \n"
       "COLORS = %w[red #fff blue] \n",
       "desc 'Range\n"
       "COLORS = %w[red \n"},
      {"regex, ?# and a heredoc", "b.rb",
       "anchor = url[/#(.*)/, 1] # the fragment\n"
       "hash = ?# # the character\n"
       "text = <<~EOS\n"
       "  # Title\n"
       "EOS\n",
       "anchor = url[/#(.*)/, 1] \n"
       "hash = ?# \n"
       "text = <<~EOS\n"
       "  # Title\n"
       "EOS\n",
       "anchor = url[/\n"
       "hash = ?\n"
       "text = <<~EOS\n"
       "EOS\n"},
      {"=begin counts only at a line's start", "c.rb",
       "START = '=begin' # embedded documents\n"
       "STOP = '=end'\n"
       "=begin\n"
       "Notes.\n"
       "=end of notes\n"
       "run(START, STOP)\n",
       "START = '=begin' \n"
       "STOP = '=end'\n"
       "run(START, STOP)\n",
       "START = '\n"
       "'\n"
       " of notes\n"
       "run(START, STOP)\n"},
      {"__END__ ends the code", "d.rb",
       "puts DATA.read # print the data\n"
       "__END__\n"
       "# data, not a comment\n",
       "puts DATA.read \n"
       "__END__\n"
       "# data, not a comment\n",
       "puts DATA.read \n"
       "__END__\n"},
  });
}

// Quotes count inside a tag but not inside a comment, and `//` is no comment marker in XML text.
// In the first case the plain reading loses everything after `<screens>` because of one quote
// inside the comment. A comment that had its line to itself takes the line with it, so no blank
// line is left.
TEST(SafeLexing, Xml) {
  RunCases({
      {"a quote inside a comment", "a.xml",
       "<screens>\n"
       "  <!-- sizes in inches (\") -->\n"
       "  <screen size=\"13\"/>\n"
       "</screens>\n",
       "<screens>\n"
       "  <screen size=\"13\"/>\n"
       "</screens>\n",
       "<screens>\n"},
      {"CDATA, attributes and text", "b.xml",
       "<doc>\n"
       "  <code><![CDATA[ <!-- kept --> ]]></code>\n"
       "  <link href=\"a<!--b\">//cdn.example.com/x.js</link>\n"
       "</doc>\n",
       "<doc>\n"
       "  <code><![CDATA[ <!-- kept --> ]]></code>\n"
       "  <link href=\"a<!--b\">//cdn.example.com/x.js</link>\n"
       "</doc>\n",
       "<doc>\n"
       "  <code><![CDATA[  ]]></code>\n"
       "  <link href=\"a<!--b\">\n"
       "</doc>\n"},
  });
}

// A directive ends at the end of its line unless a backslash or an open block comment carries it
// on. Cutting a comment must therefore not move that end: a lost backslash would cut the macro
// short, and a lost line after a trailing backslash would pull the next line into it.
TEST(SafeLexing, CAndCpp) {
  RunCases({
      {"a block comment that carries a directive on", "d.h",
       "#define X 1 /* one\n"
       "plus */ + 2\n"
       "#define Y 2 /* two */\n",
       "#define X 1 /* one\n"
       "plus */ + 2\n"
       "#define Y 2 \n",
       "#define X 1 \n"
       " + 2\n"
       "#define Y 2 \n"},
      {"character literals", "a.c",
       "if (c == '\"') quoted = !quoted; // toggle\n"
       "if (c == '/') ++slashes; /* count */\n",
       "if (c == '\"') quoted = !quoted; \n"
       "if (c == '/') ++slashes; \n",
       "if (c == '\"') quoted = !quoted; // toggle\n"
       "if (c == '/') ++slashes; \n"},
      {"raw string over lines", "b.cpp",
       "const char* help = R\"(usage: tool [options]\n"
       "  -o FILE   // output file\n"
       ")\"; // printed by --help\n",
       "const char* help = R\"(usage: tool [options]\n"
       "  -o FILE   // output file\n"
       ")\"; \n",
       "const char* help = R\"(usage: tool [options]\n"
       "  -o FILE   \n"
       ")\"; // printed by --help\n"},
      {"digit separators", "c.cpp",
       "constexpr long kMax = 1'000'000; // a million\n",
       "constexpr long kMax = 1'000'000; \n",
       "constexpr long kMax = 1'000'000; \n"},
      {"a // comment carried on by a backslash", "d.c",
       "// Windows paths end in C:\\dir\\\n"
       "int hidden = 1;\n"
       "int shown = 2;\n",
       "int shown = 2;\n",
       "int hidden = 1;\n"
       "int shown = 2;\n"},
      {"a macro's blank last line and a comment line inside it stay lines", "f.h",
       "#define FIELDS \\\n"
       "  int a;      \\\n"
       "  /* end */\n"
       "#define MORE \\\n"
       "  int b;   \\\n"
       "\n"
       "#endif // F_H\n",
       "#define FIELDS \\\n"
       "  int a;      \\\n"
       "  \n"
       "#define MORE \\\n"
       "  int b;   \\\n"
       "\n"
       "#endif \n",
       "#define FIELDS \\\n"
       "  int a;      \\\n"
       "#define MORE \\\n"
       "  int b;   \\\n"
       "#endif \n"},
      {"a block comment taking a macro line's backslash", "g.h",
       "#define INIT(x) \\\n"
       "  { .a = (x), /* the first \\\n"
       "                 field */ \\\n"
       "    .b = 0 }\n"
       "int after;\n",
       "#define INIT(x) \\\n"
       "  { .a = (x), \\\n"
       " \\\n"
       "    .b = 0 }\n"
       "int after;\n",
       "#define INIT(x) \\\n"
       "  { .a = (x), \n"
       " \\\n"
       "    .b = 0 }\n"
       "int after;\n"},
      {"a block comment opening a macro's continued line", "h.h",
       "#define F(x) \\\n"
       "  /* the value \\\n"
       "     doubled */ \\\n"
       "  ((x) * 2)\n",
       "#define F(x) \\\n"
       "  \\\n"
       " \\\n"
       "  ((x) * 2)\n",
       "#define F(x) \\\n"
       " \\\n"
       "  ((x) * 2)\n"},
      {"a comment between two names", "e.c",
       "#define PASTE(a, b) a/**/b\n",
       "#define PASTE(a, b) a b\n",
       "#define PASTE(a, b) ab\n"},
  });
}

// Each of these languages has its own quoting. Pascal writes a quote inside a string as two, so
// `It''s` doesn't end it. Visual Basic has no escapes, so `"C:\"` is complete and the `'` after it
// starts a comment; the plain reading sees the string as still open and leaves the comment in.
TEST(SafeLexing, PascalVisualBasicAndCss) {
  // `{$...}` looks like a Pascal comment but instructs the compiler, so with the box ticked it
  // stays, while the plain reading removes those lines. The `(* *)` line is expected unchanged
  // both ways. In the CSS case the address in `url(...)` has no quotes, so its `//` must be
  // recognised by the `url(` before it.
  RunCases({
      {"Pascal strings with doubled quotes", "a.pas",
       "WriteLn('It''s { not a comment }'); // greet\n",
       "WriteLn('It''s { not a comment }'); \n",
       "WriteLn('It''s '); \n"},
      {"Pascal directives", "b.pas",
       "{$mode objfpc}{$H+}\n"
       "{$I version.inc}\n"
       "unit Tools; { helpers }\n"
       "(*$R *.res*) (* old style *)\n",
       "{$mode objfpc}{$H+}\n"
       "{$I version.inc}\n"
       "unit Tools; \n"
       "(*$R *.res*) (* old style *)\n",
       "unit Tools; \n"
       "(*$R *.res*) (* old style *)\n"},
      {"Visual Basic has no backslash escapes", "c.vb",
       "Dim root = \"C:\\\" ' the drive\n",
       "Dim root = \"C:\\\" \n",
       "Dim root = \"C:\\\" ' the drive\n"},
      {"CSS url without quotes", "d.css",
       ".logo { background: url(//cdn.example.com/logo.png); } /* brand */\n",
       ".logo { background: url(//cdn.example.com/logo.png); } \n",
       ".logo { background: url(\n"},
  });
}

// Faults found on real code after the feature landed, one case each.
TEST(SafeLexing, FoundOnRealCode) {
  // Several cases expect the same text both ways, such as `$$` in an interpolation and the
  // operator symbols. They guard against the finer reading taking `:/` or `def /` for the start of
  // a regex and so missing the comments behind it. The `#` notes inside the `/x` regex stay, being
  // part of the literal, and only the one after its end is cut.
  RunCases({
      {"blank lines inside a template literal stay", "a.js",
       "const usage = `tool [options]\n"
       "\n"
       "  -h   help`; // usage text\n",
       "const usage = `tool [options]\n"
       "\n"
       "  -h   help`; \n",
       "const usage = `tool [options]\n"
       "  -h   help`; \n"},
      {"$$ inside an interpolation", "b.rb",
       "path = \"#{prefix}-#{$$}-#{seq}\" # unique\n"
       "run(path)\n",
       "path = \"#{prefix}-#{$$}-#{seq}\" \n"
       "run(path)\n",
       "path = \"#{prefix}-#{$$}-#{seq}\" \n"
       "run(path)\n"},
      {"a quoted heredoc id with punctuation", "c.rb",
       "class_eval <<-'end;', __FILE__, __LINE__ + 1\n"
       "  # kept in the string\n"
       "end;\n",
       "class_eval <<-'end;', __FILE__, __LINE__ + 1\n"
       "  # kept in the string\n"
       "end;\n",
       "class_eval <<-'end;', __FILE__, __LINE__ + 1\n"
       "end;\n"},
      {"an extended regex over lines", "d.rb",
       "ID = /\n"
       "  (\\d+) # the number\n"
       "  [#\\/] # a separator\n"
       "/x # extended\n",
       "ID = /\n"
       "  (\\d+) # the number\n"
       "  [#\\/] # a separator\n"
       "/x \n",
       "ID = /\n"
       "  (\\d+) \n"
       "  [\n"
       "/x \n"},
      {"operator symbols and methods", "e.rb",
       "OPS = [:/, :%, :<<] # arithmetic\n"
       "def /(other) # divide\n"
       "  calculate(:/, other)\n"
       "end\n",
       "OPS = [:/, :%, :<<] \n"
       "def /(other) \n"
       "  calculate(:/, other)\n"
       "end\n",
       "OPS = [:/, :%, :<<] \n"
       "def /(other) \n"
       "  calculate(:/, other)\n"
       "end\n"},
      {"comments in a document type's internal subset", "f.xml",
       "<!DOCTYPE doc [\n"
       "<!-- the 'id' attribute isn't optional -->\n"
       "]>\n"
       "<doc id=\"a\"><!-- body --></doc>\n",
       "<!DOCTYPE doc [\n"
       "]>\n"
       "<doc id=\"a\"></doc>\n",
       "<!DOCTYPE doc [\n"
       "]>\n"
       "<doc id=\"a\"></doc>\n"},
  });
}

// Rows and cuts agree: a ticked row cuts its own comment, an unticked one
// on the same line stays, and the keep rules still decide for line
// comments.
TEST(SafeLexing, EachTickedRowCutsItsOwnComment) {
  // Unlike the cases above, this one changes the list between the check and the convert run, so it
  // can't go through `Convert`.
  TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  // The Japanese text is written as UTF-8 bytes, so the file on disk doesn't depend on the
  // encoding the compiler assumes for this source.
  WriteBytes(src + "/a.c",
             "int a; /* keep */ int b; // drop\n"
             "int c; // \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"
             "int d; /* x */ // y\n");
  Rig rig;
  rig.SetFolders(src, dst);
  rig.form.CheckBox12.SetChecked(true);
  // The rows must exist before one can be unticked, so the check comes ahead of the edit to the
  // grid.
  rig.form.BitBtn3.Click();
  TStringGrid& grid = rig.form.StringGrid1;
  ASSERT_TRUE(grid.CellEquals(colMarker, 1, u"/* */"));
  // "0" is the mark of an unticked row.
  grid.SetCell(colCheck, 1, u"0");
  rig.form.CheckBox4.SetChecked(true);  // Japanese comments stay
  rig.form.BitBtn4.Click();
  EXPECT_EQ(ReadBytes(dst + "/a.c"),
            "int a; /* keep */ int b; \n"
            "int c; // \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"
            "int d;  \n");
}

// The box is read when the check starts: a list made without it is cut as
// it was read, whatever the box says by the time of the convert run.
TEST(SafeLexing, TheConvertRunCutsByTheReadingOfItsList) {
  // This line comes out differently under the two readings, so the result shows which of them was
  // used.
  const char* source = "const re = /\\/\\//; // two slashes\n";
  // Both directions are tried, since a convert run that always used one fixed reading would pass
  // one of them.
  for (const bool checkedSafely : {false, true}) {
    SCOPED_TRACE(checkedSafely ? "checked with the box" : "checked without it");
    TempDir dir;
    const std::string src = dir / "src", dst = dir / "dst";
    WriteBytes(src + "/a.js", source);
    Rig rig;
    rig.SetFolders(src, dst);
    rig.form.CheckBox12.SetChecked(checkedSafely);
    rig.form.BitBtn3.Click();
    // The box is flipped after the list is made. A convert run that looked at it again would give
    // the other result in both rounds.
    rig.form.CheckBox12.SetChecked(!checkedSafely);
    rig.form.BitBtn4.Click();
    // Read without the box, the first `//` is the second escaped slash together with the closing
    // one, so the line is cut to `const re = /\/\`.
    EXPECT_EQ(ReadBytes(dst + "/a.js"), checkedSafely ? "const re = /\\/\\//; \n" : "const re = /\\/\\\n");
  }
}

// Folds a file into 64 bits, so the expected trees can be listed as numbers. A mismatch tells
// which file changed but not where in it.
std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  // The cast matters where `char` is signed: a byte such as 0xE6 would otherwise be widened with
  // its sign, flip the upper bits too and give another hash. The product wraps at 64 bits, which
  // is well defined for an unsigned type.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

// The sample tree with the box off: the rows and the converted files are
// those of the build before safe lexing existed.
TEST(SafeLexingOff, SampleTreeReadAndConvertedAsBefore) {
  // File below the tree, then columns 2, 4, 5, 6, 7, 9, 10, 11, 12, 14.
  const std::vector<std::string> expectedRows = {
      "c/config_jis.h|1|3|3|1|37|/* */|JIS|CRLF|CRLF|217",
      "c/config_jis.h|1|4|4|25|35|//|JIS|CRLF|CRLF|217",
      "c/config_jis.h|1|5|5|25|48|//|JIS|CRLF|CRLF|217",
      "c/hello_sjis.cpp|1|0|3|1|2|/* */|SJIS|CRLF|CRLF|286",
      "c/hello_sjis.cpp|1|6|6|1|23|//|SJIS|CRLF|CRLF|286",
      "c/hello_sjis.cpp|1|9|9|27|57|//|SJIS|CRLF|CRLF|286",
      "c/util_eucjp.c|1|2|2|1|31|/* */|EUC|LF|LF|270",
      "c/util_eucjp.c|1|4|4|19|28|/* */|EUC|LF|LF|270",
      "c/util_eucjp.c|1|7|7|1|34|//|EUC|LF|LF|270",
      "c/util_eucjp.c|1|8|8|1|29|//|EUC|LF|LF|270",
      "c/util_eucjp.c|1|9|9|1|34|//|EUC|LF|LF|270",
      "notes.txt|1|1|1|1|50|//|UTF8N|CRLF|CRLF|147",
      "pascal/unit1.pas|1|1|1|1|30|{ }|SJIS|CR|CR|177",
      "pascal/unit1.pas|1|3|3|1|9|//|SJIS|CR|CR|177",
      "pascal/unit1.pas|1|8|8|12|28|{ }|SJIS|CR|CR|177",
      "ruby/task.rb|1|0|0|1|27|#|EUC|LF|LF|128",
      "ruby/task.rb|1|1|4|1|1|=begin =end|EUC|LF|LF|128",
      "ruby/task.rb|1|6|6|22|27|#|EUC|LF|LF|128",
      "vb/Module1.vb|1|1|1|5|22|'|SJIS|CRLF|CRLF|170",
      "vb/Module1.vb|1|4|4|30|39|'|SJIS|CRLF|CRLF|170",
      "web/app.js|1|1|1|1|34|//|UTF8N|LF|LF|268",
      "web/app.js|1|3|3|3|39|/* */|UTF8N|LF|LF|268",
      "web/app.js|1|4|4|34|52|//|UTF8N|LF|LF|268",
      "web/index_utf8.html|1|6|6|1|33|//|UTF8N|LF|LF|344",
      "web/index_utf8.html|1|7|8|1|9|/* */|UTF8N|LF|LF|344",
      "web/page.php|1|1|1|1|33|//|SJIS|CRLF|CRLF|177",
      "web/page.php|1|3|4|1|7|/* */|SJIS|CRLF|CRLF|177",
      "web/page.php|1|6|6|17|27|//|SJIS|CRLF|CRLF|177",
      "web/plain_rules.css|1|0||0||コメントなし||LF|LF|62",
      "web/style_bom.css|1|0|0|1|32|/* */|UTF8|CRLF|CRLF|195",
      "web/style_bom.css|1|2|2|25|33|/* */|UTF8|CRLF|CRLF|195",
      "web/style_bom.css|1|5|5|1|30|/* */|UTF8|CRLF|CRLF|195",
      "xml/settings.xml|1|1|1|1|33|<!-- -->|UTF8|LF|LF|221",
      "xml/settings.xml|1|3|4|3|40|<!-- -->|UTF8|LF|LF|221",
  };
  // `web/plain_rules.css` has no comments and is listed as well, because such a file is still
  // expected in the destination. A deliberate change to a sample file needs its hash here and its
  // rows above renewed together.
  const std::map<std::string, std::uint64_t> expectedFiles = {
      {"c/config_jis.h", 0x6e8ddd968c873b70u},      {"c/hello_sjis.cpp", 0xa99c4d8c5bf37bdeu},
      {"c/util_eucjp.c", 0xfcc65d741cdd0e3fu},      {"notes.txt", 0x930b302085e46a01u},
      {"pascal/unit1.pas", 0x99667bea5e46b976u},    {"ruby/task.rb", 0xc7b848a806810741u},
      {"vb/Module1.vb", 0xaa7a6a3ac2bc73cdu},       {"web/app.js", 0xfbac82243d6b3ae0u},
      {"web/index_utf8.html", 0x94344a299281b7e5u}, {"web/page.php", 0xa0e0e0b88be77670u},
      {"web/plain_rules.css", 0xdc9a73f67aa59ccfu}, {"web/style_bom.css", 0xb4d671e443c0baa4u},
      {"xml/settings.xml", 0x3ba29a47b6844b96u},
  };
  // The run works on a copy in a temporary folder, so the sample tree itself is not written to.
  TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  std::filesystem::copy(LARKSPIRE_SAMPLES_DIR, src, std::filesystem::copy_options::recursive);
  Rig rig;
  rig.SetFolders(src, dst);
  // The earlier reading, comments that do work cut like any other.
  rig.form.CheckBox12.SetChecked(false);
  // Set explicitly like the box above, so the expected rows don't depend on the state the form
  // starts in.
  rig.form.CheckBox14.SetChecked(false);
  rig.form.BitBtn3.Click();
  const TStringGrid& grid = rig.form.StringGrid1;
  std::vector<std::string> rows;
  // Skips the header in row 0 and the empty row that closes the list.
  for (int row = 1; row < grid.RowCount() - 1; ++row) {
    // Cuts off the source folder and the slash after it, so `<src>/c/config_jis.h` becomes
    // `c/config_jis.h` and the rows don't depend on where the temporary folder lies. The
    // conversion to UTF-8 comes first because `src.size()` counts bytes.
    std::string text = ToUtf8(grid.Cell(colFile, row)).substr(src.size() + 1);
    // The order of the columns here is the order of the fields in `expectedRows`. Lines count from
    // 0 and positions from 1, so `0|3|1|2` is a comment from the first line to the fourth,
    // starting in its first column. An empty cell still adds its bar, as in the row of the file
    // without comments.
    for (const int col : {colCheck, colStartLine, colEndLine, colStartPos, colEndPos, colMarker, colEncoding,
                          colLineBreak, colEof, colSize})
      text += "|" + ToUtf8(grid.Cell(col, row));
    rows.push_back(text);
  }
  // The order of the rows is compared too. As an EXPECT it lets the convert run go ahead, so one
  // test run reports on both the list and the files.
  EXPECT_EQ(rows, expectedRows);
  rig.form.BitBtn4.Click();
  std::map<std::string, std::uint64_t> files;
  // The iterator gives entries in no fixed order, and the map sorts them by relative path. Folders
  // are passed over.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dst))
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(dst).string()] = Fnv1a(ReadBytes(entry.path().string()));
  // Whole maps are compared, so a file missing from the destination or an extra one fails the test
  // just as changed bytes do.
  EXPECT_EQ(files, expectedFiles);
}

}  // namespace
}  // namespace larkspire::test
