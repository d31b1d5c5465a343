#include "analysis/check_list.h"

namespace larkspire {

void ClearCheckList(TStringGrid& grid) {
  for (int row = 1; row < grid.RowCount(); ++row)
    for (int col = 1; col < grid.ColCount(); ++col)
      if (!grid.CellIsEmpty(col, row)) grid.SetCell(col, row, {});
  grid.SetRowCount(2);
}

bool CheckListIsEmpty(const TStringGrid& grid) {
  return grid.RowCount() <= 2 && grid.CellIsEmpty(colFile, 1);
}

}  // namespace larkspire
