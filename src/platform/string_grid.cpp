#include "platform/string_grid.h"

#include <algorithm>
#include <cstring>

namespace larkspire {

// Block layout: u32 cell count k, u32 end offset of each cell (in code units,
// cumulative), then the code units of all cells.

UString TCellRef::Str() const { return m_grid->Cell(m_col, m_row); }
TCellRef::operator UString() const { return Str(); }
TCellRef& TCellRef::operator=(UStringView text) {
  m_grid->SetCell(m_col, m_row, text);
  return *this;
}
TCellRef& TCellRef::operator=(const TCellRef& other) {
  if (this != &other) m_grid->SetCell(m_col, m_row, other.Str());
  return *this;
}
bool TCellRef::operator==(UStringView text) const { return m_grid->CellEquals(m_col, m_row, text); }
bool TCellRef::IsEmpty() const { return m_grid->CellIsEmpty(m_col, m_row); }

TStringGrid::TStringGrid(UString name, int colCount, int rowCount)
    : TControl(std::move(name)),
      m_colCount(std::max(colCount, 1)),
      m_rowCountValue(static_cast<std::uint32_t>(std::max(rowCount, 1))) {
  m_rows.resize(m_rowCountValue);
}

std::uint32_t TStringGrid::BlockCellCount(const unsigned char* block) {
  std::uint32_t k;
  std::memcpy(&k, block, sizeof k);
  return k;
}

std::uint32_t TStringGrid::CellEnd(const unsigned char* block, std::uint32_t cell) {
  std::uint32_t end;
  std::memcpy(&end, block + sizeof(std::uint32_t) * (1 + cell), sizeof end);
  return end;
}

const unsigned char* TStringGrid::CellData(const unsigned char* block, std::uint32_t cell,
                                      std::size_t& length) const {
  const std::uint32_t k = BlockCellCount(block);
  if (cell >= k) {
    length = 0;
    return nullptr;
  }
  const std::uint32_t begin = cell == 0 ? 0 : CellEnd(block, cell - 1);
  const std::uint32_t end = CellEnd(block, cell);
  length = end - begin;
  const unsigned char* text = block + sizeof(std::uint32_t) * (1 + k);
  // The text area is not aligned for char16_t; callers copy through memcpy.
  return text + begin * sizeof(char16_t);
}

UString TStringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return {};
  const auto& block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return {};
  std::size_t length = 0;
  const unsigned char* data = CellData(block.get(), static_cast<std::uint32_t>(col), length);
  UString out(length, u'\0');
  if (length) std::memcpy(out.data(), data, length * sizeof(char16_t));
  return out;
}

std::size_t TStringGrid::CellLength(int col, int row) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return 0;
  const auto& block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return 0;
  std::size_t length = 0;
  CellData(block.get(), static_cast<std::uint32_t>(col), length);
  return length;
}

bool TStringGrid::CellIsEmpty(int col, int row) const { return CellLength(col, row) == 0; }

bool TStringGrid::CellEquals(int col, int row, UStringView text) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return text.empty();
  const auto& block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return text.empty();
  std::size_t length = 0;
  const unsigned char* data = CellData(block.get(), static_cast<std::uint32_t>(col), length);
  if (length != text.size()) return false;
  return length == 0 || std::memcmp(data, text.data(), length * sizeof(char16_t)) == 0;
}

void TStringGrid::SetCell(int col, int row, UStringView text) {
  if (col < 0 || row < 0 || col >= m_colCount || static_cast<std::uint32_t>(row) >= m_rowCountValue) return;
  auto& block = m_rows[static_cast<std::size_t>(row)];
  const auto cell = static_cast<std::uint32_t>(col);
  const std::uint32_t oldCount = block ? BlockCellCount(block.get()) : 0;
  if (!block && text.empty()) return;
  const std::uint32_t newCount = std::max(oldCount, cell + 1);

  // Replace one cell and rebuild the block; old lengths come straight from
  // the old offsets (no temporary: a million-row list appends cell by cell).
  const auto oldLengthOf = [&](std::uint32_t i) -> std::uint32_t {
    if (i >= oldCount) return 0;
    return CellEnd(block.get(), i) - (i == 0 ? 0 : CellEnd(block.get(), i - 1));
  };
  const std::uint32_t oldTotal = oldCount ? CellEnd(block.get(), oldCount - 1) : 0;
  const std::uint32_t total = oldTotal - oldLengthOf(cell) + static_cast<std::uint32_t>(text.size());

  const std::size_t header = sizeof(std::uint32_t) * (1 + newCount);
  Block fresh(new unsigned char[header + total * sizeof(char16_t)]);
  std::memcpy(fresh.get(), &newCount, sizeof newCount);
  std::uint32_t end = 0;
  unsigned char* out = fresh.get() + header;
  const unsigned char* oldText = block ? block.get() + sizeof(std::uint32_t) * (1 + oldCount) : nullptr;
  std::uint32_t oldBegin = 0;
  for (std::uint32_t i = 0; i < newCount; ++i) {
    const std::uint32_t oldLength = oldLengthOf(i);
    if (i == cell) {
      if (!text.empty()) std::memcpy(out + end * sizeof(char16_t), text.data(), text.size() * sizeof(char16_t));
      end += static_cast<std::uint32_t>(text.size());
    } else if (oldLength) {
      std::memcpy(out + end * sizeof(char16_t), oldText + oldBegin * sizeof(char16_t), oldLength * sizeof(char16_t));
      end += oldLength;
    }
    oldBegin += oldLength;
    std::memcpy(fresh.get() + sizeof(std::uint32_t) * (1 + i), &end, sizeof end);
  }
  block = std::move(fresh);
  Notify(ChangeKind::Text);
}

void TStringGrid::SetColCount(int count) {
  m_colCount = std::max(count, 1);
  Notify(ChangeKind::Rows);
}

void TStringGrid::SetRowCount(int count) {
  const auto value = static_cast<std::uint32_t>(std::max(count, 1));
  if (value == m_rowCountValue) return;
  // Rows cut off keep their cells, as in the form library: a row that a
  // later count brings back shows what it held.
  if (value > m_rows.size()) m_rows.resize(value);
  m_rowCountValue = value;
  if (m_topRow >= count) m_topRow = std::max(FixedRows, count - 1);
  Notify(ChangeKind::Rows);
}

void TStringGrid::SetTopRow(int row) {
  row = std::clamp(row, FixedRows, std::max(FixedRows, RowCount() - 1));
  if (row == m_topRow) return;
  m_topRow = row;
  Notify(ChangeKind::Rows);
}

int TStringGrid::VisibleRowCount() const {
  if (m_visibleOverride >= 0) return m_visibleOverride;
  const int step = DefaultRowHeight + GridLineWidth;
  const int available = Height() - FixedRows * step;
  const int fit = available > 0 ? available / step : 0;
  return std::max(0, std::min(fit, RowCount() - m_topRow));
}

int TStringGrid::ColWidth(int col) const {
  if (col >= 0 && static_cast<std::size_t>(col) < m_colWidths.size() && m_colWidths[static_cast<std::size_t>(col)] >= 0)
    return m_colWidths[static_cast<std::size_t>(col)];
  return DefaultColWidth;
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0) return;
  if (static_cast<std::size_t>(col) >= m_colWidths.size()) m_colWidths.resize(static_cast<std::size_t>(col) + 1, -1);
  m_colWidths[static_cast<std::size_t>(col)] = width;
  Notify(ChangeKind::Geometry);
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  if (HitTest) return HitTest(x, y, col, row);
  col = row = -1;
  if (x < 0 || y < 0) return false;
  int left = 0;
  for (int c = 0; c < m_colCount; ++c) {
    // Columns after the fixed ones are shown from the first scrollable one.
    const int width = ColWidth(c) + GridLineWidth;
    if (x < left + width) {
      col = c;
      break;
    }
    left += width;
  }
  const int step = DefaultRowHeight + GridLineWidth;
  if (y < FixedRows * step) {
    row = y / step;
  } else {
    row = m_topRow + (y - FixedRows * step) / step;
    if (row >= RowCount()) row = -1;
  }
  if (col < 0 || row < 0) {
    col = row = -1;
    return false;
  }
  return true;
}

void TStringGrid::MoveRow(int from, int to) {
  const int n = RowCount();
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
  auto first = m_rows.begin();
  if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
  else std::rotate(first + to, first + from, first + from + 1);
  Notify(ChangeKind::Text);
  if (OnRowMoved) OnRowMoved(from, to);
}

std::size_t TStringGrid::StorageBytes() const {
  std::size_t bytes = m_rows.capacity() * sizeof(Block);
  for (const auto& block : m_rows) {
    if (!block) continue;
    const std::uint32_t k = BlockCellCount(block.get());
    bytes += sizeof(std::uint32_t) * (1 + k) + (k ? CellEnd(block.get(), k - 1) : 0) * sizeof(char16_t);
  }
  return bytes;
}

}  // namespace larkspire
