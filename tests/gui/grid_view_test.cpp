// The grid adapter and view on a plain TStringGrid: counts and cells come
// from the model, changes are shown once per event-loop turn, clicks reach
// the form's handler with the right cell, and the scroll position and the
// model's TopRow follow each other.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "gui/grid_view.h"
#include "gui/qt_support.h"

namespace larkspire {
namespace {

using guitest::TestApp;

class WindowGridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    grid.SetBounds(0, 0, 600, 300);
    for (int col = 0; col < grid.ColCount(); ++col) {
      grid.SetColWidth(col, 60 + 10 * col);
      grid.SetCell(col, 0, u"H" + IntToStr(col));
    }
  }

  GridView& MakeView(GridView::Options options = {}) {
    view = std::make_unique<GridView>(grid, std::move(options), nullptr);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return *view;
  }

  TStringGrid grid{u"StringGrid1", 5, 3};
  std::unique_ptr<GridView> view;
};

TEST_F(WindowGridViewTest, ShowsModelCellsAndHeadersWithoutCopying) {
  grid.SetCell(0, 1, u"1");
  grid.SetCell(3, 1, u"表示");
  grid.SetCell(0, 2, u"2");
  GridView& v = MakeView();
  QAbstractItemModel* model = v.model();
  // Row 0 is the header, column 0 the vertical header.
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("H3"));
  EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
  EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("表示"));
  // A lone surrogate (an undecodable byte) reaches the view unchanged.
  const UString escaped = {u'a', char16_t{0xDC85}, u'b'};
  grid.SetCell(3, 2, escaped);
  EXPECT_EQ(model->index(1, 2).data().toString().toStdU16String(), escaped);
  // Column widths come from the model.
  EXPECT_EQ(v.horizontalHeader()->sectionSize(0), 70);
  EXPECT_EQ(v.verticalHeader()->width(), 60);
}

TEST_F(WindowGridViewTest, CoalescesChangesIntoOneUpdatePerTurn) {
  GridView& v = MakeView();
  int inserts = 0;
  QObject::connect(v.model(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
  for (int row = 2; row < 1002; ++row) {
    grid.SetCell(3, row, u"x");
    grid.SetRowCount(row + 2);
  }
  // Nothing reaches the view until the event loop turns.
  EXPECT_EQ(v.model()->rowCount(), 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(v.model()->rowCount(), grid.RowCount() - 1);
  EXPECT_EQ(inserts, 1);
  // Shrinking removes the rows in one step as well.
  grid.SetRowCount(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(v.model()->rowCount(), 1);
}

TEST_F(WindowGridViewTest, MillionRowsScrollAndTopRowFollows) {
  GridView& v = MakeView();
  grid.SetRowCount(1'000'001);
  grid.SetTopRow(grid.RowCount() - grid.VisibleRowCount());
  v.SyncNow();
  EXPECT_EQ(v.model()->rowCount(), 1'000'000);
  // The view scrolled to the model's top row...
  EXPECT_EQ(v.verticalScrollBar()->value(), grid.TopRow() - 1);
  EXPECT_GT(grid.VisibleRowCount(), 0);
  EXPECT_EQ(grid.VisibleRowCount(), v.viewport()->height() / grid.DefaultRowHeight);
  // ...and the user's scrolling becomes the model's top row.
  v.verticalScrollBar()->setValue(500'000);
  EXPECT_EQ(grid.TopRow(), 500'001);
  v.verticalScrollBar()->setValue(0);
  EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(WindowGridViewTest, HitTestMapsPointsToModelCells) {
  grid.SetRowCount(4);
  GridView& v = MakeView();
  struct Case {
    int col, row;
  };
  const Case cases[] = {{0, 0}, {2, 0}, {0, 2}, {1, 1}, {4, 3}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.col << "," << c.row);
    const QPoint at = v.CellCenter(c.col, c.row);
    int col = -9;
    int row = -9;
    ASSERT_TRUE(grid.MouseToCell(at.x(), at.y(), col, row));
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
  // Below the last row: no cell.
  int col = 0;
  int row = 0;
  EXPECT_FALSE(grid.MouseToCell(v.width() / 2, v.height() - 3, col, row));
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);
}

TEST_F(WindowGridViewTest, PressesAndDoubleClicksReachTheHandlers) {
  grid.SetRowCount(4);
  GridView& v = MakeView();
  std::vector<std::tuple<TMouseButton, int, int>> presses;
  int doubleClicks = 0;
  v.onMouseDown = [&](TMouseButton button, int x, int y) {
    int col = -1;
    int row = -1;
    grid.MouseToCell(x, y, col, row);
    presses.emplace_back(button, col, row);
  };
  v.onDblClick = [&] {
    ++doubleClicks;
    EXPECT_EQ(presses.size(), 4u) << "the double click comes after its second press";
  };
  QPoint at;
  QWidget* target = v.CellTarget(3, 2, at);
  QTest::mouseClick(target, Qt::RightButton, {}, at);
  target = v.CellTarget(0, 1, at);  // the fixed column
  QTest::mouseClick(target, Qt::LeftButton, {}, at);
  target = v.CellTarget(2, 3, at);
  guitest::DoubleClick(target, at);
  ASSERT_EQ(presses.size(), 4u);
  EXPECT_EQ(presses[0], std::make_tuple(TMouseButton::mbRight, 3, 2));
  EXPECT_EQ(presses[1], std::make_tuple(TMouseButton::mbLeft, 0, 1));
  // A double click: two presses and the double click between them.
  EXPECT_EQ(presses[2], std::make_tuple(TMouseButton::mbLeft, 2, 3));
  EXPECT_EQ(presses[3], std::make_tuple(TMouseButton::mbLeft, 2, 3));
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(WindowGridViewTest, CheckBoxDrawnInsetAndFollowsTheMark) {
  grid.SetRowCount(4);
  grid.SetColWidth(1, 40);
  GridView::Options options;
  options.checkBox = [this](int col, int row, bool& ticked) {
    if (col != 1 || row < 1 || grid.CellIsEmpty(0, row)) return false;
    ticked = grid.CellEquals(2, row, u"1");
    return true;
  };
  grid.SetCell(0, 1, u"1");
  grid.SetCell(2, 1, u"1");
  grid.SetCell(0, 2, u"2");
  GridView& v = MakeView(std::move(options));
  // No current cell: its frame would be drawn over the first cell.
  v.selectionModel()->clear();
  const auto cellImage = [&v](int row) {
    QCoreApplication::processEvents();
    const QRect rect = v.visualRect(v.model()->index(row - 1, 0));
    return v.viewport()->grab(rect).toImage();
  };
  const QImage ticked = cellImage(1);
  const QImage unticked = cellImage(2);
  const QImage none = cellImage(3);
  EXPECT_NE(ticked, unticked);
  EXPECT_NE(unticked, none);
  // Nothing is drawn in the 2-pixel margin (the grid line aside).
  const QColor background = none.pixelColor(1, 1);
  for (int x = 0; x < ticked.width() - 1; ++x) EXPECT_EQ(ticked.pixelColor(x, 1), background) << x;
  // Flipping the mark in the model redraws the box.
  grid.SetCell(2, 2, u"1");
  EXPECT_EQ(cellImage(2), ticked);
}

TEST_F(WindowGridViewTest, DraggedRowMovesInTheModel) {
  TStringGrid table{u"StringGrid1", 4, 6};
  table.SetBounds(0, 0, 400, 300);
  std::vector<std::pair<int, int>> moves;
  table.OnRowMoved = [&moves](int from, int to) { moves.emplace_back(from, to); };
  for (int row = 1; row < 6; ++row) table.SetCell(3, row, u"r" + IntToStr(row));
  GridView::Options options;
  options.rowsMovable = true;
  options.selectRows = true;
  GridView moving(table, std::move(options), nullptr);
  moving.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&moving));
  // The header's own move (what a drag ends with): row 2 to row 4.
  moving.verticalHeader()->moveSection(1, 3);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_pair(2, 4));
  EXPECT_TRUE(table.CellEquals(3, 4, u"r2"));
  EXPECT_TRUE(table.CellEquals(3, 2, u"r3"));
  // The header shows rows in order again, and the view the moved data.
  for (int section = 0; section < 5; ++section) EXPECT_EQ(moving.verticalHeader()->visualIndex(section), section);
  EXPECT_EQ(moving.model()->index(3, 2).data().toString(), QStringLiteral("r2"));
}

}  // namespace
}  // namespace larkspire
