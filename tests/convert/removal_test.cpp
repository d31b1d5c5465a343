// Comment removal and clean-ups on the lines of one file, rows given as
// the check list holds them.
#include "convert/removal.h"
#include "analysis/line_ops.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

using Lines = std::vector<UString>;

// One file's text, the rows to cut from it, and the lines that must remain. Nothing is read from
// disk: the path serves only to look up the language.
struct Case {
  const char* name;
  const char16_t* path;
  Lines lines;
  std::vector<TRemovalRow> rows;
  Lines expected;
  bool blankLines = false;  // CheckBox10
  bool trim = false;        // CheckBox11
};

// Brackets around each line make blanks at its ends and empty lines visible, so {"a", ""} shows as
// [a][] and cannot pass for {"a"}.
template <typename LineList>
std::string Show(const LineList& lines) {
  std::string out;
  for (const auto& line : lines) out += "[" + ToUtf8(line) + "]";
  return out;
}

// The cases share one rig, so both check boxes are set for each case, to false as well, and Memo3
// is emptied before the removal starts.
void RunCases(Rig& rig, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.form.CheckBox10.SetChecked(c.blankLines);
    rig.form.CheckBox11.SetChecked(c.trim);
    rig.form.Memo3.Clear();
    TCommentRemoval removal(rig.form);
    UString text;
    // The last line gets a line break too; the expected lists show that this must not add an empty
    // line at the end.
    for (const auto& line : c.lines) text += line + u"\r\n";
    removal.Load(LanguageLookupFor(rig.form, c.path), text);
    for (const auto& row : c.rows) removal.HandleRow(row);
    // HandleRow leaves the lines after the last row alone; this call brings them into the output.
    removal.PassRest(true);
    EXPECT_EQ(Show(removal.Output()), Show(c.expected));
    EXPECT_EQ(Show(rig.form.Memo3.Lines().Lines()), Show(c.expected));
  }
}

TEST(CommentRemoval, CStyleRows) {
  Rig rig;
  RunCases(rig, {
      {"single-line after code keeps the blanks before the marker", u"/s/a.c",
       {u"int a;   // note", u"x"}, {{0, 0, 10, 16, u"//"}}, {u"int a;   ", u"x"}},
      {"a comment-only line goes with its line break, even with CheckBox10 off", u"/s/a.c",
       {u"a", u"    // only", u"b"}, {{1, 1, 5, 11, u"//"}}, {u"a", u"b"}},
      {"block over lines 3 to 5", u"/s/a.c",
       {u"l0", u"l1", u"l2", u"code /* start", u"middle", u"end */ tail", u"l6"}, {{3, 5, 6, 5, u"/* */"}},
       {u"l0", u"l1", u"l2", u"code ", u" tail", u"l6"}},
      {"end line holding only the end marker disappears", u"/s/a.c",
       {u"x; /*", u" * doc", u" */", u"y;"}, {{0, 2, 4, 2, u"/* */"}}, {u"x; ", u"y;"}},
      {"one-line block removes an unticked single-line comment behind it", u"/s/a.c",
       {u"a /* b */ c // d"}, {{0, 0, 3, 8, u"/* */"}}, {u"a  c "}},
      {"rows whose start line is already handled: nothing twice, end line still cut", u"/s/a.c",
       {u"a /* x */ b /* y", u"inside", u"*/ c // d", u"e"},
       {{0, 0, 3, 8, u"/* */"}, {0, 2, 13, 1, u"/* */"}, {2, 2, 7, 9, u"//"}},
       {u"a  b ", u" c ", u"e"}},
      {"a block never closed goes to the end of the file", u"/s/a.c",
       {u"a", u"b /* open", u"c", u"d"}, {{1, 4, 3, 0, u"/* */"}}, {u"a", u"b "}},
      {"end position 0 inside the file (stopped check): lines pass through", u"/s/a.c",
       {u"a", u"b /* open", u"c */ x", u"d"}, {{1, 2, 3, 0, u"/* */"}}, {u"a", u"b /* open", u"c */ x", u"d"}},
      {"rows past the last line read nothing", u"/s/a.c",
       {u"a"}, {{5, 5, 1, 3, u"//"}, {0, 7, 1, 4, u"/* */"}}, {u"a"}},
      {"blank passed lines dropped with CheckBox10", u"/s/a.c",
       {u"a", u"", u"  \t", u"\u3000", u"b // c"}, {{4, 4, 3, 6, u"//"}}, {u"a", u"\u3000", u"b "}, true},
      {"CheckBox11 trims, a blank line becomes empty, a full-width space stays", u"/s/a.c",
       {u"  a", u"    ", u"\u3000x", u"\t  y = 1; // c"}, {{3, 3, 11, 15, u"//"}}, {u"a", u"", u"\u3000x", u"y = 1; "},
       false, true},
  });
}

// Code after a block resumes behind the whole end marker, whatever its length: for "--><b/>" with
// end position 1 it starts at position 4, for "}x := 1;" at position 2.
TEST(CommentRemoval, OtherLanguages) {
  Rig rig;
  // The run.sh case needs this entry; the other cases use languages that the test does not add
  // itself.
  rig.AddLanguage(u"sh", u"", u"", u"#");
  RunCases(rig, {
      {"Pascal header whose braces stand alone, then code after a closing brace", u"/s/p.pas",
       {u"{", u"  header", u"}", u"program p;", u"{ note", u"}x := 1;", u"begin { inline } end."},
       {{0, 2, 1, 1, u"{ }"}, {4, 5, 1, 1, u"{ }"}, {6, 6, 7, 16, u"{ }"}},
       {u"program p;", u"x := 1;", u"begin  end."}},
      {"XML: the whole \"-->\" goes, the code after it stays", u"/s/x.xml",
       {u"<a/> <!-- c", u"more", u"--><b/>", u"<c/><!-- x --><d/>"},
       {{0, 2, 6, 1, u"<!-- -->"}, {3, 3, 5, 12, u"<!-- -->"}}, {u"<a/> ", u"<b/>", u"<c/><d/>"}},
      {"Ruby =begin/=end and #", u"/s/r.rb",
       {u"x = 1", u"=begin", u"doc", u"=end", u"y = 2 # note"},
       {{1, 3, 1, 1, u"=begin =end"}, {4, 4, 7, 12, u"#"}}, {u"x = 1", u"y = 2 "}},
      {"Visual Basic apostrophe", u"/s/m.vb", {u"Dim a ' note", u"a = 1"}, {{0, 0, 7, 12, u"'"}},
       {u"Dim a ", u"a = 1"}},
      {"a shell entry with only \"#\"", u"/s/run.sh", {u"echo a # c", u"echo b"}, {{0, 0, 8, 10, u"#"}},
       {u"echo a ", u"echo b"}},
  });
}

TEST(CommentRemoval, AbortStopsPassingLines) {
  Rig rig;
  TCommentRemoval removal(rig.form);
  // A lone LF and a lone CR each end a line, and the text after the last break counts as one,
  // hence three lines.
  removal.Load({}, u"a\nb\rc");
  EXPECT_EQ(removal.LineCount(), 3);
  rig.form.abortFlag = 1;
  removal.PassRest(true);
  EXPECT_TRUE(removal.Output().empty());
}

// Every line cut by the code-part extraction is a line handled: events are
// pumped for it, and a stop found there keeps nothing of it.
TEST(CommentRemoval, CutLinesPumpAndAStopKeepsNothingOfTheLine) {
  const std::vector<TRemovalRow> rows = {{0, 0, 3, 8, u"/* */"}, {1, 1, 3, 8, u"/* */"}, {2, 2, 3, 8, u"/* */"}};
  const UString text = u"a /* 1 */ b\nc /* 2 */ d\ne /* 3 */ f\n";
  const struct {
    const char* name;
    int stopAtPump;  // 0: never
    Lines expected;
  } cases[] = {
      {"no stop", 0, {u"a  b", u"c  d", u"e  f"}},
      {"stop at the second line's pump", 2, {u"a  b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, as an abort flag left set would stop the next one.
    Rig rig;
    int pumps = 0;
    rig.host.onProcessMessages = [&] {
      // The count is raised before the comparison, so it is at least 1 here and a stopAtPump of 0
      // never matches.
      if (++pumps == c.stopAtPump) rig.form.abortFlag = 1;
    };
    TCommentRemoval removal(rig.form);
    removal.Load(LanguageLookupFor(rig.form, u"/s/a.c"), text);
    // Each line has its row, so PassRest is not needed. The loop goes on handing over rows after
    // the stop, and the removal itself must add nothing for them.
    for (const auto& row : rows) removal.HandleRow(row);
    // Only a lower bound: one pump per cut line, or enough to show that the stop was reached.
    EXPECT_GE(pumps, c.stopAtPump == 0 ? 3 : c.stopAtPump);
    EXPECT_EQ(Show(removal.Output()), Show(c.expected));
  }
}

}  // namespace
}  // namespace larkspire::test
