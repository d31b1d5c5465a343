#pragma once
// The check list as a CSV file, byte for byte as the export writes it:
// code page 932 without a byte-order mark, one line per grid row from row 0
// (the headers) to RowCount-1 (the empty last row included), columns 1 to
// ColCount-1, every field in double quotes with its quotes doubled and
// followed by a comma, every line ended by CR LF.

#include <functional>
#include <string>
#include <string_view>

#include "platform/string_grid.h"

namespace larkspire {

// Hands the CSV bytes to `sink` in pieces of at most 64 KiB, in
// order. Stops and returns false as soon as `sink` returns false; true when
// every byte was taken.
bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink);

// The whole CSV text at once.
std::string CheckListCsv(const TStringGrid& grid);

}  // namespace larkspire
