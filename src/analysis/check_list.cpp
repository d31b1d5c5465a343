#include "analysis/check_list.h"

namespace larkspire {

void ClearCheckList(TStringGrid& grid) {
  grid.ClearCells(1, grid.RowCount(), 1);
  grid.SetRowCount(2);
}

bool CheckListIsEmpty(const TStringGrid& grid) {
  return grid.RowCount() <= 2 && grid.CellIsEmpty(colFile, 1);
}

}  // namespace larkspire
