#include "platform/string_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace larkspire {
namespace {

TEST(StringGrid, CellsReadWriteThroughProxy) {
  TStringGrid grid(u"g", 15, 2);
  grid.Cells[3][1] = u"/src/a.cpp";
  grid.Cells[8][1] = u"int x; // コメント";
  EXPECT_EQ(grid.Cells[3][1].Str(), u"/src/a.cpp");
  EXPECT_TRUE(grid.Cells[8][1] == u"int x; // コメント");
  EXPECT_TRUE(grid.Cells[2][1].IsEmpty());
  grid.Cells[3][1] = u"";
  EXPECT_EQ(grid.Cell(3, 1), u"");
  EXPECT_EQ(grid.Cell(8, 1), u"int x; // コメント");
  grid.Cells[2][1] = grid.Cells[8][1];
  EXPECT_EQ(grid.Cell(2, 1), u"int x; // コメント");
}

TEST(StringGrid, OutsideCellsReadEmptyAndIgnoreWrites) {
  TStringGrid grid(u"g", 3, 2);
  grid.Cells[5][1] = u"x";
  grid.Cells[1][7] = u"x";
  EXPECT_EQ(grid.Cell(5, 1), u"");
  EXPECT_EQ(grid.Cell(1, 7), u"");
  EXPECT_EQ(grid.Cell(-1, 0), u"");
}

TEST(StringGrid, ShrunkRowsComeBackWithTheirCells) {
  TStringGrid grid(u"g", 3, 4);
  grid.Cells[0][3] = u"3";
  grid.SetRowCount(2);
  EXPECT_EQ(grid.Cell(0, 3), u"");
  grid.SetRowCount(4);
  EXPECT_EQ(grid.Cell(0, 3), u"3");
}

TEST(StringGrid, MoveRowRotatesAndReports) {
  TStringGrid grid(u"g", 2, 5);
  for (int r = 0; r < 5; ++r) grid.Cells[1][r] = IntToStr(r);
  int seenFrom = -1, seenTo = -1;
  grid.OnRowMoved = [&](int from, int to) { seenFrom = from; seenTo = to; };
  grid.MoveRow(1, 3);
  EXPECT_EQ(grid.Cell(1, 1), u"2");
  EXPECT_EQ(grid.Cell(1, 2), u"3");
  EXPECT_EQ(grid.Cell(1, 3), u"1");
  EXPECT_EQ(seenFrom, 1);
  EXPECT_EQ(seenTo, 3);
  grid.MoveRow(3, 1);
  EXPECT_EQ(grid.Cell(1, 1), u"1");
}

}  // namespace
}  // namespace larkspire

namespace larkspire {
namespace {

TEST(StringGrid, SetCellsWritesSomeCellsAndKeepsTheOthers) {
  TStringGrid grid(u"g", 6, 2);
  grid.Cells[1][1] = u"keep";
  grid.Cells[4][1] = u"old";
  const TCellValue cells[] = {{0, u"0"}, {2, u"二"}, {4, u""}, {5, u"last"}, {9, u"outside"}};
  grid.SetCells(1, cells);
  EXPECT_EQ(grid.Cell(0, 1), u"0");
  EXPECT_EQ(grid.Cell(1, 1), u"keep");
  EXPECT_EQ(grid.Cell(2, 1), u"二");
  EXPECT_EQ(grid.Cell(3, 1), u"");
  EXPECT_EQ(grid.Cell(4, 1), u"");
  EXPECT_EQ(grid.Cell(5, 1), u"last");
  EXPECT_EQ(grid.CellView(2, 1), u"二");
  EXPECT_EQ(grid.CellView(3, 1), u"");
}

}  // namespace
}  // namespace larkspire

namespace larkspire {
namespace {

// Rows written at once, new or over earlier cells: every cell not named
// keeps its text.
TEST(StringGrid, WritesKeepEveryCellTheyDoNotName) {
  struct Case {
    const char* name;
    std::vector<TCellValue> before, write;
    std::vector<UString> expected;  // columns 0 to 5
  };
  const Case cases[] = {
      {"new row with gaps", {}, {{0, u"0"}, {2, u"二"}, {5, u"last"}}, {u"0", u"", u"二", u"", u"", u"last"}},
      {"new row, empty cells among them", {}, {{1, u""}, {3, u"x"}}, {u"", u"", u"", u"x", u"", u""}},
      {"new row out of order", {}, {{4, u"late"}, {1, u"early"}}, {u"", u"early", u"", u"", u"late", u""}},
      {"new row, a column outside", {}, {{2, u"in"}, {9, u"outside"}}, {u"", u"", u"in", u"", u"", u""}},
      {"new row of empty cells", {}, {{0, u""}, {3, u""}}, {u"", u"", u"", u"", u"", u""}},
      {"all text rewritten", {{0, u"7"}, {3, u"old"}}, {{0, u"8"}, {3, u"new"}, {5, u"x"}},
       {u"8", u"", u"", u"new", u"", u"x"}},
      {"a cell left out", {{0, u"7"}, {2, u"keep"}}, {{0, u"8"}, {4, u"y"}}, {u"8", u"", u"keep", u"", u"y", u""}},
      {"emptied", {{1, u"a"}, {2, u"b"}}, {{1, u""}, {2, u""}}, {u"", u"", u"", u"", u"", u""}},
      {"out of order", {{1, u"a"}, {4, u"b"}}, {{4, u"B"}, {1, u"A"}}, {u"", u"A", u"", u"", u"B", u""}},
      {"out of order, a cell left out", {{1, u"a"}, {3, u"c"}}, {{4, u"d"}, {1, u"A"}},
       {u"", u"A", u"", u"c", u"d", u""}},
  };
  TStringGrid grid(u"g", 6, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = grid.RowCount();
    grid.SetRowCount(row + 1);
    if (!c.before.empty()) grid.SetCells(row, c.before);
    grid.SetCells(row, c.write);
    UStringView views[8];
    const std::size_t held = grid.RowViews(row, views, 8);
    for (int col = 0; col < 6; ++col) {
      EXPECT_EQ(grid.Cell(col, row), c.expected[static_cast<std::size_t>(col)]);
      EXPECT_EQ(static_cast<std::size_t>(col) < held ? views[col] : UStringView(), c.expected[static_cast<std::size_t>(col)]);
    }
  }
}

TEST(StringGrid, ClearCellsEmptiesTheRangeAndKeepsTheRest) {
  TStringGrid grid(u"g", 4, 6);
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 4; ++col) grid.SetCell(col, row, IntToStr(row * 10 + col));
  grid.SetCell(0, 2, u"");
  grid.SetRowCount(5);  // row 5 is kept aside, cells and all
  grid.ClearCells(1, 4, 1);
  grid.SetRowCount(6);
  const std::vector<std::vector<UString>> expected = {
      {u"0", u"1", u"2", u"3"}, {u"10", u"", u"", u""},    {u"", u"", u"", u""},
      {u"30", u"", u"", u""},   {u"40", u"41", u"42", u"43"}, {u"50", u"51", u"52", u"53"}};
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(grid.Cell(col, row), expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)])
          << row << "," << col;
  // Cleared rows take new text as any row does.
  const TCellValue cells[] = {{0, u"n"}, {2, u"m"}};
  grid.SetCells(1, cells);
  EXPECT_EQ(grid.Cell(0, 1), u"n");
  EXPECT_EQ(grid.Cell(2, 1), u"m");
  EXPECT_EQ(grid.Cell(3, 4), u"43");
}

// Rewriting rows leaves dead storage that compaction reclaims; every cell
// must read back the same across many rewrites and a huge cell.
TEST(StringGrid, RewrittenRowsSurviveCompaction) {
  TStringGrid grid(u"g", 15, 20001);
  const UString big(300000, u'x');
  for (int pass = 0; pass < 6; ++pass) {
    for (int row = 1; row < grid.RowCount(); ++row) {
      const UString text = IntToStr(row * 10 + pass);
      const TCellValue cells[] = {{0, text}, {3, u"/src/ファイル.c"}, {8, pass == 5 && row == 7 ? UStringView(big) : UStringView(text)}};
      grid.SetCells(row, cells);
    }
  }
  for (int row = 1; row < grid.RowCount(); ++row) {
    ASSERT_EQ(grid.Cell(0, row), IntToStr(row * 10 + 5));
    ASSERT_EQ(grid.Cell(3, row), u"/src/ファイル.c");
  }
  EXPECT_EQ(grid.Cell(8, 7), big);
  EXPECT_EQ(grid.Cell(8, 8), IntToStr(85));
  EXPECT_LT(grid.StorageBytes(), 5u * 1024 * 1024);
}

// Rows of one file repeat its path, encoding, time and size; the store keeps
// those once. Every way of changing rows must still read back exactly what
// was written, checked against a plain copy of every cell.
TEST(StringGrid, RowsThatRepeatTheRowBeforeReadBackAfterEveryChange) {
  constexpr int kCols = 15;
  using Model = std::vector<std::vector<UString>>;
  TStringGrid grid(u"g", kCols, 1);
  Model model(1, std::vector<UString>(kCols));
  // Every other row names the cells worth comparing with the row before,
  // as the check run does; a wrong guess may cost memory, never text.
  const auto writeRow = [&](int row, std::vector<TCellValue> cells) {
    grid.SetCells(row, cells, row % 2 ? std::uint64_t{0b10'0000'0100'1100} : ~std::uint64_t{0});
    for (const TCellValue& cell : cells) model[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell.col)] = cell.text;
  };
  const auto addRow = [&](const UString& path, const UString& time, int n, bool open) {
    const int row = grid.RowCount() - 1;
    const UString no = IntToStr(row), line = IntToStr(n), content = u"int v" + IntToStr(n) + u"; // コメント";
    std::vector<TCellValue> cells = {{0, no}, {1, u"1"}, {2, path}, {3, line}};
    if (!open) cells.push_back({4, line});
    cells.push_back({5, u"8"});
    if (!open) cells.push_back({6, u"20"});
    for (const TCellValue cell : {TCellValue{7, content}, {8, u"//"}, {9, u"SJIS"}, {10, u"CRLF"}, {11, u"なし"},
                                  {12, time}, {13, u"20480"}})
      cells.push_back(cell);
    writeRow(row, cells);
    grid.SetRowCount(grid.RowCount() + 1);
    model.resize(static_cast<std::size_t>(grid.RowCount()), std::vector<UString>(kCols));
  };
  const auto expectModel = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(static_cast<std::size_t>(grid.RowCount()), model.size());
    UStringView views[kCols];
    for (int row = 0; row < grid.RowCount(); ++row) {
      const std::size_t held = grid.RowViews(row, views, kCols);
      for (int col = 0; col < kCols; ++col) {
        const UString& want = model[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        ASSERT_EQ(grid.Cell(col, row), want) << "row " << row << " col " << col;
        ASSERT_EQ(static_cast<std::size_t>(col) < held ? views[col] : UStringView(), want) << "row " << row;
      }
    }
  };
  // Three files, the second and third with the same time: the rows of a
  // file share its cells, and a file's first row shares only what it
  // repeats of the file before.
  const UString paths[] = {u"/home/user/プロジェクト/src/module/first_file.c", u"/home/user/src/second.c",
                           u"/home/user/src/third.c"};
  const UString times[] = {u"2026/12/16 10:00:00", u"2026/12/16 11:00:00", u"2026/12/16 11:00:00"};
  for (int file = 0; file < 3; ++file)
    for (int n = 1; n <= 40; ++n) addRow(paths[file], times[file], n, false);
  expectModel("written");

  // A block row is written open, then finished with its end cells.
  addRow(paths[2], times[2], 99, true);
  writeRow(grid.RowCount() - 2, {{4, u"101"}, {6, u"3"}});
  expectModel("finished");

  // Ticks taken off and put back, a shared cell rewritten, a row rewritten whole.
  for (int row = 1; row < grid.RowCount() - 1; row += 3) writeRow(row, {{1, u""}});
  for (int row = 2; row < grid.RowCount() - 1; row += 7) writeRow(row, {{1, u"1"}, {12, u"2027/01/01 00:00:00"}});
  writeRow(50, {{0, u"50"}, {1, u"1"}, {2, u"/other.c"}, {7, u"x"}, {9, u"UTF-8"}});
  // A text too long for the short offsets, in a row sharing its file's cells.
  const UString longText(40000, u'長');
  writeRow(40, {{7, longText}});
  // Rows whose own text passes the one-byte offsets' limit, written afresh
  // and in part, shared cells and all.
  for (int row = 10; row < 30; ++row) {
    const UString content(static_cast<std::size_t>(95 + 2 * (row - 10)), u'x');
    if (row % 2 == 0) {
      addRow(paths[row % 3], times[row % 3], row, false);
      writeRow(grid.RowCount() - 2, {{7, content}});
    } else {
      writeRow(row, {{7, content}});
    }
  }
  expectModel("rewritten");

  grid.MoveRow(3, 90);
  std::rotate(model.begin() + 3, model.begin() + 4, model.begin() + 91);
  expectModel("moved");

  // Enough rewrites to move every block to a fresh arena, bases and all.
  for (int pass = 0; pass < 60; ++pass)
    for (int row = 1; row < grid.RowCount() - 1; ++row) writeRow(row, {{3, IntToStr(pass * 1000 + row)}});
  expectModel("compacted");

  grid.ClearCells(60, grid.RowCount(), 1);
  for (std::size_t row = 60; row < model.size(); ++row)
    for (std::size_t col = 1; col < kCols; ++col) model[row][col].clear();
  expectModel("cleared");
}

// The rows shown at places 1.. of `grid`, by their column-0 text.
std::vector<UString> Shown(const TStringGrid& grid) {
  std::vector<UString> out;
  for (int place = 1; place < grid.RowCount(); ++place) out.push_back(grid.Cell(0, grid.RowAt(place)));
  return out;
}

TEST(StringGrid, SortRowsOrdersPlacesStablyAndLeavesTheCells) {
  // Column 0 names the row; column 1 the key.
  const char16_t* keys[] = {u"10", u"9", u"", u"x", u"9", u"-2", u"10", u"tail"};
  TStringGrid grid(u"g", 2, 9);
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"};
  for (int row = 1; row < 9; ++row) {
    grid.SetCell(0, row, names[row - 1]);
    grid.SetCell(1, row, keys[row - 1]);
  }
  const struct {
    const char* name;
    bool ascending, numeric;
    std::vector<UString> shown;
  } cases[] = {
      // Texts that are no number come after every number; equal keys keep
      // their stored order both ways; row 8 (from `end` on) stays last.
      {"numeric up", true, true, {u"f", u"b", u"e", u"a", u"g", u"c", u"d", u"h"}},
      {"numeric down", false, true, {u"d", u"c", u"a", u"g", u"b", u"e", u"f", u"h"}},
      // By UTF-16 code units: "10" before "9".
      {"text up", true, false, {u"c", u"f", u"a", u"g", u"b", u"e", u"d", u"h"}},
      {"text down", false, false, {u"d", u"b", u"e", u"a", u"g", u"f", u"c", u"h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SortRows(1, c.ascending, {1, c.numeric}, 8);
    EXPECT_EQ(Shown(grid), c.shown);
    EXPECT_EQ(grid.SortColumn(), 1);
    EXPECT_EQ(grid.SortAscending(), c.ascending);
    for (int row = 0; row < grid.RowCount(); ++row) {
      EXPECT_EQ(grid.RowAt(grid.PlaceOf(row)), row);
      EXPECT_EQ(grid.Cell(0, row), row == 0 ? u"" : names[row - 1]);  // stored order untouched
    }
  }
}

TEST(StringGrid, TextSortOverALongSharedStartAndRunsOfEqualTexts) {
  // Rows named a..h: equal neighbours (a file's rows), texts that differ
  // only after the shared start's next four units, a prefix of another.
  const char16_t* keys[] = {u"/src/dir/aaaa1", u"/src/dir/aaaa1", u"/src/dir/aaaa", u"/src/dir/b",
                            u"/src/dir/aaaa0", u"/src/dir/aaaa", u"/src/dir/aaaa1", u"/src/dir/"};
  TStringGrid grid(u"g", 2, 9);
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"};
  for (int row = 1; row < 9; ++row) {
    grid.SetCell(0, row, names[row - 1]);
    grid.SetCell(1, row, keys[row - 1]);
  }
  grid.SortRows(1, true, {1, false}, 9);
  EXPECT_EQ(Shown(grid), (std::vector<UString>{u"h", u"c", u"f", u"e", u"a", u"b", u"g", u"d"}));
  grid.SortRows(1, false, {1, false}, 9);
  EXPECT_EQ(Shown(grid), (std::vector<UString>{u"d", u"a", u"b", u"g", u"e", u"c", u"f", u"h"}));
}

TEST(StringGrid, TheStoredOrderComesBackWhenTheRowsChange) {
  TStringGrid grid(u"g", 2, 4);
  for (int row = 1; row < 4; ++row) grid.SetCell(0, row, IntToStr(row));
  const struct {
    const char* name;
    std::function<void(TStringGrid&)> change;
  } cases[] = {
      {"a row added", [](TStringGrid& g) { g.SetRowCount(5); }},
      {"rows cut off", [](TStringGrid& g) { g.SetRowCount(3); }},
      {"a row moved", [](TStringGrid& g) { g.MoveRow(1, 2); }},
      {"reset", [](TStringGrid& g) { g.ResetRowOrder(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SetRowCount(4);
    grid.SetCell(0, 3, u"3");
    grid.SortRows(0, false, {0, true}, 4);
    ASSERT_EQ(grid.RowAt(1), 3);
    // A cell written after the sort does not move its row.
    grid.SetCell(0, 3, u"0");
    EXPECT_EQ(grid.RowAt(1), 3);
    c.change(grid);
    EXPECT_EQ(grid.SortColumn(), -1);
    for (int row = 0; row < grid.RowCount(); ++row) EXPECT_EQ(grid.RowAt(row), row);
  }
}

TEST(StringGrid, MouseToCellAnswersTheStoredRowShownThere) {
  TStringGrid grid(u"g", 2, 4);
  for (int row = 1; row < 4; ++row) grid.SetCell(1, row, IntToStr(row));
  grid.SortRows(1, false, {1, true}, 4);
  const int step = grid.DefaultRowHeight + grid.GridLineWidth;
  int col = -1, row = -1;
  // Places 1, 2, 3 show rows 3, 2, 1; the header stays row 0.
  for (int place = 0; place < 4; ++place) {
    ASSERT_TRUE(grid.MouseToCell(grid.ColWidth(0) + 2, place * step + 2, col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, place == 0 ? 0 : 4 - place);
  }
}

}  // namespace
}  // namespace larkspire
