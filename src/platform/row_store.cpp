#include "platform/row_store.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace larkspire {

// Block layout: u32 word holding the cell count k (its top bit set when the
// row shares cells with a base block, the next two saying how wide its ends
// are), the end offset of each cell (in code units of the block's own text,
// cumulative; the top bit set when the cell is the base's) as u32, or as
// u16 or u8 when the block's own text is short enough, as nearly every
// row's is, then, 2-byte aligned, the base block's address when there is
// one (unaligned: it is copied in and out), then the code units of the
// block's own cells. Blocks are 8-byte aligned and the text starts at an
// even offset, so the code units are aligned. A base is a block without a
// base; it holds the cells a file's rows share (its path, encoding, time,
// size) once, in a second arena.

namespace {

constexpr std::uint32_t kHasBase = 0x80000000u;
constexpr std::uint32_t kNarrow = 0x40000000u;
constexpr std::uint32_t kTiny = 0x20000000u;
constexpr std::uint32_t kInherited = 0x80000000u;
// The most own text a block with u16 ends holds, and with u8 ends.
constexpr std::uint32_t kNarrowUnits = 0x7FFF;
constexpr std::uint16_t kNarrowInherited = 0x8000;
constexpr std::uint32_t kTinyUnits = 0x7F;
constexpr std::uint8_t kTinyInherited = 0x80;
// A new base is made when a row repeats at least this many code units of
// the row before it that the row before holds itself; a row takes cells
// from the base of the row before when they come to at least kMinInherit.
constexpr std::uint32_t kMinNewBase = 16;
constexpr std::uint32_t kMinInherit = 8;
// Only the first columns can be shared (a mask of 64 bits).
constexpr int kShareableColumns = 64;

std::uint32_t Word(const unsigned char* block) {
  std::uint32_t word;
  std::memcpy(&word, block, sizeof word);
  return word;
}

// Bytes per cell end for a word's width flags: 1, 2 or 4.
std::size_t WidthOf(std::uint32_t word) { return (word & kTiny) ? 1 : (word & kNarrow) ? 2 : 4; }
std::uint32_t WidthFlag(std::uint32_t units) { return units <= kTinyUnits ? kTiny : units <= kNarrowUnits ? kNarrow : 0; }

// Where the base's address goes: after the ends, at an even offset.
std::size_t BaseOffset(std::uint32_t cells, std::size_t width) {
  return (sizeof(std::uint32_t) + cells * width + 1) & ~std::size_t{1};
}
std::size_t TextOffset(std::uint32_t cells, std::size_t width, bool base) {
  return BaseOffset(cells, width) + (base ? sizeof(const unsigned char*) : 0);
}
// The ends as narrow as `units` of own text allow.
std::size_t HeaderBytes(std::uint32_t cells, bool base, std::uint32_t units) {
  return TextOffset(cells, WidthOf(WidthFlag(units)), base);
}

// A block's header read once: every read of a block goes through one, so
// reading many of its cells (a row's, or the base they share) decodes the
// header once.
class TBlockReader {
 public:
  explicit TBlockReader(const unsigned char* block) : m_block(block) {
    if (!block) return;
    const std::uint32_t word = Word(block);
    m_cells = word & ~(kHasBase | kNarrow | kTiny);
    m_width = WidthOf(word);
    m_hasBase = (word & kHasBase) != 0;
    m_text = block + TextOffset(m_cells, m_width, m_hasBase);
  }
  std::uint32_t Cells() const { return m_cells; }
  std::size_t Width() const { return m_width; }
  // End offset and inherited bit of cell `col` (below Cells()).
  std::uint32_t Raw(std::uint32_t col) const {
    const unsigned char* at = m_block + sizeof(std::uint32_t);
    if (m_width == 1) {
      const std::uint8_t tiny = at[col];
      return (tiny & 0x7Fu) | ((tiny & kTinyInherited) ? kInherited : 0u);
    }
    if (m_width == 2) {
      std::uint16_t narrow;
      std::memcpy(&narrow, at + sizeof narrow * col, sizeof narrow);
      return (narrow & 0x7FFFu) | ((narrow & kNarrowInherited) ? kInherited : 0u);
    }
    std::uint32_t end;
    std::memcpy(&end, at + sizeof end * col, sizeof end);
    return end;
  }
  std::uint32_t End(std::uint32_t col) const { return Raw(col) & ~kInherited; }
  bool Inherited(std::uint32_t col) const { return (Raw(col) & kInherited) != 0; }
  // The block's own text of cell `col` (empty for an inherited cell).
  UStringView Own(std::uint32_t col) const {
    const std::uint32_t begin = col == 0 ? 0 : End(col - 1);
    const std::uint32_t end = End(col);
    return end == begin ? UStringView() : UStringView(Units() + begin, end - begin);
  }
  // Own(col), or empty past the block's cells: the reading of a base.
  UStringView Held(std::uint32_t col) const { return col < m_cells ? Own(col) : UStringView(); }
  const unsigned char* Base() const {
    if (!m_hasBase) return nullptr;
    const unsigned char* base;
    std::memcpy(&base, m_block + BaseOffset(m_cells, m_width), sizeof base);
    return base;
  }
  const unsigned char* Text() const { return m_text; }
  const char16_t* Units() const { return reinterpret_cast<const char16_t*>(m_text); }
  std::size_t Bytes() const {
    return static_cast<std::size_t>(m_text - m_block) + (m_cells ? End(m_cells - 1) : 0) * sizeof(char16_t);
  }

 private:
  const unsigned char* m_block;
  std::uint32_t m_cells = 0;
  std::size_t m_width = 4;
  bool m_hasBase = false;
  const unsigned char* m_text = nullptr;
};

std::uint32_t CellCount(const unsigned char* block) { return TBlockReader(block).Cells(); }
const unsigned char* BaseOf(const unsigned char* block) { return TBlockReader(block).Base(); }
std::size_t BlockBytes(const unsigned char* block) { return TBlockReader(block).Bytes(); }

// The block's word must be written first: it says how wide the ends are.
void SetCellEnd(unsigned char* block, std::uint32_t cell, std::uint32_t end, bool inherited = false) {
  unsigned char* at = block + sizeof(std::uint32_t);
  switch (WidthOf(Word(block))) {
    case 1:
      at[cell] = static_cast<std::uint8_t>(end | (inherited ? kTinyInherited : 0u));
      return;
    case 2: {
      const auto narrow = static_cast<std::uint16_t>(end | (inherited ? kNarrowInherited : 0u));
      std::memcpy(at + sizeof narrow * cell, &narrow, sizeof narrow);
      return;
    }
    default: {
      const std::uint32_t raw = end | (inherited ? kInherited : 0u);
      std::memcpy(at + sizeof raw * cell, &raw, sizeof raw);
    }
  }
}

// The block's word must be written first.
void SetBase(unsigned char* block, const unsigned char* base) {
  const TBlockReader reader(block);
  std::memcpy(block + BaseOffset(reader.Cells(), reader.Width()), &base, sizeof base);
}

// Starts a block of `cells` cells and `units` code units of own text at
// `at`, which has HeaderBytes(cells, base, units) plus the text's bytes:
// writes its word and base; returns where its text goes.
unsigned char* BeginBlock(unsigned char* at, std::uint32_t cells, const unsigned char* base, std::uint32_t units) {
  const std::uint32_t word = cells | (base ? kHasBase : 0u) | WidthFlag(units);
  std::memcpy(at, &word, sizeof word);
  if (base) SetBase(at, base);
  return at + HeaderBytes(cells, base != nullptr, units);
}

// The text of cell `col` of `block`, from its base when it is shared.
UStringView CellIn(const unsigned char* block, std::uint32_t col) {
  if (!block) return {};
  const TBlockReader reader(block);
  if (col >= reader.Cells()) return {};
  return reader.Inherited(col) ? TBlockReader(reader.Base()).Held(col) : reader.Own(col);
}

// No cell of `block` outside `cells` holds text (`cells` read in ascending
// columns; out of order they may answer false, never wrongly true).
bool OnlyNamedCellsHoldText(const unsigned char* block, std::span<const TCellValue> cells) {
  const TBlockReader reader(block);
  std::uint32_t begin = 0;
  const TCellValue* next = cells.data();
  const TCellValue* last = next + cells.size();
  for (std::uint32_t col = 0; col < reader.Cells(); ++col) {
    const std::uint32_t end = reader.End(col);
    while (next != last && next->col >= 0 && static_cast<std::uint32_t>(next->col) < col) ++next;
    const bool named = next != last && next->col >= 0 && static_cast<std::uint32_t>(next->col) == col;
    if ((end > begin || reader.Inherited(col)) && !named) return false;
    begin = end;
  }
  return true;
}

}  // namespace

UStringView TRowStore::Cell(std::size_t row, std::uint32_t col) const {
  return CellIn(row < m_rows.size() ? m_rows[row] : nullptr, col);
}

std::size_t TRowStore::RowViews(std::size_t row, UStringView* views, std::size_t capacity) const {
  const unsigned char* block = row < m_rows.size() ? m_rows[row] : nullptr;
  if (!block) return 0;
  const TBlockReader reader(block);
  const std::size_t count = std::min<std::size_t>(reader.Cells(), capacity);
  // The base is read once for all the cells the row takes from it.
  std::optional<TBlockReader> base;
  std::uint32_t begin = 0;
  for (std::uint32_t col = 0; col < count; ++col) {
    const std::uint32_t end = reader.End(col);
    if (reader.Inherited(col)) {
      if (!base) base.emplace(reader.Base());
      views[col] = base->Held(col);
    } else {
      views[col] = UStringView(reader.Units() + begin, end - begin);
    }
    begin = end;
  }
  return count;
}

bool TRowStore::Write(std::size_t row, std::span<const TCellValue> cells, int colCount, std::uint64_t candidates) {
  if (row >= m_rows.size() || cells.empty()) return false;
  unsigned char*& block = m_rows[row];
  if (block && OnlyNamedCellsHoldText(block, cells)) {
    // Every cell that holds text is rewritten: the row is built afresh.
    unsigned char* old = block;
    block = nullptr;
    if (WriteNewRow(row, block, cells, colCount, candidates)) {
      m_arena.Release(old, BlockBytes(old));
      CompactIfWasteful();
      return true;
    }
    block = old;
  }
  if (!block && WriteNewRow(row, block, cells, colCount, candidates)) return block != nullptr;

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

std::uint64_t TRowStore::SharedCells(std::size_t row, std::span<const TCellValue> cells, std::uint64_t candidates,
                                     const unsigned char*& base) {
  base = nullptr;
  const unsigned char* previous = row > 0 ? m_rows[row - 1] : nullptr;
  if (!previous) return 0;
  // The cells this row repeats of the row before, split by where the row
  // before keeps them.
  std::uint64_t repeated = 0, fromBase = 0;
  std::uint32_t ownUnits = 0, baseUnits = 0;
  const TBlockReader before(previous);
  std::optional<TBlockReader> beforeBase;
  for (const TCellValue& cell : cells) {
    if (cell.col >= kShareableColumns || !(candidates >> cell.col & 1) || cell.text.empty()) continue;
    const auto col = static_cast<std::uint32_t>(cell.col);
    if (col >= before.Cells()) continue;
    const bool inherited = before.Inherited(col);
    if (inherited && !beforeBase) beforeBase.emplace(before.Base());
    const UStringView held = inherited ? beforeBase->Held(col) : before.Own(col);
    if (!SameText(held, cell.text)) continue;
    const auto units = static_cast<std::uint32_t>(cell.text.size());
    repeated |= std::uint64_t{1} << col;
    if (inherited) {
      fromBase |= std::uint64_t{1} << col;
      baseUnits += units;
    } else {
      ownUnits += units;
    }
  }
  if (ownUnits >= kMinNewBase) {
    base = NewBase(cells, repeated);
    return repeated;
  }
  if (baseUnits >= kMinInherit) {
    base = BaseOf(previous);
    return fromBase;
  }
  return 0;
}

const unsigned char* TRowStore::NewBase(std::span<const TCellValue> cells, std::uint64_t mask) {
  std::uint32_t count = 0, total = 0;
  for (const TCellValue& cell : cells) {
    if (cell.col >= kShareableColumns || !(mask >> cell.col & 1)) continue;
    count = static_cast<std::uint32_t>(cell.col) + 1;
    total += static_cast<std::uint32_t>(cell.text.size());
  }
  unsigned char* base = m_shared.Allocate(HeaderBytes(count, false, total) + total * sizeof(char16_t));
  unsigned char* text = BeginBlock(base, count, nullptr, total);
  std::uint32_t end = 0;
  const TCellValue* next = cells.data();
  for (std::uint32_t col = 0; col < count; ++col) {
    if (static_cast<std::uint32_t>(next->col) == col) {
      if (mask >> col & 1) {
        std::memcpy(text + end * sizeof(char16_t), next->text.data(), next->text.size() * sizeof(char16_t));
        end += static_cast<std::uint32_t>(next->text.size());
      }
      ++next;
    }
    SetCellEnd(base, col, end);
  }
  return base;
}

bool TRowStore::WriteNewRow(std::size_t row, unsigned char*& block, std::span<const TCellValue> cells,
                            int colCount, std::uint64_t candidates) {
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
  // The rows of one file repeat its path, encoding, time and size: those
  // cells are kept once, in a base block the rows point to.
  const unsigned char* base = nullptr;
  const std::uint64_t shared = SharedCells(row, cells, candidates, base);
  for (const TCellValue& cell : cells)
    if (cell.col < kShareableColumns && (shared >> cell.col & 1)) total -= static_cast<std::uint32_t>(cell.text.size());
  unsigned char* fresh = m_arena.Allocate(HeaderBytes(count, base != nullptr, total) + total * sizeof(char16_t));
  unsigned char* text = BeginBlock(fresh, count, base, total);
  std::uint32_t end = 0;
  const TCellValue* next = cells.data();
  for (std::uint32_t col = 0; col < count; ++col) {
    bool inherited = false;
    if (static_cast<std::uint32_t>(next->col) == col) {
      inherited = col < kShareableColumns && (shared >> col & 1);
      const std::size_t bytes = next->text.size() * sizeof(char16_t);
      if (bytes && !inherited) {
        std::memcpy(text + end * sizeof(char16_t), next->text.data(), bytes);
        end += static_cast<std::uint32_t>(next->text.size());
      }
      ++next;
    }
    SetCellEnd(fresh, col, end, inherited);
  }
  block = fresh;
  return true;
}

void TRowStore::Merge(const unsigned char* block, std::span<const TCellValue> cells, int colCount,
                      std::span<TSource> sources) {
  const TBlockReader reader(block);
  const std::uint32_t held = reader.Cells();
  const unsigned char* text = reader.Text();
  std::uint32_t begin = 0;
  for (std::uint32_t i = 0; i < sources.size(); ++i) {
    const std::uint32_t end = i < held ? reader.End(i) : begin;
    const bool inherited = i < held && reader.Inherited(i);
    sources[i] = {text ? text + begin * sizeof(char16_t) : nullptr, end - begin, inherited};
    begin = end;
  }
  for (const TCellValue& cell : cells) {
    if (cell.col < 0 || cell.col >= colCount) continue;
    sources[static_cast<std::size_t>(cell.col)] = {reinterpret_cast<const unsigned char*>(cell.text.data()),
                                                   static_cast<std::uint32_t>(cell.text.size()), false};
  }
}

void TRowStore::Pack(unsigned char*& block, std::span<const TSource> sources) {
  const auto count = static_cast<std::uint32_t>(sources.size());
  std::uint32_t total = 0;
  bool anyInherited = false;
  for (const TSource& source : sources) {
    total += source.length;
    anyInherited = anyInherited || source.inherited;
  }
  // Cells still taken from the base keep taking them.
  const unsigned char* base = anyInherited ? BaseOf(block) : nullptr;
  const std::size_t bytes = HeaderBytes(count, base != nullptr, total) + total * sizeof(char16_t);
  // A rewritten row is built aside first, as its sources may lie in the
  // old block, which is given back before the new one is placed (the same
  // spot when it was the last one allocated). A first write is built in
  // place.
  const bool firstWrite = block == nullptr;
  if (!firstWrite && m_scratch.size() < bytes) m_scratch.resize(bytes);
  unsigned char* fresh = firstWrite ? m_arena.Allocate(bytes) : m_scratch.data();
  unsigned char* out = BeginBlock(fresh, count, base, total);
  std::uint32_t end = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (sources[i].length) std::memcpy(out + end * sizeof(char16_t), sources[i].data, sources[i].length * sizeof(char16_t));
    end += sources[i].length;
    SetCellEnd(fresh, i, end, sources[i].inherited);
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
  TRowArena fresh, shared;
  // Bases move too; the rows of one base stand together, so the last one
  // moved answers most lookups.
  std::unordered_map<const unsigned char*, const unsigned char*> moved;
  const unsigned char* lastOld = nullptr;
  const unsigned char* lastNew = nullptr;
  const auto moveBase = [&](const unsigned char* base) {
    if (base == lastOld) return lastNew;
    auto [at, added] = moved.try_emplace(base, nullptr);
    if (added) {
      const std::size_t bytes = BlockBytes(base);
      unsigned char* copy = shared.Allocate(bytes);
      std::memcpy(copy, base, bytes);
      at->second = copy;
    }
    lastOld = base;
    lastNew = at->second;
    return lastNew;
  };
  std::vector<UStringView> views;
  for (std::size_t row = 0; row < m_rows.size(); ++row) {
    unsigned char*& block = m_rows[row];
    if (!block) continue;
    const bool cut = row >= first && row < last;
    if (!cut) {
      const std::size_t bytes = BlockBytes(block);
      unsigned char* copy = fresh.Allocate(bytes);
      std::memcpy(copy, block, bytes);
      if (const unsigned char* base = BaseOf(block)) SetBase(copy, moveBase(base));
      block = copy;
      continue;
    }
    // A cut row keeps its first cells as a block of its own.
    const std::uint32_t count = std::min(CellCount(block), keep);
    views.resize(count);
    std::uint32_t units = 0;
    for (std::uint32_t col = 0; col < count; ++col) {
      views[col] = CellIn(block, col);
      units += static_cast<std::uint32_t>(views[col].size());
    }
    if (units == 0) {
      block = nullptr;
      continue;
    }
    unsigned char* copy = fresh.Allocate(HeaderBytes(count, false, units) + units * sizeof(char16_t));
    unsigned char* text = BeginBlock(copy, count, nullptr, units);
    std::uint32_t end = 0;
    for (std::uint32_t col = 0; col < count; ++col) {
      if (!views[col].empty())
        std::memcpy(text + end * sizeof(char16_t), views[col].data(), views[col].size() * sizeof(char16_t));
      end += static_cast<std::uint32_t>(views[col].size());
      SetCellEnd(copy, col, end);
    }
    block = copy;
  }
  m_arena = std::move(fresh);
  m_shared = std::move(shared);
}

void TRowStore::Move(std::size_t from, std::size_t to) {
  if (from >= m_rows.size() || to >= m_rows.size() || from == to) return;
  unsigned char* const moving = m_rows[from];
  if (from < to) {
    for (std::size_t row = from; row < to; ++row) m_rows[row] = m_rows[row + 1];
  } else {
    for (std::size_t row = from; row > to; --row) m_rows[row] = m_rows[row - 1];
  }
  m_rows[to] = moving;
}

// Rewritten rows leave dead blocks behind; once they outweigh the live ones
// the live blocks move to a fresh arena.
void TRowStore::CompactIfWasteful() {
  constexpr std::size_t kMinDead = 1 << 20;
  if (m_arena.DeadBytes() < kMinDead || m_arena.DeadBytes() < m_arena.LiveBytes()) return;
  Clear(0, 0, 0);
}

}  // namespace larkspire
