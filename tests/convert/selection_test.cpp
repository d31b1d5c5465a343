// Row selection rules: bulk marking by the option boxes and the keep
// decision for single-line comments.
#include "convert/selection.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

// A hand-made list: a C file's rows, a Ruby file's "#" row and a file
// without comments.
struct BulkRig : Rig {
  BulkRig() {
    TStringGrid& grid = form.StringGrid1;
    const struct {
      const char16_t* file;
      const char16_t* marker;
    } rows[] = {
        {u"/s/a.c", u"//"}, {u"/s/a.c", u"/* */"}, {u"/s/b.rb", u"#"}, {u"/s/b.rb", u"=begin =end"},
        {u"/s/c.c", kNoComment}, {u"/s/d.xyz", u"/* */"}, {u"/s/e.pas", u"/* */"}, {u"/s/e.pas", u"{ }"},
    };
    grid.SetRowCount(static_cast<int>(std::size(rows)) + 2);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
      grid.SetCell(colCheck, i + 1, u"0");
      grid.SetCell(colFile, i + 1, rows[i].file);
      grid.SetCell(colMarker, i + 1, rows[i].marker);
    }
  }
  std::u16string Marks() const {
    std::u16string out;
    for (int row = 1; row < form.StringGrid1.RowCount() - 1; ++row) {
      const UString mark = form.StringGrid1.Cell(colCheck, row);
      out += mark.empty() ? u'-' : mark[0];
    }
    return out;
  }
};

TEST(BulkMarking, EachBoxMarksItsClassOnly) {
  BulkRig rig;
  int repaints = 0;
  rig.form.StringGrid1.Subscribe([&](ChangeKind kind) { repaints += kind == ChangeKind::Repaint; });

  rig.form.CheckBox1.SetChecked(true);
  rig.form.CheckBox1Click();
  EXPECT_EQ(rig.Marks(), u"00001000");
  rig.form.CheckBox2.SetChecked(true);
  rig.form.CheckBox2Click();
  EXPECT_EQ(rig.Marks(), u"10001000");  // "#" is not "//"
  rig.form.CheckBox3.SetChecked(true);
  rig.form.CheckBox3Click();
  // Each file's own pair: "=begin =end" for Ruby, "/* */" for an unknown
  // extension, "{ }" (not "/* */") for Pascal.
  EXPECT_EQ(rig.Marks(), u"11011101");
  EXPECT_EQ(repaints, 3);

  rig.form.CheckBox2.SetChecked(false);
  rig.form.CheckBox2Click();
  EXPECT_EQ(rig.Marks(), u"-1011101");
}

TEST(BulkMarking, SharedHandlerReadsOnlyCheckBox3) {
  BulkRig rig;
  rig.form.CheckBox3.SetChecked(false);
  // Ticking CheckBox4, CheckBox5 or CheckBox8 unmarks the block rows as long
  // as CheckBox3 is unticked.
  for (TCheckBox* box : {&rig.form.CheckBox4, &rig.form.CheckBox5, &rig.form.CheckBox8}) {
    SCOPED_TRACE(ToUtf8(box->Name()));
    box->SetChecked(false);
    box->Click();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(rig.Marks(), u"0-0-0-0-");
  }
  rig.form.CheckBox3.Click();  // ticks it
  EXPECT_EQ(rig.Marks(), u"01010101");
}

TEST(BulkMarking, UnknownExtensionAndEmptyActiveEntryUseTheDefaults) {
  BulkRig rig;
  // An active entry with an empty extension (Ruby's row emptied) stops the
  // lookup: Ruby and Pascal files get the defaults.
  TStringGrid& table = rig.forms->form3.StringGrid1;
  table.SetCell(2, 13, u"1");
  for (int col = 3; col < 8; ++col) table.SetCell(col, 13, u"");
  rig.form.CheckBox3.SetChecked(true);
  rig.form.CheckBox3Click();
  EXPECT_EQ(rig.Marks(), u"01000110");
}

TEST(TextTests, JapaneseAndSeparatorLines) {
  struct Case {
    UStringView text;
    bool japanese, separator;
  } cases[] = {
      {u"日本語のコメント", true, false},
      {u"ascii letters 123", false, false},
      {u"-----", false, true},
      {u"=====", false, true},
      {u"*+,-./=", false, true},
      {u"----", false, false},     // four characters only
      {u" -----", false, false},   // a space is not a separator character
      {u"--ー--", true, false},    // nor is a long vowel mark (81 5B)
      {u"-----a", false, false},
      {u"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(JapaneseTextTest(c.text), c.japanese);
    EXPECT_EQ(SeparatorLineTest(c.text), c.separator);
  }
}

TEST(TextTests, BlankMeansHalfWidthSpacesAndTabsOnly) {
  EXPECT_TRUE(BlankTest(u""));
  EXPECT_TRUE(BlankTest(u" \t  "));
  EXPECT_FALSE(BlankTest(u"\u3000"));  // full-width space
  EXPECT_FALSE(BlankTest(u" x "));
}

struct KeepCase {
  const char* name;
  bool japanese, lineStart, separated;  // CheckBox4, CheckBox8, CheckBox7
  UStringView line;
  int startPos;
  UStringView expected;
};

TEST(KeepDecision, RulesInOrder) {
  const KeepCase cases[] = {
      {"no rule: the code before the marker, blanks kept", false, false, false, u"int a;  // 説明", 9, u"int a;  "},
      {"CheckBox4 keeps Japanese after code", true, false, false, u"int a; // 説明です", 8, u"int a; // 説明です"},
      {"CheckBox4 with CheckBox8 still keeps it", true, true, false, u"int a; // 説明です", 8, u"int a; // 説明です"},
      {"CheckBox4 ignores ASCII", true, false, false, u"int a; // note", 8, u"int a; "},
      {"CheckBox8 keeps Japanese at line start", false, true, false, u"    // 説明です", 5, u"    // 説明です"},
      {"CheckBox8 cuts Japanese after code", false, true, false, u"x = 1;   // 説明です", 10, u"x = 1;   "},
      {"Japanese only in the code does not count", true, true, false, u"s = \"日本語\"; // x", 12, u"s = \"日本語\"; "},
      {"a one-character marker: body starts two on", true, false, false, u"a # 日本語", 3, u"a # 日本語"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BulkRig rig;
    rig.form.CheckBox4.SetChecked(c.japanese);
    rig.form.CheckBox8.SetChecked(c.lineStart);
    rig.form.CheckBox7.SetChecked(c.separated);
    bool toggle = false;
    EXPECT_EQ(ToUtf8(KeepDecision(rig.form, c.line, c.startPos, toggle)), ToUtf8(c.expected));
    EXPECT_FALSE(toggle);
  }
}

TEST(KeepDecision, SeparatorSequence) {
  Rig rig;
  rig.form.CheckBox7.SetChecked(true);
  bool toggle = false;
  const struct {
    UStringView line;
    UStringView expected;
    bool toggleAfter;
  } steps[] = {
      {u"a; //-----", u"a; //-----", true},
      {u"b; // x", u"b; // x", true},
      {u"c; //=====", u"c; //=====", false},
      {u"d; // x", u"d; ", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(ToUtf8(step.line));
    EXPECT_EQ(ToUtf8(KeepDecision(rig.form, step.line, 4, toggle)), ToUtf8(step.expected));
    EXPECT_EQ(toggle, step.toggleAfter);
  }
  // "+/+/+" is a separator body that the detection also names "UTF7": the
  // Japanese rule keeps the line first, and then it never flips the toggle.
  toggle = false;
  EXPECT_EQ(KeepDecision(rig.form, u"//+/+/+", 1, toggle), u"//+/+/+");
  EXPECT_TRUE(toggle);
  rig.form.CheckBox4.SetChecked(true);
  toggle = false;
  EXPECT_EQ(KeepDecision(rig.form, u"//+/+/+", 1, toggle), u"//+/+/+");
  EXPECT_FALSE(toggle);
}

}  // namespace
}  // namespace larkspire::test
