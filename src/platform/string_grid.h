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
  void SetCells(int row, std::span<const TCellValue> cells);
  // The cell's text in place, valid until the grid is next written.
  UStringView CellView(int col, int row) const;
  // Empties the cells from column `firstCol` on of rows [firstRow,
  // lastRow), in one pass over the storage.
  void ClearCells(int firstRow, int lastRow, int firstCol);
  // The row's cells in place, from column 0, into `views` (room for
  // `capacity`); returns how many the row holds (cells after them are
  // empty), at most `capacity`. The cells lie back to back in storage.
  std::size_t RowViews(int row, UStringView* views, std::size_t capacity) const;
  bool CellEquals(int col, int row, UStringView text) const;
  bool CellIsEmpty(int col, int row) const;
  std::size_t CellLength(int col, int row) const;

  int ColCount() const { return m_colCount; }
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(m_rowCountValue); }
  void SetRowCount(int count);
  int FixedRows = 1;
  int FixedCols = 1;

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

  int m_colCount;
  std::uint32_t m_rowCountValue;
  int m_topRow = 1;
  int m_visibleOverride = -1;
  TRowStore m_store;
  std::vector<int> m_colWidths;
};

}  // namespace larkspire
