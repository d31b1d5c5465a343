#include "analysis/check_list.h"

#include <limits>

namespace larkspire {

void ClearCheckList(TStringGrid& grid) {
  grid.ClearCells(1, grid.RowCount(), 1);
  // Cut-off rows keep their cells, and a later list brings them back.
  grid.ClearCells(2, std::numeric_limits<int>::max(), 0);
  grid.SetRowCount(2);
}

bool RowShowsBox(const TStringGrid& grid, int row) {
  return row >= grid.FixedRows && row < grid.RowCount() && !grid.CellIsEmpty(colNo, row) &&
         !grid.CellIsEmpty(colFile, row);
}

bool CheckListIsEmpty(const TStringGrid& grid) {
  return grid.RowCount() <= 2 && grid.CellIsEmpty(colFile, 1);
}

}  // namespace larkspire
