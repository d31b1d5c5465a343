#include "analysis/check_list_csv.h"

#include <algorithm>

#include "platform/codepage.h"

namespace larkspire {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

void AppendField(std::string& out, const UString& cell) {
  out += '"';
  if (std::all_of(cell.begin(), cell.end(), [](char16_t ch) { return ch < 0x80; })) {
    for (const char16_t ch : cell) {
      out += static_cast<char>(ch);
      if (ch == u'"') out += '"';
    }
    out += "\",";
    return;
  }
  // cp932 never uses 0x22 as a second byte, so doubling after encoding
  // doubles exactly the quotes of the text.
  for (const char byte : EncodeCp932(cell)) {
    out += byte;
    if (byte == '"') out += '"';
  }
  out += "\",";
}

}  // namespace

bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink) {
  std::string chunk;
  chunk.reserve(kChunkBytes + 4096);
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 1; col < grid.ColCount(); ++col) {
      if (grid.CellIsEmpty(col, row)) chunk += "\"\",";
      else AppendField(chunk, grid.Cell(col, row));
    }
    chunk += "\r\n";
    if (chunk.size() >= kChunkBytes) {
      if (!sink(chunk)) return false;
      chunk.clear();
    }
  }
  return chunk.empty() || sink(chunk);
}

std::string CheckListCsv(const TStringGrid& grid) {
  std::string out;
  WriteCheckListCsv(grid, [&out](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  return out;
}

}  // namespace larkspire
