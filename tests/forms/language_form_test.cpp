// The language-table dialog through its handlers.
#include <gtest/gtest.h>

#include <array>

#include "forms/language_form.h"
#include "platform/codepage.h"
#include "support/scripted_host.h"

namespace larkspire {
namespace {

using Row = std::array<UString, 6>;  // flag, ext, language, start, end, single

// The fixture hands the form the scripted host, the staging table and the entry count by
// reference, so a test can fill staging and count after the form is built and still have
// FormCreate read them. That order matters: set both first, then Create(), then drive the mouse
// and button handlers. The form writes the number of entries back into count, which is why the
// tests read the result there.
class Form3Test : public ::testing::Test {
 protected:
  void Create() { form.FormCreate(); }
  // The six fields of an entry stand in neighbouring columns from lcFlag on, so index i of the Row
  // is column lcFlag + i. Reordering the grid columns breaks each Row literal in these tests.
  Row RowAt(int row) const {
    Row out;
    for (int i = 0; i < 6; ++i) out[static_cast<std::size_t>(i)] = form.StringGrid1.Cell(lcFlag + i, row);
    return out;
  }
  // A press at the middle of cell (col, row) of the grid, from the model's
  // own geometry.
  void Press(int col, int row, TMouseButton button = TMouseButton::mbLeft) {
    // Each column takes its own width plus one grid line, so the left edge of column 3 is 40 + 40
    // + 40 and three lines. The extra 5 puts the point inside the cell instead of on its border.
    // The sum knows nothing of scrolling.
    int x = 0;
    for (int c = 0; c < col; ++c) x += form.StringGrid1.ColWidth(c) + form.StringGrid1.GridLineWidth;
    const int step = form.StringGrid1.DefaultRowHeight + form.StringGrid1.GridLineWidth;
    form.StringGrid1MouseDown(button, x + 5, row * step + 5);
  }
  // The double-click handler gets no position. It works on the row the press before it selected,
  // so the press has to come first.
  void DoubleClick(int row) {
    Press(lcExt, row);
    form.StringGrid1DblClick();
  }
  // Takes the fields in the order of a Row without its flag. The text is set by the program, not
  // typed.
  void Type(UStringView ext, UStringView language, UStringView start, UStringView end, UStringView single) {
    form.Edit1.SetText(ext);
    form.Edit2.SetText(language);
    form.Edit3.SetText(start);
    form.Edit4.SetText(end);
    form.Edit5.SetText(single);
  }
  // Empty fields are one of the signs that the form has gone back to register mode, next to the
  // button caption and EditingRow() 0.
  bool EditsEmpty() const {
    return form.Edit1.Text().empty() && form.Edit2.Text().empty() && form.Edit3.Text().empty() &&
           form.Edit4.Text().empty() && form.Edit5.Text().empty();
  }
  // Call it after Create() with the built-in table, whose 14 entries take rows 1 to 14. The cells
  // are written past the handlers, so count has to be set by hand to match them.
  void FillAllRows() {
    for (int row = 15; row <= kMaxLanguageEntries; ++row) {
      form.StringGrid1.SetCell(lcFlag, row, u"1");
      form.StringGrid1.SetCell(lcExt, row, u"e" + IntToStr(row));
    }
    count = kMaxLanguageEntries;
  }

  ScriptedHost host;
  TLanguageStaging staging{};
  // Zero here makes FormCreate put in the built-in table; a test with entries of its own raises it
  // before Create().
  int count = 0;
  TForm3 form{host, staging, count};
};

TEST_F(Form3Test, FirstStartShowsTheBuiltInTable) {
  Create();
  EXPECT_EQ(count, 14);
  EXPECT_EQ(form.Caption(), u"拡張子と言語のコメント記号設定");
  EXPECT_EQ(form.StringGrid1.ColCount(), 8);
  // One header row and 99 entry rows.
  EXPECT_EQ(form.StringGrid1.RowCount(), 100);
  const std::array<const char16_t*, 8> headers = {u"", u"有効", u"チェック", u"拡張子", u"種類",
                                                  u"複数行開始記号", u"複数行終了記号", u"単一行記号"};
  const std::array<int, 8> widths = {40, 40, 40, 100, 150, 100, 100, 100};
  for (int col = 0; col < 8; ++col) {
    EXPECT_EQ(form.StringGrid1.Cell(col, 0), headers[static_cast<std::size_t>(col)]);
    EXPECT_EQ(form.StringGrid1.ColWidth(col), widths[static_cast<std::size_t>(col)]);
  }
  EXPECT_EQ(RowAt(1), (Row{u"1", u"cpp", u"C/C++", u"/*", u"*/", u"//"}));
  EXPECT_EQ(RowAt(10), (Row{u"1", u"js", u"Java script", u"/*", u"*/", u"//"}));
  EXPECT_EQ(RowAt(11), (Row{u"1", u"vb", u"VisualBasic", u"/*", u"*/", u"'"}));
  EXPECT_EQ(RowAt(12), (Row{u"1", u"xml", u"XML", u"<!--", u"-->", u"//"}));
  EXPECT_EQ(RowAt(13), (Row{u"1", u"rb", u"RUBY", u"=begin", u"=end", u"#"}));
  EXPECT_EQ(RowAt(14), (Row{u"1", u"pas", u"PASCAL", u"{", u"}", u"//"}));
  EXPECT_EQ(RowAt(15), Row{});
  // Free rows are numbered too, not just the 14 that hold an entry.
  for (int row = 1; row < 100; ++row) EXPECT_EQ(form.StringGrid1.Cell(lcNo, row), IntToStr(row));
  EXPECT_EQ(form.Button1.Caption(), u"登録");
  EXPECT_EQ(form.SelectedRow(), 0);
  EXPECT_EQ(form.EditingRow(), 0);
  for (const TEdit* edit : {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4, &form.Edit5}) {
    EXPECT_EQ(edit->MaxLength, 20);
    EXPECT_TRUE(edit->ImeOff);
  }
  // Row 14 opens for update.
  DoubleClick(14);
  EXPECT_EQ(form.EditingRow(), 14);
  EXPECT_EQ(form.Edit1.Text(), u"pas");
  EXPECT_EQ(form.Button1.Caption(), u"更新");
}

TEST_F(Form3Test, EntriesComeFromTheStagingTable) {
  staging[0].fields = {"1", "sh", "Shell", "", "", "#"};
  // Staged fields are code page 932 bytes while the grid holds UTF-16, so the Japanese name is
  // encoded here and must come back decoded.
  staging[1].fields = {"0", "sql", EncodeCp932(u"エスキューエル"), "/*", "*/", "--"};
  count = 2;
  Create();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(RowAt(1), (Row{u"1", u"sh", u"Shell", u"", u"", u"#"}));
  EXPECT_EQ(RowAt(2), (Row{u"0", u"sql", u"エスキューエル", u"/*", u"*/", u"--"}));
  // With a count above zero the built-in table is not added behind the staged entries.
  EXPECT_EQ(RowAt(3), Row{});
}

TEST_F(Form3Test, AHundredStagedEntriesFillTheNinetyNineRows) {
  for (int i = 0; i < 100; ++i)
    staging[static_cast<std::size_t>(i)].fields = {"1", "e" + std::to_string(i), "L", "/*", "*/", "//"};
  count = 100;
  Create();
  // Staging index i lands in row i + 1, so row 99 shows "e98". The hundredth entry, "e99", finds
  // no row and count drops to 99.
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 99), u"e98");
  EXPECT_EQ(count, 99);
}

TEST_F(Form3Test, PressOnColumnOneFlipsTheFlag) {
  Create();
  Press(lcBox, 3);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 3), u"0");
  EXPECT_EQ(form.SelectedRow(), 3);
  // Starts as true so that a call which left it untouched would fail the check below.
  bool ticked = true;
  EXPECT_TRUE(form.CheckBoxShown(lcBox, 3, ticked));
  EXPECT_FALSE(ticked);
  Press(lcBox, 3);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 3), u"1");
  EXPECT_TRUE(form.CheckBoxShown(lcBox, 3, ticked));
  EXPECT_TRUE(ticked);

  // An empty row gets the flag but shows no box.
  Press(lcBox, 40);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 40), u"1");
  EXPECT_FALSE(form.CheckBoxShown(lcBox, 40, ticked));
  // Other columns and other buttons only select (or do nothing).
  Press(lcExt, 5);
  EXPECT_EQ(form.SelectedRow(), 5);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 5), u"1");
  Press(lcBox, 6, TMouseButton::mbRight);
  EXPECT_EQ(form.SelectedRow(), 5);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 6), u"1");
  // The header row is not toggled; a press outside the cells selects -1.
  Press(lcBox, 0);
  EXPECT_EQ(form.StringGrid1.Cell(lcFlag, 0), u"チェック");
  // The eight columns are 670 wide plus their lines, so x = 5000 lies right of the last one.
  form.StringGrid1MouseDown(TMouseButton::mbLeft, 5000, 5);
  EXPECT_EQ(form.SelectedRow(), -1);
}

TEST_F(Form3Test, RegisterFillsTheFirstFreeRowAsActive) {
  Create();
  Type(u"sh", u"Shell", u"", u"", u"#");
  form.Button1Click();
  EXPECT_EQ(RowAt(15), (Row{u"1", u"sh", u"Shell", u"", u"", u"#"}));
  EXPECT_EQ(count, 15);
  EXPECT_TRUE(EditsEmpty());
  EXPECT_EQ(form.Button1.Caption(), u"登録");
  EXPECT_EQ(form.EditingRow(), 0);

  // Five empty fields still count as an entry.
  form.Button1Click();
  EXPECT_EQ(count, 16);
  EXPECT_TRUE(form.StringGrid1.CellIsEmpty(lcExt, 16));
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Form3Test, RegisterIntoAFullTableShowsTheMessage) {
  Create();
  FillAllRows();
  Type(u"zz", u"Z", u"", u"", u";");
  form.Button1Click();
  // Stops the test here if no box came up, since boxes[0] would then read past the end.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"これ以上登録できません。");
  EXPECT_EQ(host.boxes[0].caption, u"言語毎のコメント設定");
  EXPECT_EQ(host.boxes[0].buttons, TMsgButtons::OK);
  EXPECT_EQ(count, kMaxLanguageEntries);
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 99), u"e99");
  // A refused entry stays in the fields.
  EXPECT_EQ(form.Edit1.Text(), u"zz");
}

TEST_F(Form3Test, UpdateKeepsTheFlagAndReturnsToRegisterMode) {
  Create();
  // Registering writes "1", so only a row whose flag is "0" can show that an update leaves it
  // alone.
  Press(lcBox, 5);  // flag "0"
  DoubleClick(5);
  EXPECT_EQ(form.Edit1.Text(), u"php");
  EXPECT_EQ(form.Edit2.Text(), u"PHP");
  Type(u"php5", u"PHP 5", u"/**", u"**/", u"#");
  form.Button1Click();
  EXPECT_EQ(RowAt(5), (Row{u"0", u"php5", u"PHP 5", u"/**", u"**/", u"#"}));
  EXPECT_EQ(count, 14);
  EXPECT_EQ(form.EditingRow(), 0);
  EXPECT_EQ(form.Button1.Caption(), u"登録");
  EXPECT_TRUE(EditsEmpty());
}

TEST_F(Form3Test, LongEntryOpenedForUpdateIsNotCut) {
  // The extension has 30 characters, more than the MaxLength of 20. Opening the row and pressing
  // update without typing must write all 30 back.
  staging[0].fields = {"1", "abcdefghijklmnopqrstuvwxyz0123", "Long", "/*", "*/", "//"};
  count = 1;
  Create();
  DoubleClick(1);
  form.Button1Click();
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 1), u"abcdefghijklmnopqrstuvwxyz0123");
}

TEST_F(Form3Test, CancelAndDoubleClickOnAFreeRow) {
  Create();
  Type(u"a", u"b", u"c", u"d", u"e");
  form.Button2Click();  // register mode: the fields keep their text
  EXPECT_EQ(form.Edit1.Text(), u"a");

  DoubleClick(2);
  EXPECT_EQ(form.EditingRow(), 2);
  form.Button2Click();
  EXPECT_EQ(form.EditingRow(), 0);
  EXPECT_EQ(form.Button1.Caption(), u"登録");
  EXPECT_TRUE(EditsEmpty());
  // Cancelling leaves the row as it was.
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 2), u"c");

  DoubleClick(2);
  DoubleClick(30);  // a free row ends update mode
  EXPECT_EQ(form.EditingRow(), 0);
  EXPECT_TRUE(EditsEmpty());
  Type(u"a", u"", u"", u"", u"");
  DoubleClick(30);  // not updating: nothing happens
  EXPECT_EQ(form.Edit1.Text(), u"a");
  form.StringGrid1MouseDown(TMouseButton::mbLeft, 5, 5);  // header row
  form.StringGrid1DblClick();
  EXPECT_EQ(form.Edit1.Text(), u"a");
}

TEST_F(Form3Test, DeleteMovesTheRowsBelowUp) {
  Create();
  // The cleared flag marks row 4, so its move into row 3 can be followed.
  Press(lcBox, 4);  // row 4 flag "0", selected row 4
  // Deleting works on the selected row, and the press above had selected row 4.
  Press(lcExt, 3);
  form.Button3Click();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"削除してよろしいですか？");
  EXPECT_EQ(host.boxes[0].caption, u"言語毎のコメント設定");
  EXPECT_EQ(host.boxes[0].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(count, 13);
  EXPECT_EQ(RowAt(3), (Row{u"0", u"inc", u"PHP", u"/*", u"*/", u"//"}));
  EXPECT_EQ(RowAt(13), (Row{u"1", u"pas", u"PASCAL", u"{", u"}", u"//"}));
  EXPECT_EQ(RowAt(14), Row{});
  // The entry cells move up, but the number column stays in place.
  EXPECT_EQ(form.StringGrid1.Cell(lcNo, 14), u"14");
}

TEST_F(Form3Test, DeleteAnsweredNoOrOutsideTheEntriesChangesNothing) {
  Create();
  Press(lcExt, 3);
  host.boxAnswers.push_back(TModalResult::No);
  form.Button3Click();
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(count, 14);
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 3), u"h");

  Press(lcExt, 20);
  form.Button3Click();
  EXPECT_EQ(host.boxes.size(), 1u);  // not asked
  // Selects -1, which must be turned away like a free row.
  form.StringGrid1MouseDown(TMouseButton::mbLeft, 5000, 5000);
  form.Button3Click();
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(count, 14);
}

TEST_F(Form3Test, DeletingTheLastOfAFullTableEmptiesRow99) {
  Create();
  FillAllRows();
  // Row 99 has no row below to take its content from, so it has to be emptied itself.
  Press(lcExt, 99);
  form.Button3Click();
  EXPECT_EQ(count, 98);
  EXPECT_TRUE(form.StringGrid1.CellIsEmpty(lcExt, 99));
  EXPECT_TRUE(form.StringGrid1.CellIsEmpty(lcFlag, 99));
}

TEST_F(Form3Test, RowMoveRenumbersAndKeepsTheCount) {
  Create();
  // Row 2 goes to row 5 and rows 3 to 5 move up by one, so "h" arrives in row 2. The numbers would
  // travel along if they were not written anew.
  form.StringGrid1.MoveRow(2, 5);
  for (int row = 1; row < 100; ++row) EXPECT_EQ(form.StringGrid1.Cell(lcNo, row), IntToStr(row));
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 5), u"c");
  EXPECT_EQ(form.StringGrid1.Cell(lcExt, 2), u"h");
  EXPECT_EQ(count, 14);
}

}  // namespace
}  // namespace larkspire
