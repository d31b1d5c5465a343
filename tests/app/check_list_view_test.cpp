// The check list in the window: the removal-mark toggle, the tools started
// from a file name, and the four pickers.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/scan_test_support.h"
#include "app/program_entry.h"
#include "support/scripted_host.h"

namespace larkspire {
namespace {

using scantest::TempDir;
using scantest::WriteBytes;
using Args = std::vector<std::string>;

// Drives the check list through mouse presses and picker buttons and reads the outcome from the
// grid, the edit fields and the scripted host. Press goes through the grid's HitTest, which the
// fixture replaces so that coordinates are cells; the handler then flips a mark or has the host
// record a started program with its arguments. Tools, source files and copies are real files in
// dir, since their presence decides whether something starts. Rows come from AddRow, or from a
// real check where the length of the list matters.
struct CheckListViewTest : ::testing::Test {
  ScriptedHost host;
  std::unique_ptr<TApplicationForms> forms = CreateForms(host, std::string());
  TForm1& form = forms->form1;
  TStringGrid& grid = form.StringGrid1;
  TempDir dir;

  CheckListViewTest() {
    // The view answers the hit test; here x is the column and y the row.
    grid.HitTest = [](int x, int y, int& col, int& row) {
      col = x;
      row = y;
      return x >= 0 && y >= 0;
    };
  }

  // A listed row for `path` with mark `mark`.
  void AddRow(const std::string& path, const UString& mark = u"1") {
    // The open last row is filled and a new one opened below it: with RowCount 2, row 1 is written
    // and the count becomes 3, leaving row 2 empty.
    const int row = grid.RowCount() - 1;
    grid.SetCell(colNo, row, IntToStr(row));
    grid.SetCell(colCheck, row, mark);
    grid.SetCell(colFile, row, PathToText(path));
    grid.SetRowCount(row + 2);
  }

  void Press(TMouseButton button, int col, int row) { form.StringGrid1MouseDown(button, col, row); }

  // A program file the tools can name.
  std::string Tool(const std::string& name) {
    WriteBytes(dir / name, "#!/bin/sh\n");
    return dir / name;
  }
};

TEST_F(CheckListViewTest, LeftPressOnColumn1FlipsTheMark) {
  AddRow(dir / "a.c", u"1");
  AddRow(dir / "b.c", u"");
  AddRow(dir / "c.c", u"0");
  int repaints = 0;
  grid.Subscribe([&](ChangeKind kind) { repaints += kind == ChangeKind::Repaint; });
  // The press lands in colRun but the mark lives in colCheck. A mark of 1 becomes 0; an empty mark
  // and 0 both become 1, so row 1 goes 1, 0, 1 over its two presses.
  const struct {
    int row;
    const char16_t* after;
  } presses[] = {{1, u"0"}, {1, u"1"}, {2, u"1"}, {3, u"1"}};
  for (const auto& p : presses) {
    Press(TMouseButton::mbLeft, colRun, p.row);
    EXPECT_EQ(grid.Cell(colCheck, p.row), p.after) << p.row;
  }
  EXPECT_EQ(repaints, 4);
}

TEST_F(CheckListViewTest, PressesThatFlipNothing) {
  AddRow(dir / "a.c", u"1");
  Press(TMouseButton::mbLeft, colRun, 2);   // the empty last row: no box
  Press(TMouseButton::mbLeft, colRun, 0);   // header
  Press(TMouseButton::mbRight, colRun, 1);  // other button
  Press(TMouseButton::mbLeft, colCheck, 1); // other column
  Press(TMouseButton::mbLeft, -1, -1);      // outside the cells
  EXPECT_EQ(grid.Cell(colCheck, 1), u"1");
  EXPECT_EQ(grid.Cell(colCheck, 2), u"");
  EXPECT_TRUE(host.started.empty());
}

// A check after a longer one: the empty last row and the row 1 of an empty
// list are wholly empty and never take a mark.
TEST_F(CheckListViewTest, EmptyRowsAfterALongerListTakeNoMark) {
  // One comment in each file, so the check gives a row per file: four rows, the header and the
  // open last row make 6.
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) WriteBytes(dir / ("src/" + std::string(name)), "// c\n");
  form.Edit1.SetText(PathToText(dir / "src"));
  form.BitBtn3Click();
  ASSERT_EQ(grid.RowCount(), 6);
  std::filesystem::remove(dir / "src/c.c");
  std::filesystem::remove(dir / "src/d.c");
  form.BitBtn3Click();
  ASSERT_EQ(grid.RowCount(), 4);
  // Row 3 held c.c in the longer list and is now the open last row; nothing of it may remain.
  for (int col = 0; col < kCheckListColumns; ++col) EXPECT_TRUE(grid.CellIsEmpty(col, 3)) << col;
  Press(TMouseButton::mbLeft, colRun, 3);
  EXPECT_TRUE(grid.CellIsEmpty(colCheck, 3));

  ClearCheckList(grid);
  // The number stays in row 1 of an empty list, so a number alone must not make a row take a mark.
  EXPECT_EQ(grid.Cell(colNo, 1), u"1");
  Press(TMouseButton::mbLeft, colRun, 1);
  EXPECT_TRUE(grid.CellIsEmpty(colCheck, 1));
  grid.SetRowCount(6);  // rows that come back bring nothing with them
  for (int row = 2; row < 6; ++row) EXPECT_TRUE(grid.CellIsEmpty(colNo, row)) << row;
}

TEST_F(CheckListViewTest, TheToggleWorksDuringARun) {
  AddRow(dir / "a.c", u"1");
  form.runningFlag = 1;
  Press(TMouseButton::mbLeft, colRun, 1);
  EXPECT_EQ(grid.Cell(colCheck, 1), u"0");
}

TEST_F(CheckListViewTest, LeftPressOnAFileNameStartsTheComparison) {
  WriteBytes(dir / "src/a b.c", "x");
  AddRow(dir / "src/a b.c");
  // One folder is typed without a trailing slash and the other with one; the copy's path must
  // still have exactly one between folder and name.
  form.Edit1.SetText(PathToText(dir / "src"));
  form.Edit2.SetText(PathToText(dir / "dst/"));
  form.Edit3.SetText(PathToText(Tool("editor")));
  form.Edit4.SetText(PathToText(Tool("compare")));
  Press(TMouseButton::mbLeft, colFile, 1);
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0].program, dir / "compare");
  // The copy need not exist yet; each path is one argument, blanks and all.
  EXPECT_EQ(host.started[0].arguments, (Args{dir / "src/a b.c", dir / "dst/a b.c"}));

  // Without a comparison tool the editor gets the same two paths.
  form.Edit4.SetText(u"");
  Press(TMouseButton::mbLeft, colFile, 1);
  ASSERT_EQ(host.started.size(), 2u);
  EXPECT_EQ(host.started[1].program, dir / "editor");
  EXPECT_EQ(host.started[1].arguments, (Args{dir / "src/a b.c", dir / "dst/a b.c"}));
}

TEST_F(CheckListViewTest, TheComparisonNeedsTheListedFileAndATool) {
  // Row 1 names a file that does not exist and row 2 one that does, so the first press fails on
  // the file and the next two on the tool. Edit3 stays empty, so no editor can take the comparison
  // tool's place.
  AddRow(dir / "missing.c");
  WriteBytes(dir / "a.c", "x");
  AddRow(dir / "a.c");
  form.Edit4.SetText(PathToText(Tool("compare")));
  Press(TMouseButton::mbLeft, colFile, 1);  // listed file missing
  form.Edit4.SetText(PathToText(dir / "no-such-tool"));
  Press(TMouseButton::mbLeft, colFile, 2);  // tool missing
  form.Edit4.SetText(u"");
  Press(TMouseButton::mbLeft, colFile, 2);  // no tool at all
  Press(TMouseButton::mbLeft, colFile, 3);  // the empty last row
  EXPECT_TRUE(host.started.empty());
}

TEST_F(CheckListViewTest, RightPressOpensTheConvertedCopyInTheEditor) {
  WriteBytes(dir / "src/sub/a.c", "x");
  AddRow(dir / "src/sub/a.c");
  form.Edit1.SetText(PathToText(dir / "src/"));
  form.Edit2.SetText(PathToText(dir / "dst"));
  form.Edit3.SetText(PathToText(Tool("editor")));
  // Unlike the comparison, which passes on a copy's path before the copy exists, the right press
  // needs the copy on disk.
  Press(TMouseButton::mbRight, colFile, 1);  // never converted
  EXPECT_TRUE(host.started.empty());

  WriteBytes(dir / "dst/sub/a.c", "x");
  Press(TMouseButton::mbRight, colFile, 1);
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0].program, dir / "editor");
  EXPECT_EQ(host.started[0].arguments, Args{dir / "dst/sub/a.c"});

  // Edit1 and Edit2 are read at the press.
  form.Edit2.SetText(PathToText(dir / "elsewhere"));
  Press(TMouseButton::mbRight, colFile, 1);
  // No copy lies under the new folder, so the count stays at 1; a destination remembered from the
  // earlier press would have started the editor again.
  EXPECT_EQ(host.started.size(), 1u);
}

TEST_F(CheckListViewTest, OpeningAFileWithoutLineBreaksAsksFirst) {
  WriteBytes(dir / "src/a.c", "x");
  WriteBytes(dir / "dst/a.c", "x");
  AddRow(dir / "src/a.c");
  form.Edit1.SetText(PathToText(dir / "src"));
  form.Edit2.SetText(PathToText(dir / "dst"));
  form.Edit3.SetText(PathToText(Tool("editor")));
  form.CheckBox9.SetChecked(true);
  // One answer for each press, taken in order: No leaves the editor unstarted, Yes starts it.
  host.boxAnswers = {TModalResult::No, TModalResult::Yes};
  Press(TMouseButton::mbRight, colFile, 1);
  EXPECT_TRUE(host.started.empty());
  Press(TMouseButton::mbRight, colFile, 1);
  EXPECT_EQ(host.started.size(), 1u);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].caption, u"");
  EXPECT_EQ(host.boxes[0].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(host.boxes[0].text,
            u"改行コードの無いファイルを開けるエディタ以外では\n無応答になったり強制終了する場合があります。\n"
            u"開いて宜しいですか？");
}

TEST_F(CheckListViewTest, FolderPickersFillTheFieldWithoutTrailingSeparator) {
  // The slash is stripped except from the root, where stripping would leave an empty field.
  const struct {
    const char16_t* chosen;
    const char16_t* field;
  } cases[] = {{u"/home/user/src/", u"/home/user/src"}, {u"/home/user/src", u"/home/user/src"}, {u"/", u"/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.chosen));
    host.dialogAnswers = {c.chosen, c.chosen};
    form.BitBtn1Click();
    form.BitBtn2Click();
    EXPECT_EQ(form.Edit1.Text(), c.field);
    EXPECT_EQ(form.Edit2.Text(), c.field);
  }
  // The dialogs of all three cases are still recorded; the first two come from the first case,
  // when both fields were empty, hence the program folder as the start.
  ASSERT_GE(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[0].kind, TFileDialog::Kind::Folder);
  EXPECT_EQ(host.dialogs[0].title, u"変換元フォルダ選択");
  EXPECT_EQ(host.dialogs[1].title, u"保存先フォルダ選択");
  EXPECT_EQ(host.dialogs[0].options, unsigned{ofHideReadOnly | ofPathMustExist | ofEnableSizing});
  EXPECT_EQ(host.dialogs[0].initialDir, PathToText(form.programFolder));

  // Cancel leaves the field alone.
  form.BitBtn1Click();
  // The answers are used up, so this dialog is cancelled and the root from the last case stays.
  EXPECT_EQ(form.Edit1.Text(), u"/");
}

// A picker opens where the field's path is, when that folder exists.
TEST_F(CheckListViewTest, PickersStartInTheFolderOfTheFieldsPath) {
  std::filesystem::create_directories(dir / "src/sub");
  const std::string tool = Tool("bin/meld");
  const std::string program = form.programFolder;
  // A path to a folder starts there, and one to a file or a missing last part starts in its
  // parent. If the parent is missing too, as in gone/editor, the picker goes to the program folder
  // rather than climbing to dir, which does exist.
  const struct {
    TEdit* field;
    TButton* button;
    std::string text, startsIn;
  } cases[] = {
      {&form.Edit1, &form.BitBtn1, dir / "src/sub", dir / "src/sub"},
      {&form.Edit2, &form.BitBtn2, dir / "src/gone", dir / "src"},
      {&form.Edit2, &form.BitBtn2, "", program},
      {&form.Edit3, &form.BitBtn7, dir / "gone/editor", program},
      {&form.Edit4, &form.BitBtn10, tool, dir / "bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    c.field->SetText(PathToText(c.text));
    host.dialogs.clear();
    c.button->Click();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].initialDir, PathToText(c.startsIn));
  }
}

TEST_F(CheckListViewTest, ProgramPickersTakeTheWholePath) {
  form.Edit3.SetText(PathToText(dir / "old"));
  // A bystander field: neither program picker may write to it.
  form.Edit1.SetText(u"/src");
  host.dialogAnswers = {u"/usr/bin/editor", u"/usr/bin/meld"};
  form.BitBtn7Click();
  form.BitBtn10Click();
  EXPECT_EQ(form.Edit3.Text(), u"/usr/bin/editor");
  EXPECT_EQ(form.Edit4.Text(), u"/usr/bin/meld");
  EXPECT_EQ(form.Edit1.Text(), u"/src");
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[0].kind, TFileDialog::Kind::Open);
  EXPECT_EQ(host.dialogs[0].title, u"テキストエディタ選択");
  EXPECT_EQ(host.dialogs[1].title, u"比較ツール選択");
  // A program must exist, so its picker adds ofFileMustExist to the three flags of the folder
  // pickers.
  EXPECT_EQ(host.dialogs[1].options, unsigned{ofHideReadOnly | ofPathMustExist | ofEnableSizing | ofFileMustExist});
  EXPECT_EQ(host.dialogs[1].filterIndex, 1);
}

}  // namespace
}  // namespace larkspire
