#include "analysis/check_list_json.h"

#include <nlohmann/json.hpp>

#include "analysis/check_list.h"
#include "platform/codepage.h"

namespace larkspire {

namespace {

using nlohmann::ordered_json;

// A number cell: its value, null when empty, the text itself when it is
// not a plain number (a hand-edited list).
ordered_json NumberCell(UStringView cell) {
  if (cell.empty()) return nullptr;
  constexpr std::int64_t kNotNumber = -1;
  const std::int64_t value = StrToIntDef(cell, kNotNumber);
  if (value < 0 || cell.front() == u'+' || cell.front() == u'-') return JsonText(cell);
  return value;
}

// The path below `folder`, as the destination copy takes it.
UStringView RelativePath(UStringView path, UStringView folder) {
  if (!folder.empty() && StartsWith(path, folder)) path.remove_prefix(folder.size());
  while (!path.empty() && path.front() == u'/') path.remove_prefix(1);
  return path;
}

}  // namespace

std::string JsonText(UStringView text) {
  UString clean(text);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char16_t unit = clean[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      ++i;  // a pair
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) clean[i] = u'\uFFFD';
  }
  return EncodeUtf8(clean);
}

bool WriteCheckListJsonLines(const TStringGrid& grid, UStringView sourceFolder,
                             const std::function<bool(std::string_view)>& sink) {
  std::string line;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const UStringView file = grid.CellView(colFile, row);
    if (file.empty()) continue;
    const UStringView marker = grid.CellView(colMarker, row);
    ordered_json object;
    object["file"] = JsonText(RelativePath(file, sourceFolder));
    object["start_line"] = NumberCell(grid.CellView(colStartLine, row));
    object["end_line"] = NumberCell(grid.CellView(colEndLine, row));
    object["start_pos"] = NumberCell(grid.CellView(colStartPos, row));
    object["end_pos"] = NumberCell(grid.CellView(colEndPos, row));
    object["text"] = JsonText(grid.CellView(colContent, row));
    object["marker"] = JsonText(marker);
    object["encoding"] = JsonText(grid.CellView(colEncoding, row));
    object["line_break"] = JsonText(grid.CellView(colLineBreak, row));
    object["eof"] = JsonText(grid.CellView(colEof, row));
    object["modified"] = JsonText(grid.CellView(colModified, row));
    object["size"] = NumberCell(grid.CellView(colSize, row));
    object["ticked"] = grid.CellEquals(colCheck, row, u"1");
    object["no_comments"] = marker == kNoComment;
    // The texts are valid UTF-8 already; replace is the second guard.
    line = object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    line += '\n';
    if (!sink(line)) return false;
  }
  return true;
}

}  // namespace larkspire
