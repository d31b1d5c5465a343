#pragma once
// A ticked "//" row added before the check list's open last row, as the
// tests of the list's export build their lists.

#include "analysis/check_list.h"

namespace larkspire::testsupport {

inline void AddListRow(TStringGrid& grid, const UString& file, const UString& content) {
  const int row = grid.RowCount() - 1;
  grid.SetCell(colNo, row, IntToStr(row));
  grid.SetCell(colCheck, row, u"1");
  grid.SetCell(colFile, row, file);
  grid.SetCell(colStartLine, row, u"0");
  grid.SetCell(colContent, row, content);
  grid.SetCell(colMarker, row, u"//");
  grid.SetRowCount(row + 2);
}

}  // namespace larkspire::testsupport
