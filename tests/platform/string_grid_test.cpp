#include "platform/string_grid.h"

#include <gtest/gtest.h>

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
