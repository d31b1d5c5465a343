#pragma once
// TStringGrid shown as a QTableView.
//
// GridModel is a thin adapter: data() reads the model grid's cells, nothing
// is copied. The fixed row 0 is the horizontal header, the fixed column 0 the
// vertical header (so it stays in place while the columns scroll), the corner
// shows cell (0, 0). Model changes are gathered and shown once per turn of
// the event loop: a run that appends a row per line costs the view one row
// insertion and one repaint per pump, whatever the number of rows.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <utility>
#include <vector>

#include "gui/binders.h"
#include "platform/string_grid.h"

namespace larkspire {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  GridModel(TStringGrid& grid, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Grid column / row of a view column / row, and back. A view row is a
  // place on screen: the grid row shown there depends on the grid's
  // display order.
  int GridCol(int column) const { return column + m_colOffset; }
  int GridRow(int row) const { return m_grid.RowAt(row + m_rowOffset); }
  int ViewColumn(int col) const { return col - m_colOffset; }
  int ViewRow(int row) const { return m_grid.PlaceOf(row) - m_rowOffset; }
  // The grid's place (as TopRow counts) of a view row, and back.
  int GridPlace(int row) const { return row + m_rowOffset; }
  int ViewPlace(int place) const { return place - m_rowOffset; }
  bool HasFixedRow() const { return m_rowOffset > 0; }
  bool HasFixedCol() const { return m_colOffset > 0; }

  // Brings the announced row and column counts up to the grid's and
  // announces that every cell and header may have changed.
  void Sync();

  // Grid column `col` is drawn empty; its text is the tooltip of the
  // row's cells in that column and in `alsoOn`.
  void SetTipColumn(int col, int alsoOn) {
    m_tipColumn = col;
    m_tipAlsoOn = alsoOn;
  }
  // The tip a grid row carries; empty when none.
  QString TipOf(int gridRow) const;
  // What cell (col, row) shows instead of its own text (GridView::Options).
  void SetShownText(std::function<UStringView(int col, int row, UString& room)> shown) { m_shown = std::move(shown); }

 private:
  TStringGrid& m_grid;
  std::function<UStringView(int col, int row, UString& room)> m_shown;
  int m_tipColumn = -1, m_tipAlsoOn = -1;
  int m_rowOffset;
  int m_colOffset;
  int m_rows = 0;
  int m_cols = 0;
};

// Draws the check box of a box column: the standard indicator in the cell
// rectangle shrunk by 2 pixels on each side.
class CheckBoxDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `shown(col, row, ticked)`: whether grid cell (col, row) shows a box and
  // whether it is ticked.
  using ShownFn = std::function<bool(int col, int row, bool& ticked)>;
  CheckBoxDelegate(const GridModel& model, ShownFn shown, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const GridModel& m_model;
  ShownFn m_shown;
};

class GridView : public QTableView {
  Q_OBJECT
 public:
  struct Options {
    CheckBoxDelegate::ShownFn checkBox;  // cells drawn with a box
    int checkBoxColumn = 1;              // grid column of the boxes
    bool selectRows = false;             // whole-row selection
    bool rowsMovable = false;            // rows dragged by their fixed cell
    bool sortable = false;               // the sort indicator of TStringGrid::SortColumn
    // Texts a column must show whole besides its header (grid column, text).
    std::vector<std::pair<int, QString>> wholeTexts;
    // A column whose text is no cell but a tooltip (GridModel::SetTipColumn).
    int tipColumn = -1, tipAlsoOn = -1;
    // The text grid cell (col, row) shows, `room` holding a text made for
    // it; null: each cell's own text.
    std::function<UStringView(int col, int row, UString& room)> shownText;
  };
  GridView(TStringGrid& grid, Options options, QWidget* parent);
  ~GridView() override;

  // A mouse press over the grid, in the grid's own pixels (fixed cells
  // included), as the form's MouseDown handler takes it.
  std::function<void(TMouseButton button, int x, int y)> onMouseDown;
  std::function<void()> onDblClick;
  // A click (press and release) on a fixed cell of the header row or the
  // corner, as grid column and row 0.
  std::function<void(int col, int row)> onFixedCellClick;
  // Space: the grid rows of the selected cells, or the current row when
  // nothing is selected; in order, each once.
  std::function<void(const std::vector<int>& rows)> onSpace;
  // The current cell moved to grid row `row`.
  std::function<void(int row)> onCurrentRow;

  // The grid cell under (x, y) in the view's pixels; false (-1, -1) when
  // the point is on no cell.
  bool HitTest(int x, int y, int& col, int& row) const;
  // The centre of grid cell (col, row) in the view's pixels (tests).
  QPoint CellCenter(int col, int row);
  // The widget and point a click on grid cell (col, row) goes to, the
  // cell scrolled into view first (tests).
  QWidget* CellTarget(int col, int row, QPoint& at);
  // Applies pending model changes now.
  void SyncNow() { m_sync.FlushNow(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The width column `column` of the view needs to show its header and its
  // whole texts; 0 when none.
  int WholeTextWidth(int column) const;
  std::vector<std::pair<int, QString>> m_wholeTexts;
  void Sync();
  // The header's arrow on the column the grid is sorted by, none otherwise.
  void ShowSortIndicator();
  void ApplyWidths();
  void UpdateVisibleRows();
  void ForwardPress(QWidget* from, QMouseEvent* event, bool doubleClick);
  void OnSectionMoved(int logical, int oldVisual, int newVisual);
  void PaintCorner();

  TStringGrid& m_grid;
  GridModel& m_model;  // a child, so it outlives the view's use of it
  Coalescer m_sync;
  QWidget* m_corner = nullptr;
  int m_shownTopRow = -1;
  bool m_applying = false;
  bool m_inDoubleClick = false;
  bool m_sortable = false;
};

}  // namespace larkspire
