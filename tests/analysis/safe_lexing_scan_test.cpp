// The check run with safe lexing: the rows the lexer's comments become,
// and which comments it leaves unlisted when it cannot be sure.
#include <gtest/gtest.h>

#include "analysis/check_run.h"
#include "analysis/scan_test_support.h"

namespace larkspire {
namespace {

using scantest::Rig;
using scantest::TempDir;
using scantest::WriteBytes;
using Rows = std::vector<std::string>;

// Checks one file holding `text` with the box ticked; its rows as
// "start line|end line|start pos|end pos|mark|marker".
Rows SafeRows(Rig& rig, const std::string& name, const std::string& text) {
  TempDir dir;
  WriteBytes(dir / name, text);
  rig.form.Edit1.SetText(PathToText(dir.Path()));
  rig.form.CheckBox12.SetChecked(true);
  CheckRun(rig.form);
  return rig.Rows();
}

TEST(SafeLexingRows, EveryCommentIsARowOfItsOwn) {
  const struct {
    const char* name;
    const char* file;
    const char* text;
    Rows rows;
  } cases[] = {
      {"two comments on one line", "a.c", "int a; /* one */ int b; // two\n",
       {"0|0|8|15|1|/* */", "0|0|25|30|1|//"}},
      {"a comment that ends where the next begins", "b.c", "/* a\n b */ x; /* c */\n",
       {"0|1|1|4|1|/* */", "1|1|10|15|1|/* */"}},
      // The continuation line is comment too: the row ends on it, with
      // that line's length.
      {"a // comment carried on", "c.c", "x; // one \\\n  two\ny;\n", {"0|1|4|5|1|//"}},
      // "=end" closes in column 1; the rest of its line is comment.
      {"=begin and =end", "d.rb", "a = 1\n=begin\ndoc\n=end here\n", {"1|3|1|1|1|=begin =end"}},
      {"?> ends a line comment", "e.php", "<?php f(); // call ?><b>x</b>\n", {"0|0|12|29|1|//"}},
      {"a block comment never closed is not listed", "f.c", "int a; // one\n/* open\nint b;\n",
       {"0|0|8|13|1|//"}},
      {"PHP inside a script comment makes it no comment to cut", "g.php",
       "<script>\n// <?php echo $x; ?>\n</script>\n", {"0||0||1|コメントなし"}},
      // Today's reading for a kind without a profile: "#" inside single
      // quotes still starts a comment.
      {"a kind without a profile", "h.sh", "echo '#' # x\n", {"0|0|7|12|1|#"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    TStringGrid& table = rig.form3.StringGrid1;
    table.SetCell(lcFlag, 15, u"1");
    table.SetCell(lcExt, 15, u"sh");
    table.SetCell(lcLanguage, 15, u"Shell");
    table.SetCell(lcSingle, 15, u"#");
    EXPECT_EQ(SafeRows(rig, c.file, c.text), c.rows);
  }
}

TEST(SafeLexingRows, ExcludedLineInsideABlockUnticksIt) {
  Rig rig;
  rig.SetExclusions({u"KEEP"});
  EXPECT_EQ(SafeRows(rig, "a.c", "/* licence\n KEEP\n */ int a; // x\n"),
            (Rows{"0|2|1|2||/* */", "2|2|12|15|1|//"}));
}

TEST(SafeLexingRows, TheKindIsMatchedWithoutCaseOrBlanks) {
  Rig rig;
  TStringGrid& table = rig.form3.StringGrid1;
  for (int row = 1; row < table.RowCount(); ++row)
    if (table.CellEquals(lcExt, row, u"js")) table.SetCell(lcLanguage, row, u"javascript");
  EXPECT_EQ(SafeRows(rig, "a.js", "s = '//x'; // y\n"), (Rows{"0|0|12|15|1|//"}));
}

}  // namespace
}  // namespace larkspire
