#pragma once
// TStringGrid: a grid of text cells addressed as Cells[col][row], with its
// geometry and scrolling. The text lives in a TRowStore.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/controls.h"
#include "platform/row_store.h"

namespace larkspire {

class TStringGrid;

// Cells[col][row] proxy: reads as UString, assigns from text.
class TCellRef {
 public:
  TCellRef(TStringGrid* grid, int col, int row) : m_grid(grid), m_col(col), m_row(row) {}
  TCellRef(const TCellRef&) = default;
  operator UString() const;  // NOLINT(google-explicit-constructor)
  UString Str() const;
  TCellRef& operator=(UStringView text);
  TCellRef& operator=(const TCellRef& other);
  bool operator==(UStringView text) const;
  bool IsEmpty() const;

 private:
  TStringGrid* m_grid;
  int m_col, m_row;
};

class TCellColumn {
 public:
  TCellColumn(TStringGrid* grid, int col) : m_grid(grid), m_col(col) {}
  TCellRef operator[](int row) const { return {m_grid, m_col, row}; }

 private:
  TStringGrid* m_grid;
  int m_col;
};

class TCellsAccessor {
 public:
  explicit TCellsAccessor(TStringGrid* grid) : m_grid(grid) {}
  TCellColumn operator[](int col) const { return {m_grid, col}; }

 private:
  TStringGrid* m_grid;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TStringGrid : public TControl {
 public:
  explicit TStringGrid(UString name = {}, int colCount = 5, int rowCount = 5);

  TCellsAccessor Cells{this};

  // Cell access. Reading outside the grid gives the empty text; writing
  // outside it is ignored.
  UString Cell(int col, int row) const;
  void SetCell(int col, int row, UStringView text);
  // Writes several cells of one row at once (one rebuild of the row's
  // storage); `cells` in ascending column order, each column once. Other
  // cells keep their text.
  // `repeated` (a bit per column) names the cells likely the same as the
  // row before's (a file's path on each of its rows): only those are
  // compared to keep them once.
  void SetCells(int row, std::span<const TCellValue> cells, std::uint64_t repeated = ~0ull);
  // The cell's text in place, valid until the grid is next written.
  UStringView CellView(int col, int row) const;
  // Empties the cells from column `firstCol` on of rows [firstRow,
  // lastRow), in one pass over the storage.
  void ClearCells(int firstRow, int lastRow, int firstCol);
  // The row's cells in place, from column 0, into `views` (room for
  // `capacity`); returns how many the row holds (cells after them are
  // empty), at most `capacity`.
  std::size_t RowViews(int row, UStringView* views, std::size_t capacity) const;
  // The row holds no cell: never written, or emptied.
  bool RowIsBlank(int row) const {
    UStringView first;
    return RowViews(row, &first, 1) == 0;
  }
  bool CellEquals(int col, int row, UStringView text) const;
  bool CellIsEmpty(int col, int row) const;
  std::size_t CellLength(int col, int row) const;

  int ColCount() const { return m_colCount; }
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(m_rowCountValue); }
  void SetRowCount(int count);
  int FixedRows = 1;
  int FixedCols = 1;

  // Display order. The user may have the rows shown in another order than
  // they are stored (a sort); Cells and every other row number here stay
  // stored rows, and only the view, MouseToCell and TopRow speak of places
  // on screen. Fixed rows keep their places. Any change of RowCount, and
  // MoveRow, go back to the stored order.
  // The stored row shown at `place`, and the place of stored row `row`
  // (each the number itself outside the grid or while unsorted).
  int RowAt(int place) const;
  int PlaceOf(int row) const;
  // Shows rows [FixedRows, end) ordered by the text of column `key.col`, or
  // by its value when `key.numeric` (a cell that is no whole number after
  // every number); equal keys keep their stored order, also when
  // descending. Rows from `end` on keep their places. SortColumn() then
  // names `col`, the column the user asked for (it may show its data
  // through another). The cells are not touched: a sort of a million rows
  // moves only row numbers.
  struct TSortKey {
    int col;
    bool numeric;
  };
  void SortRows(int col, bool ascending, TSortKey key, int end);
  // Back to the stored order.
  void ResetRowOrder();
  // Takes every row of `other` (a grid of as many columns) in place of its
  // own, the header row too, shown in stored order; `other` gets the rows
  // this grid held.
  void TakeRows(TStringGrid& other);
  // The column of the last sort, -1 when shown in the stored order.
  int SortColumn() const { return m_sortCol; }
  bool SortAscending() const { return m_sortAscending; }

  // Scrolling: the first non-fixed row shown, and how many fit.
  int TopRow() const { return m_topRow; }
  void SetTopRow(int row);
  int VisibleRowCount() const;
  // A view that knows better (its real row heights) sets this; -1 uses the
  // model geometry.
  void SetVisibleRowCountOverride(int count) { m_visibleOverride = count; }

  // Geometry: column widths in pixels and the row height.
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultColWidth = 64;
  int DefaultRowHeight = 24;
  int GridLineWidth = 1;

  // Cell under client point (x, y); false (and -1, -1) outside the cells.
  // A view installs HitTest to answer from its real geometry.
  bool MouseToCell(int x, int y, int& col, int& row) const;
  std::function<bool(int x, int y, int& col, int& row)> HitTest;

  // Asks the view to repaint.
  void Refresh() const { Notify(ChangeKind::Repaint); }

  // Moves row `from` to place `to` (the rows between shift by one), then runs
  // OnRowMoved, as a drag by the user does.
  void MoveRow(int from, int to);
  std::function<void(int from, int to)> OnRowMoved;

  // Bytes of row storage, for the benchmark.
  std::size_t StorageBytes() const;

 private:
  bool RowInside(int row) const { return row >= 0 && static_cast<std::uint32_t>(row) < m_rowCountValue; }
  // The order of the texts of column `col` in rows [first, end), as a rank
  // per row (equal texts, equal ranks; by UTF-16 code units).
  std::vector<std::uint32_t> TextRanks(int col, int first, int end) const;

  int m_colCount;
  std::uint32_t m_rowCountValue;
  int m_topRow = 1;
  int m_visibleOverride = -1;
  TRowStore m_store;
  std::vector<int> m_colWidths;
  // Stored row of each place, and place of each stored row; empty while
  // the rows are shown as stored.
  std::vector<std::uint32_t> m_rowAt;
  std::vector<std::uint32_t> m_placeOf;
  int m_sortCol = -1;
  bool m_sortAscending = true;
};

}  // namespace larkspire
