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
  const unsigned char* block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return {};
  std::size_t length = 0;
  const unsigned char* data = CellData(block, static_cast<std::uint32_t>(col), length);
  UString out(length, u'\0');
  if (length) std::memcpy(out.data(), data, length * sizeof(char16_t));
  return out;
}

std::size_t TStringGrid::CellLength(int col, int row) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return 0;
  const unsigned char* block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return 0;
  std::size_t length = 0;
  CellData(block, static_cast<std::uint32_t>(col), length);
  return length;
}

bool TStringGrid::CellIsEmpty(int col, int row) const { return CellLength(col, row) == 0; }

bool TStringGrid::CellEquals(int col, int row, UStringView text) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return text.empty();
  const unsigned char* block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return text.empty();
  std::size_t length = 0;
  const unsigned char* data = CellData(block, static_cast<std::uint32_t>(col), length);
  if (length != text.size()) return false;
  return length == 0 || std::memcmp(data, text.data(), length * sizeof(char16_t)) == 0;
}

void TStringGrid::SetCell(int col, int row, UStringView text) {
  const TCellValue cell{col, text};
  SetCells(row, std::span<const TCellValue>(&cell, 1));
}

bool TStringGrid::WriteNewRow(unsigned char*& block, std::span<const TCellValue> cells) {
  // Only cells in ascending columns inside the grid, as a new row is
  // written; anything else takes the general way.
  std::uint32_t total = 0;
  int previous = -1;
  for (const TCellValue& cell : cells) {
    if (cell.col <= previous || cell.col >= m_colCount) return false;
    previous = cell.col;
    total += static_cast<std::uint32_t>(cell.text.size());
  }
  if (total == 0) return true;  // a row of empty cells needs no block
  const auto count = static_cast<std::uint32_t>(previous + 1);
  const std::size_t header = sizeof(std::uint32_t) * (1 + count);
  unsigned char* fresh = m_arena.Allocate(header + total * sizeof(char16_t));
  std::memcpy(fresh, &count, sizeof count);
  unsigned char* text = fresh + header;
  std::uint32_t end = 0;
  const TCellValue* next = cells.data();
  for (std::uint32_t col = 0; col < count; ++col) {
    if (static_cast<std::uint32_t>(next->col) == col) {
      const std::size_t bytes = next->text.size() * sizeof(char16_t);
      if (bytes) std::memcpy(text + end * sizeof(char16_t), next->text.data(), bytes);
      end += static_cast<std::uint32_t>(next->text.size());
      ++next;
    }
    std::memcpy(fresh + sizeof(std::uint32_t) * (1 + col), &end, sizeof end);
  }
  block = fresh;
  return true;
}

bool TStringGrid::OnlyNamedCellsHoldText(const unsigned char* block, std::span<const TCellValue> cells) {
  const std::uint32_t count = BlockCellCount(block);
  std::uint32_t begin = 0;
  const TCellValue* next = cells.data();
  const TCellValue* last = next + cells.size();
  for (std::uint32_t col = 0; col < count; ++col) {
    const std::uint32_t end = CellEnd(block, col);
    while (next != last && next->col >= 0 && static_cast<std::uint32_t>(next->col) < col) ++next;
    const bool named = next != last && next->col >= 0 && static_cast<std::uint32_t>(next->col) == col;
    if (end > begin && !named) return false;
    begin = end;
  }
  return true;
}

void TStringGrid::SetCells(int row, std::span<const TCellValue> cells) {
  if (row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue || cells.empty()) return;
  unsigned char*& block = m_rows[static_cast<std::size_t>(row)];
  if (block && OnlyNamedCellsHoldText(block, cells)) {
    // Every cell that holds text is rewritten: the row is built afresh.
    unsigned char* old = block;
    block = nullptr;
    if (WriteNewRow(block, cells)) {
      m_arena.Release(old, BlockBytes(old));
      CompactIfWasteful();
      Notify(ChangeKind::Text);
      return;
    }
    block = old;
  }
  if (!block && WriteNewRow(block, cells)) {
    if (block) Notify(ChangeKind::Text);
    return;
  }
  const std::uint32_t oldCount = block ? BlockCellCount(block) : 0;

  // Where each cell of the new block comes from: `cells` when named there,
  // else the old block.
  std::uint32_t newCount = oldCount;
  bool anyText = false;
  for (const TCellValue& cell : cells) {
    if (cell.col < 0 || cell.col >= m_colCount) continue;
    newCount = std::max(newCount, static_cast<std::uint32_t>(cell.col) + 1);
    anyText = anyText || !cell.text.empty();
  }
  if (!block && !anyText) return;
  struct Source {
    const unsigned char* data;
    std::uint32_t length;
  };
  Source fixed[32];
  std::vector<Source> spill;
  Source* sources = fixed;
  if (newCount > 32) {
    spill.resize(newCount);
    sources = spill.data();
  }
  const unsigned char* oldText = block ? block + sizeof(std::uint32_t) * (1 + oldCount) : nullptr;
  std::uint32_t begin = 0;
  for (std::uint32_t i = 0; i < newCount; ++i) {
    const std::uint32_t end = i < oldCount ? CellEnd(block, i) : begin;
    sources[i] = {oldText ? oldText + begin * sizeof(char16_t) : nullptr, end - begin};
    begin = end;
  }
  for (const TCellValue& cell : cells) {
    if (cell.col < 0 || cell.col >= m_colCount) continue;
    sources[cell.col] = {reinterpret_cast<const unsigned char*>(cell.text.data()),
                         static_cast<std::uint32_t>(cell.text.size())};
  }
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < newCount; ++i) total += sources[i].length;

  // Built aside first, so the old block can be given back before the new
  // one is placed (the same spot when it was the last one allocated).
  const std::size_t header = sizeof(std::uint32_t) * (1 + newCount);
  const std::size_t bytes = header + total * sizeof(char16_t);
  // A row written for the first time is built in place.
  const bool firstWrite = block == nullptr;
  if (!firstWrite && m_scratch.size() < bytes) m_scratch.resize(bytes);
  unsigned char* fresh = firstWrite ? m_arena.Allocate(bytes) : m_scratch.data();
  std::memcpy(fresh, &newCount, sizeof newCount);
  unsigned char* out = fresh + header;
  std::uint32_t end = 0;
  for (std::uint32_t i = 0; i < newCount; ++i) {
    if (sources[i].length) std::memcpy(out + end * sizeof(char16_t), sources[i].data, sources[i].length * sizeof(char16_t));
    end += sources[i].length;
    std::memcpy(fresh + sizeof(std::uint32_t) * (1 + i), &end, sizeof end);
  }
  if (firstWrite) {
    block = fresh;
  } else {
    m_arena.Release(block, BlockBytes(block));
    block = m_arena.Allocate(bytes);
    std::memcpy(block, fresh, bytes);
  }
  CompactIfWasteful();
  Notify(ChangeKind::Text);
}

UStringView TStringGrid::CellView(int col, int row) const {
  if (col < 0 || row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return {};
  const unsigned char* block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return {};
  std::size_t length = 0;
  const unsigned char* data = CellData(block, static_cast<std::uint32_t>(col), length);
  // Blocks are 8-byte aligned and the text follows 4-byte offsets, so the
  // code units are aligned.
  return length ? UStringView(reinterpret_cast<const char16_t*>(data), length) : UStringView();
}

void TStringGrid::ClearCells(int firstRow, int lastRow, int firstCol) {
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, static_cast<int>(m_rows.size()));
  if (firstRow >= lastRow) return;
  // The old storage goes at once instead of piece by piece.
  MoveToFreshArena(static_cast<std::size_t>(firstRow), static_cast<std::size_t>(lastRow),
                   static_cast<std::uint32_t>(std::max(firstCol, 0)));
  Notify(ChangeKind::Text);
}

void TStringGrid::MoveToFreshArena(std::size_t cutFirst, std::size_t cutLast, std::uint32_t keep) {
  TRowArena fresh;
  for (std::size_t row = 0; row < m_rows.size(); ++row) {
    unsigned char*& block = m_rows[row];
    if (!block) continue;
    const bool cut = row >= cutFirst && row < cutLast;
    const std::uint32_t held = BlockCellCount(block);
    const std::uint32_t count = cut ? std::min(held, keep) : held;
    const std::uint32_t units = count ? CellEnd(block, count - 1) : 0;
    if (cut && units == 0) {
      block = nullptr;
      continue;
    }
    const std::size_t header = sizeof(std::uint32_t) * (1 + count);
    unsigned char* copy = fresh.Allocate(header + units * sizeof(char16_t));
    std::memcpy(copy, &count, sizeof count);
    std::memcpy(copy + sizeof(std::uint32_t), block + sizeof(std::uint32_t), sizeof(std::uint32_t) * count);
    if (units) std::memcpy(copy + header, block + sizeof(std::uint32_t) * (1 + held), units * sizeof(char16_t));
    block = copy;
  }
  m_arena = std::move(fresh);
}

std::size_t TStringGrid::RowViews(int row, UStringView* views, std::size_t capacity) const {
  if (row < 0 || static_cast<std::uint32_t>(row) >= m_rowCountValue) return 0;
  const unsigned char* block = m_rows[static_cast<std::size_t>(row)];
  if (!block) return 0;
  const std::size_t count = std::min<std::size_t>(BlockCellCount(block), capacity);
  const auto* text = reinterpret_cast<const char16_t*>(block + sizeof(std::uint32_t) * (1 + BlockCellCount(block)));
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t end = CellEnd(block, static_cast<std::uint32_t>(i));
    views[i] = UStringView(text + begin, end - begin);
    begin = end;
  }
  return count;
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
  return m_rows.capacity() * sizeof(unsigned char*) + m_arena.LiveBytes();
}

std::size_t TStringGrid::BlockBytes(const unsigned char* block) {
  const std::uint32_t k = BlockCellCount(block);
  return sizeof(std::uint32_t) * (1 + k) + (k ? CellEnd(block, k - 1) : 0) * sizeof(char16_t);
}

// Rewritten rows leave dead blocks behind; once they outweigh the live ones
// the live blocks move to a fresh arena.
void TStringGrid::CompactIfWasteful() {
  constexpr std::size_t kMinDead = 1 << 20;
  if (m_arena.DeadBytes() < kMinDead || m_arena.DeadBytes() < m_arena.LiveBytes()) return;
  MoveToFreshArena(0, 0, 0);
}

}  // namespace larkspire
