// Line operations: marker search, string-literal test, code-part
// extraction, language lookup and exclusion test.
#include "analysis/line_ops.h"

#include <gtest/gtest.h>

#include "analysis/scan_test_support.h"

namespace larkspire {
namespace {

using scantest::Rig;

TEST(MarkerSearch, FindsTheFirstMarkerOutsideDoubleQuotes) {
  struct Case {
    const char16_t* line;
    const char16_t* marker;
    int expected;
  };
  const Case cases[] = {
      {u"int a; // x", u"//", 8},
      {u"//", u"//", 1},
      {u"a /", u"//", 0},                       // half a marker at the end
      {u"printf(\"//\");", u"//", 0},           // inside a literal
      {u"s = \"a\\\"//b\"; // c", u"//", 15},   // escaped quote keeps the literal open
      {u"s = \"a\\\"//b", u"//", 0},            // ... and the slashes after it stay inside
      {u"c = '/'; // x", u"//", 10},            // single quotes do not delimit
      {u"c = '\"'; // x", u"//", 0},            // a quote in a character literal opens a string
      {u"\"a\" // b", u"//", 5},
      {u"", u"//", 0},
      {u"abc", u"", 0},                         // an empty marker matches nothing
      {u"x =begin", u"=begin", 3},
      {u"{", u"{", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.line));
    EXPECT_EQ(MarkerSearch(c.line, c.marker), c.expected);
  }
}

TEST(StringLiteralTest, MarkerInsideALiteralCountsOnlyWhenAQuoteFollows) {
  struct Case {
    const char16_t* line;
    int pos, end;
    bool expected;
  };
  const Case cases[] = {
      {u"ab", 1, 3, true},                  // shorter than 3
      {u"abc", 0, 2, true},                 // no marker
      {u"abc", 5, 7, true},                 // line shorter than pos
      {u"a // b", 3, 5, true},              // outside any literal
      {u"\"a // b\" x", 4, 6, false},       // closing quote follows
      {u"\"a // b", 4, 6, true},            // literal never closed
      {u"\"a //\"", 4, 6, true},            // the quote is the last character: not looked at
      {u"\"a //\"xy", 4, 6, true},          // looked for from end + 1: the quote right after is skipped...
      {u"\"a //x\"y", 4, 6, false},         // ...the one after it is looked at
      {u"\"a // \\\"b", 4, 6, true},        // an escaped quote does not close it
      {u"\"a //\\\"xy", 4, 6, false},       // the first character looked at has nothing in front
      // Long lines: quotes far from the marker on either side.
      {u"x = \"0123456789abcdef // 0123456789abcdef\" + y;", 23, 25, false},
      {u"x = \"0123456789\\\"abcdef // 0123456789abcdef \\\" y", 25, 27, true},
      {u"x = \"0123456789\" + \"abcdef\" // 0123456789abcdef \" y;", 29, 31, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.line));
    EXPECT_EQ(StringLiteralTest(c.line, c.pos, c.end), c.expected);
  }
}

struct ExtractionCase {
  const char16_t* line;
  bool startsInBlock;
  const char16_t* ext;  // picks the markers from the built-in table
  bool expected;
  const char16_t* code;
};

TEST(CodePartExtraction, KeepsTheCodeAroundComments) {
  const ExtractionCase cases[] = {
      {u"a /* b */ c", false, u"c", true, u"a  c"},
      {u"a /* b", false, u"c", false, u"a "},
      {u"b */ c", true, u"c", true, u" c"},
      {u"/* c */}", false, u"c", true, u"}"},
      {u"inside", true, u"c", false, u"inside"},  // no end marker: still inside
      {u"a // b /* c", false, u"c", true, u"a "},
      {u"a /* b */ c // d", false, u"c", true, u"a  c "},
      {u"s = \"/*\"; t", false, u"c", true, u"s = \"/*\"; t"},
      {u"/* a */ b /* c */ d", false, u"c", true, u" b  d"},
      {u"/* a */ b /* c", false, u"c", false, u" b "},
      // The closing end marker stands after its start marker: the code in
      // front of the start marker comes out once.
      {u"a */ b /* c */ d", false, u"c", true, u"a */ b  d"},
      {u"/*/ x */ y", false, u"c", true, u" y"},
      // The code goes on after the whole end marker.
      {u"<!-- c -->x", false, u"xml", true, u"x"},
      {u"a =begin b =end c", false, u"rb", true, u"a  c"},
      {u"x }y", true, u"pas", true, u"y"},
      // A one-character rest is still searched: a lone Pascal "{" opens a
      // comment.
      {u"{", false, u"pas", false, u""},
      {u"}", true, u"pas", true, u""},
      {u"x := 1; { c } y", false, u"pas", true, u"x := 1;  y"},
      {u"x = 1 ' note", false, u"vb", true, u"x = 1 "},
  };
  Rig rig;
  for (const ExtractionCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.line) + " ." + ToUtf8(c.ext));
    const TMarkerSet markers = LanguageLookupFor(rig.form, u"/src/f." + UString(c.ext));
    UString code;
    const bool result = CodePartExtraction(c.line, markers, c.startsInBlock, code);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(ToUtf8(code), ToUtf8(c.code));
    // The same as a view: into the line itself when the code is one piece
    // of it, else into the joined pieces.
    const UStringView line = c.line;
    UStringView view;
    UString joined = u"left over";
    EXPECT_EQ(CodePartView(line, markers, c.startsInBlock, view, joined), c.expected);
    EXPECT_EQ(ToUtf8(view), ToUtf8(c.code));
    const bool inLine = view.data() >= line.data() && view.data() + view.size() <= line.data() + line.size();
    EXPECT_EQ(inLine || view.empty(), joined.empty());
    EXPECT_EQ(joined.empty(), line.find(view) != UStringView::npos);
  }
}

TEST(CodePartExtraction, AnEntryWithoutBlockMarkersHasNoBlockComments) {
  TMarkerSet shell{u"", u"", u"#"};
  const struct {
    const char16_t* line;
    const char16_t* code;
  } cases[] = {{u"echo a # b", u"echo a "}, {u"echo a", u"echo a"}, {u"", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.line));
    UString code;
    EXPECT_TRUE(CodePartExtraction(c.line, shell, false, code));
    EXPECT_EQ(ToUtf8(code), ToUtf8(c.code));
  }
}

// A text function: it appends to the text it is given and leaves the form
// alone (the callers pump events and stop on the abort flag; see the file
// scan's and the removal's tests).
TEST(CodePartExtraction, AppendsToTheTextGivenAndLeavesTheFormAlone) {
  Rig rig;
  rig.form.abortFlag = 1;
  rig.form.codePartText = u"stored";
  const long before = rig.host.pumps;
  UString code = u"kept|";
  EXPECT_TRUE(CodePartExtraction(u"a /* b */ c", LanguageLookupFor(rig.form, u"f.c"), false, code));
  EXPECT_EQ(code, u"kept|a  c");
  EXPECT_EQ(rig.host.pumps, before);
  EXPECT_EQ(rig.form.codePartText, u"stored");
}

TEST(LanguageLookup, LowerCasesTheFileExtensionButNotTheEntry) {
  Rig rig;
  EXPECT_EQ(LanguageLookupFor(rig.form, u"/a/B.RB").blockStart, u"=begin");
  EXPECT_EQ(LanguageLookupFor(rig.form, u"/a/b.xml").blockEnd, u"-->");
  EXPECT_EQ(LanguageLookupFor(rig.form, u"/a/b.unknown").singleLine, u"//");
  EXPECT_EQ(LanguageLookupFor(rig.form, u"/a/noext").blockStart, u"/*");

  // An entry written in capitals is never found.
  TStringGrid& table = rig.form3.StringGrid1;
  table.SetCell(lcFlag, 15, u"1");
  table.SetCell(lcExt, 15, u"SH");
  table.SetCell(lcSingle, 15, u"#");
  EXPECT_EQ(LanguageLookupFor(rig.form, u"x.SH").singleLine, u"//");
  EXPECT_EQ(LanguageLookupFor(rig.form, u"x.sh").singleLine, u"//");
}

TEST(LanguageLookup, WithoutTheDialogTheBuiltInTableApplies) {
  ScriptedHost host;
  TForm1Controls form(host);
  EXPECT_EQ(LanguageLookupFor(form, u"x.pas").blockStart, u"{");
  EXPECT_EQ(LanguageLookupFor(form, u"x.vb").singleLine, u"'");
  EXPECT_FALSE(ExclusionTest(form, u"anything"));
}

TEST(ExclusionTest, MatchesNonEmptyEntriesCaseSensitively) {
  Rig rig;
  rig.SetExclusions({u"", u"KEEP", u"残す"});
  EXPECT_TRUE(ExclusionTest(rig.form, u"// KEEP this"));
  EXPECT_TRUE(ExclusionTest(rig.form, u"// これは残す"));
  EXPECT_FALSE(ExclusionTest(rig.form, u"// keep this"));
  EXPECT_FALSE(ExclusionTest(rig.form, u""));
}

}  // namespace
}  // namespace larkspire
