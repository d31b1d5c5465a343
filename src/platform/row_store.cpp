#include "platform/row_store.h"

#include <algorithm>
#include <cstring>

namespace larkspire {

// Block layout: u32 cell count k, u32 end offset of each cell (in code units,
// cumulative), then the code units of all cells. Blocks are 8-byte aligned
// and the text follows 4-byte offsets, so the code units are aligned.

namespace {

std::uint32_t CellCount(const unsigned char* block) {
  std::uint32_t k;
  std::memcpy(&k, block, sizeof k);
  return k;
}

std::uint32_t CellEnd(const unsigned char* block, std::uint32_t cell) {
  std::uint32_t end;
  std::memcpy(&end, block + sizeof(std::uint32_t) * (1 + cell), sizeof end);
  return end;
}

void SetCellEnd(unsigned char* block, std::uint32_t cell, std::uint32_t end) {
  std::memcpy(block + sizeof(std::uint32_t) * (1 + cell), &end, sizeof end);
}

std::size_t HeaderBytes(std::uint32_t cells) { return sizeof(std::uint32_t) * (1 + cells); }

const unsigned char* TextOf(const unsigned char* block) { return block + HeaderBytes(CellCount(block)); }

std::size_t BlockBytes(const unsigned char* block) {
  const std::uint32_t k = CellCount(block);
  return HeaderBytes(k) + (k ? CellEnd(block, k - 1) : 0) * sizeof(char16_t);
}

// No cell of `block` outside `cells` holds text (`cells` read in ascending
// columns; out of order they may answer false, never wrongly true).
bool OnlyNamedCellsHoldText(const unsigned char* block, std::span<const TCellValue> cells) {
  const std::uint32_t count = CellCount(block);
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

}  // namespace

UStringView TRowStore::Cell(std::size_t row, std::uint32_t col) const {
  const unsigned char* block = row < m_rows.size() ? m_rows[row] : nullptr;
  if (!block || col >= CellCount(block)) return {};
  const std::uint32_t begin = col == 0 ? 0 : CellEnd(block, col - 1);
  const std::uint32_t end = CellEnd(block, col);
  if (end == begin) return {};
  return {reinterpret_cast<const char16_t*>(TextOf(block)) + begin, end - begin};
}

std::size_t TRowStore::RowViews(std::size_t row, UStringView* views, std::size_t capacity) const {
  const unsigned char* block = row < m_rows.size() ? m_rows[row] : nullptr;
  if (!block) return 0;
  const std::size_t count = std::min<std::size_t>(CellCount(block), capacity);
  const auto* text = reinterpret_cast<const char16_t*>(TextOf(block));
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t end = CellEnd(block, static_cast<std::uint32_t>(i));
    views[i] = UStringView(text + begin, end - begin);
    begin = end;
  }
  return count;
}

bool TRowStore::Write(std::size_t row, std::span<const TCellValue> cells, int colCount) {
  if (row >= m_rows.size() || cells.empty()) return false;
  unsigned char*& block = m_rows[row];
  if (block && OnlyNamedCellsHoldText(block, cells)) {
    // Every cell that holds text is rewritten: the row is built afresh.
    unsigned char* old = block;
    block = nullptr;
    if (WriteNewRow(block, cells, colCount)) {
      m_arena.Release(old, BlockBytes(old));
      CompactIfWasteful();
      return true;
    }
    block = old;
  }
  if (!block && WriteNewRow(block, cells, colCount)) return block != nullptr;

  std::uint32_t count = block ? CellCount(block) : 0;
  bool anyText = false;
  for (const TCellValue& cell : cells) {
    if (cell.col < 0 || cell.col >= colCount) continue;
    count = std::max(count, static_cast<std::uint32_t>(cell.col) + 1);
    anyText = anyText || !cell.text.empty();
  }
  if (!block && !anyText) return false;
  TSource fixed[32];
  std::vector<TSource> spill;
  std::span<TSource> sources(fixed, count);
  if (count > std::size(fixed)) {
    spill.resize(count);
    sources = spill;
  }
  Merge(block, cells, colCount, sources);
  Pack(block, sources);
  CompactIfWasteful();
  return true;
}

bool TRowStore::WriteNewRow(unsigned char*& block, std::span<const TCellValue> cells, int colCount) {
  // Only cells in ascending columns inside the grid, as a new row is
  // written; anything else takes the general way.
  std::uint32_t total = 0;
  int previous = -1;
  for (const TCellValue& cell : cells) {
    if (cell.col <= previous || cell.col >= colCount) return false;
    previous = cell.col;
    total += static_cast<std::uint32_t>(cell.text.size());
  }
  if (total == 0) return true;  // a row of empty cells needs no block
  const auto count = static_cast<std::uint32_t>(previous + 1);
  unsigned char* fresh = m_arena.Allocate(HeaderBytes(count) + total * sizeof(char16_t));
  std::memcpy(fresh, &count, sizeof count);
  unsigned char* text = fresh + HeaderBytes(count);
  std::uint32_t end = 0;
  const TCellValue* next = cells.data();
  for (std::uint32_t col = 0; col < count; ++col) {
    if (static_cast<std::uint32_t>(next->col) == col) {
      const std::size_t bytes = next->text.size() * sizeof(char16_t);
      if (bytes) std::memcpy(text + end * sizeof(char16_t), next->text.data(), bytes);
      end += static_cast<std::uint32_t>(next->text.size());
      ++next;
    }
    SetCellEnd(fresh, col, end);
  }
  block = fresh;
  return true;
}

void TRowStore::Merge(const unsigned char* block, std::span<const TCellValue> cells, int colCount,
                      std::span<TSource> sources) {
  const std::uint32_t held = block ? CellCount(block) : 0;
  const unsigned char* text = block ? TextOf(block) : nullptr;
  std::uint32_t begin = 0;
  for (std::uint32_t i = 0; i < sources.size(); ++i) {
    const std::uint32_t end = i < held ? CellEnd(block, i) : begin;
    sources[i] = {text ? text + begin * sizeof(char16_t) : nullptr, end - begin};
    begin = end;
  }
  for (const TCellValue& cell : cells) {
    if (cell.col < 0 || cell.col >= colCount) continue;
    sources[static_cast<std::size_t>(cell.col)] = {reinterpret_cast<const unsigned char*>(cell.text.data()),
                                                   static_cast<std::uint32_t>(cell.text.size())};
  }
}

void TRowStore::Pack(unsigned char*& block, std::span<const TSource> sources) {
  const auto count = static_cast<std::uint32_t>(sources.size());
  std::uint32_t total = 0;
  for (const TSource& source : sources) total += source.length;
  const std::size_t bytes = HeaderBytes(count) + total * sizeof(char16_t);
  // A rewritten row is built aside first, as its sources may lie in the
  // old block, which is given back before the new one is placed (the same
  // spot when it was the last one allocated). A first write is built in
  // place.
  const bool firstWrite = block == nullptr;
  if (!firstWrite && m_scratch.size() < bytes) m_scratch.resize(bytes);
  unsigned char* fresh = firstWrite ? m_arena.Allocate(bytes) : m_scratch.data();
  std::memcpy(fresh, &count, sizeof count);
  unsigned char* out = fresh + HeaderBytes(count);
  std::uint32_t end = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (sources[i].length) std::memcpy(out + end * sizeof(char16_t), sources[i].data, sources[i].length * sizeof(char16_t));
    end += sources[i].length;
    SetCellEnd(fresh, i, end);
  }
  if (firstWrite) {
    block = fresh;
    return;
  }
  m_arena.Release(block, BlockBytes(block));
  block = m_arena.Allocate(bytes);
  std::memcpy(block, fresh, bytes);
}

void TRowStore::Clear(std::size_t first, std::size_t last, std::uint32_t keep) {
  TRowArena fresh;
  for (std::size_t row = 0; row < m_rows.size(); ++row) {
    unsigned char*& block = m_rows[row];
    if (!block) continue;
    const bool cut = row >= first && row < last;
    const std::uint32_t held = CellCount(block);
    const std::uint32_t count = cut ? std::min(held, keep) : held;
    const std::uint32_t units = count ? CellEnd(block, count - 1) : 0;
    if (cut && units == 0) {
      block = nullptr;
      continue;
    }
    unsigned char* copy = fresh.Allocate(HeaderBytes(count) + units * sizeof(char16_t));
    std::memcpy(copy, &count, sizeof count);
    std::memcpy(copy + sizeof(std::uint32_t), block + sizeof(std::uint32_t), sizeof(std::uint32_t) * count);
    if (units) std::memcpy(copy + HeaderBytes(count), TextOf(block), units * sizeof(char16_t));
    block = copy;
  }
  m_arena = std::move(fresh);
}

void TRowStore::Move(std::size_t from, std::size_t to) {
  if (from >= m_rows.size() || to >= m_rows.size() || from == to) return;
  const auto first = m_rows.begin();
  const auto f = static_cast<std::ptrdiff_t>(from), t = static_cast<std::ptrdiff_t>(to);
  if (from < to) std::rotate(first + f, first + f + 1, first + t + 1);
  else std::rotate(first + t, first + f, first + f + 1);
}

// Rewritten rows leave dead blocks behind; once they outweigh the live ones
// the live blocks move to a fresh arena.
void TRowStore::CompactIfWasteful() {
  constexpr std::size_t kMinDead = 1 << 20;
  if (m_arena.DeadBytes() < kMinDead || m_arena.DeadBytes() < m_arena.LiveBytes()) return;
  Clear(0, 0, 0);
}

}  // namespace larkspire
