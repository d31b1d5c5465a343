// A check list sorted by the user: only the order shown changes. Marks
// flipped by clicks on the places where rows are shown reach the same rows,
// and the convert run and the CSV come out as from the list unsorted.
#include <algorithm>
#include <map>

#include "analysis/check_list_csv.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

// What a run leaves: every destination file's bytes, the run log with the
// destination folder left out, and the CSV of the list.
struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<UString> log;
  std::string csv;
};

class SortedList : public ::testing::Test {
 protected:
  TempDir dir;
  std::string src = dir / "src";

  void SetUp() override {
    WriteBytes(src + "/a.c", "int a; // keep a\n/* drop block\n   spans */ int b;\n// twice\nint c; // drop line\n");
    WriteBytes(src + "/b.c", "/* head */\nint d; /* drop tail */\n// zz last\nint e;\n");
    WriteBytes(src + "/sub/c.c", "int f;\n");  // no comments: a copied row
    WriteBytes(src + "/sub/d.c", "// 10\n// 9\n// drop 100\nint g; // drop 9\n");
  }

  // Flips the mark of every listed row whose content holds `word`, by a
  // left press on its box where the row is shown.
  static void ClickBoxesOf(TForm1& form, UStringView word) {
    TStringGrid& grid = form.StringGrid1;
    for (int place = 1; place < grid.RowCount(); ++place)
      if (grid.CellView(colContent, grid.RowAt(place)).find(word) != UStringView::npos) ClickBoxAt(form, place);
  }

  // A left press on the box shown at `place`, scrolled into view first.
  static void ClickBoxAt(TForm1& form, int place) {
    TStringGrid& grid = form.StringGrid1;
    const int step = grid.DefaultRowHeight + grid.GridLineWidth;
    grid.SetTopRow(place);
    form.StringGrid1MouseDown(TMouseButton::mbLeft, grid.ColWidth(colNo) + grid.GridLineWidth + 2,
                              (grid.FixedRows + place - grid.TopRow()) * step + 2);
  }

  // Check, sort by `clicks` on the header of `sortCol` (none: 0), flip
  // marks, convert into `dst`.
  Outcome CheckSortConvert(const std::string& dst, int sortCol, int clicks) {
    Rig rig;
    TForm1& form = rig.form;
    rig.SetFolders(src, dst);
    form.BitBtn3.Click();
    TStringGrid& grid = form.StringGrid1;
    EXPECT_GT(grid.RowCount(), 10);
    for (int i = 0; i < clicks; ++i) form.StringGrid1FixedCellClick(sortCol, 0);
    if (clicks > 0) {
      bool moved = false;
      for (int place = 1; place < grid.RowCount(); ++place) moved = moved || grid.RowAt(place) != place;
      EXPECT_TRUE(moved) << "the sort left every row in place";
    }
    ClickBoxesOf(form, u"drop");
    ClickBoxesOf(form, u"twice");
    ClickBoxesOf(form, u"twice");
    form.BitBtn4.Click();
    EXPECT_EQ(form.Memo1.Lines().Lines().back(), u" ");

    Outcome out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dst))
      if (entry.is_regular_file())
        out.files[std::filesystem::relative(entry.path(), dst).string()] = ReadBytes(entry.path().string());
    for (const UString& line : form.Memo1.Lines().Lines())
      if (line.find(PathToText(dst)) == UString::npos) out.log.push_back(line);
    WriteCheckListCsv(grid, [&out](std::string_view bytes) {
      out.csv.append(bytes);
      return true;
    });
    // A new check run shows the list in the order of the check again.
    form.BitBtn3.Click();
    EXPECT_EQ(grid.SortColumn(), -1);
    for (int place = 0; place < grid.RowCount(); ++place) EXPECT_EQ(grid.RowAt(place), place);
    return out;
  }
};

TEST_F(SortedList, ConvertAndCsvAsFromTheListUnsorted) {
  const Outcome unsorted = CheckSortConvert(dir / "unsorted", 0, 0);
  // The unticked comments stayed in their files; the others went.
  ASSERT_EQ(unsorted.files.count("a.c"), 1u);
  const std::string& a = unsorted.files.at("a.c");
  EXPECT_NE(a.find("/* drop block"), std::string::npos);
  EXPECT_NE(a.find("// drop line"), std::string::npos);
  EXPECT_EQ(a.find("keep a"), std::string::npos);
  EXPECT_EQ(a.find("twice"), std::string::npos);
  const struct {
    const char* name;
    int col;
    int clicks;
  } cases[] = {
      {"content, descending", colContent, 2},
      {"file name, descending", colFile, 2},
      {"start line, as numbers", colStartLine, 1},
      {"end position, descending", colEndPos, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome sorted = CheckSortConvert(dir / ("sorted" + std::to_string(n++)), c.col, c.clicks);
    EXPECT_EQ(sorted.files, unsorted.files);
    EXPECT_EQ(sorted.log, unsorted.log);
    EXPECT_EQ(sorted.csv, unsorted.csv);
  }
}

TEST_F(SortedList, HeaderClicksSortUpThenDownAndTheEmptyLastRowStays) {
  Rig rig;
  TForm1& form = rig.form;
  rig.SetFolders(src, dir / "dst");
  form.BitBtn3.Click();
  TStringGrid& grid = form.StringGrid1;
  const int last = grid.RowCount() - 1;
  ASSERT_TRUE(grid.CellIsEmpty(colFile, last));
  const auto column = [&grid](int col) {
    std::vector<std::int64_t> values;
    for (int place = 1; place < grid.RowCount() - 1; ++place)
      values.push_back(StrToIntDef(grid.CellView(col, grid.RowAt(place)), -1));
    return values;
  };
  form.StringGrid1FixedCellClick(colStartLine, 0);
  const auto up = column(colStartLine);
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  form.StringGrid1FixedCellClick(colStartLine, 0);
  const auto down = column(colStartLine);
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  EXPECT_FALSE(grid.SortAscending());
  EXPECT_EQ(grid.RowAt(last), last);
  // The box column sorts by the mark it draws: "0" before "1".
  ClickBoxAt(form, grid.PlaceOf(3));
  ASSERT_EQ(grid.Cell(colCheck, 3), u"0");
  form.StringGrid1FixedCellClick(colRun, 0);
  std::vector<UString> marks;
  for (int place = 1; place < last; ++place) marks.push_back(grid.Cell(colCheck, grid.RowAt(place)));
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
  EXPECT_EQ(grid.Cell(colCheck, grid.RowAt(1)), u"0");
  EXPECT_EQ(grid.SortColumn(), colRun);
  // A click off the header row, and the "No." header back to the order of
  // the check.
  form.StringGrid1FixedCellClick(colFile, 1);
  EXPECT_EQ(grid.SortColumn(), colRun);
  form.StringGrid1FixedCellClick(colNo, 0);
  for (int place = 0; place < grid.RowCount(); ++place) EXPECT_EQ(grid.RowAt(place), place);
}

}  // namespace
}  // namespace larkspire::test
