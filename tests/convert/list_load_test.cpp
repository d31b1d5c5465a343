// A check list loaded from a CSV file takes the grid's place whole, or,
// refused, leaves it as it was.
#include "analysis/check_list_csv.h"
#include "convert/list_load.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

class ListLoad : public ::testing::Test {
 protected:
  TempDir dir;
  std::string src = dir / "src";
  Rig rig;
  TForm1& form = rig.form;
  TStringGrid& grid = form.StringGrid1;

  void SetUp() override {
    rig.SetFolders(src, dir / "dst");
    WriteBytes(src + "/a.c", "int a; // a\n");
    WriteBytes(src + "/b.c", "int b; // b\n");
  }
  // Every cell of rows 0 to 9, and the row count.
  std::vector<UString> Shown() const {
    std::vector<UString> cells{IntToStr(grid.RowCount())};
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < kCheckListColumns; ++col) cells.push_back(grid.Cell(col, row));
    return cells;
  }
};

TEST_F(ListLoad, AShorterListReplacesALongerOneWhole) {
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"", u"LF", u"LF");
  const std::string list = dir / "list.csv";
  WriteBytes(list, CheckListCsv(grid));
  const std::vector<UString> expected = Shown();
  // A longer, sorted list in the window before.
  for (int i = 0; i < 4; ++i) rig.AddRow(src + "/b.c", i, i, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  SortCheckList(grid, colStartLine);
  ASSERT_TRUE(LoadCheckListFile(form, list));
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(grid.SortColumn(), -1);
}

TEST_F(ListLoad, ARefusedListChangesNothing) {
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  const std::string list = dir / "list.csv";
  WriteBytes(list, CheckListCsv(grid));
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  const std::vector<UString> before = Shown();
  WriteBytes(src + "/a.c", "int a; // changed\n");
  EXPECT_FALSE(LoadCheckListFile(form, list));
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(rig.host.boxes.size(), 1u);
}

}  // namespace
}  // namespace larkspire::test
