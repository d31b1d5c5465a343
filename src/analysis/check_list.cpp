/*
 * Keeps the check list's grid operations and turns its cell texts into typed rows. A row reaches
 * ListedRowOf either from a sink's cell values or, through ListedRowAt, from the grid, so both
 * routes share the same rules for marks and numbers. The grid holds all the state.
 */
#include "analysis/check_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analysis/check_sink.h"
#include "platform/codepage.h"
#include "text/encodings.h"

namespace larkspire {

void ClearCheckList(TStringGrid& grid) {
  grid.ClearCells(1, grid.RowCount(), 1);
  // Cut-off rows keep their cells, and a later list brings them back.
  grid.ClearCells(2, std::numeric_limits<int>::max(), 0);
  grid.SetRowCount(2);
  grid.ResetRowOrder();
}

UStringView ShownContent(const TStringGrid& grid, int row, UString& room) {
  const UStringView cell = grid.CellView(colContent, row);
  // Without byte escapes the result views the grid's own cell and `room` stays untouched;
  // otherwise it views `room`, which must outlive it.
  if (std::ranges::none_of(cell, IsByteEscape)) return cell;
  room = ShowByEncodingName(cell, grid.CellView(colEncoding, row));
  return room;
}

bool IsNumericColumn(int col) {
  switch (col) {
    case colNo:
    case colStartLine:
    case colEndLine:
    case colStartPos:
    case colEndPos:
    case colSize: return true;
    default: return false;
  }
}

void SortCheckList(TStringGrid& grid, int col) {
  if (col < 0 || col >= grid.ColCount()) return;
  const int key = col == colRun ? colCheck : col;
  // Compares the clicked column, not `key`, so clicks on colRun and colCheck toggle separately.
  const bool ascending = !(grid.SortColumn() == col && grid.SortAscending());
  int end = grid.RowCount();
  // `end` is exclusive: with rows 0 to 5 and row 5 naming no file, it drops from 6 to 5.
  if (end > grid.FixedRows + 1 && grid.CellIsEmpty(colFile, end - 1)) --end;
  grid.SortRows(col, ascending, {key, IsNumericColumn(key)}, end);
}

bool RowShowsBox(const TStringGrid& grid, int row) {
  return row >= grid.FixedRows && row < grid.RowCount() && !grid.CellIsEmpty(colNo, row) &&
         !grid.CellIsEmpty(colFile, row);
}

bool CheckListIsEmpty(const TStringGrid& grid) {
  return grid.RowCount() <= 2 && grid.CellIsEmpty(colFile, 1);
}

int RemovalNumber(UStringView cell) {
  const std::int64_t value = StrToIntDef(cell, 0);
  // Clamped while still 64 bits wide, so 3000000000 becomes 2147483647 instead of wrapping, and -5
  // becomes 0.
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7fffffff));
}

TListedRow ListedRowOf(std::span<const TCellValue> cells) {
  UStringView columns[kCheckListColumns];
  for (const TCellValue& value : cells) columns[value.col] = value.text;
  return ListedRowOf(columns);
}

TListedRow ListedRowAt(const TStringGrid& grid, int row, std::span<UStringView, kCheckListColumns> cells) {
  // RowViews returns how many cells it filled; the rest are reset because `cells` may still hold
  // another row's views.
  for (std::size_t col = grid.RowViews(row, cells.data(), cells.size()); col < cells.size(); ++col) cells[col] = {};
  return ListedRowOf(cells);
}

TListedRow ListedRowOf(std::span<const UStringView> cell) {
  TListedRow row{cell[colFile],      cell[colEncoding], cell[colLineBreak], cell[colEof],
                 cell[colModified],  cell[colSize],     cell[colMarker],    cell[colCheck] == u"1" && !cell[colFile].empty(),
                 RemovalNumber(cell[colStartLine]), RemovalNumber(cell[colEndLine]), RemovalNumber(cell[colStartPos]),
                 RemovalNumber(cell[colEndPos]), {}};
  // Only an unticked row that names a file carries the colRun text as its reason.
  if (!row.ticked && !cell[colFile].empty()) row.kept = cell[colRun];
  return row;
}

}  // namespace larkspire
