#pragma once
// TRowStore: the text of a grid's cells, one packed block per row (cell
// end offsets, then the UTF-16 text of every cell back to back) carved from
// a row arena. Cells a row repeats of the row before it (a file's path,
// encoding, time and size on each of its rows) are kept once, in a base
// block the rows share. A check list of a million rows of fifteen cells costs a few
// hundred bytes a row, and appending a row is one bump of a pointer. Rows
// never written hold no block at all. The store knows nothing of columns
// beyond what a write names; the grid checks rows and columns first.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/row_arena.h"
#include "platform/ustring.h"

namespace larkspire {

// One cell of a multi-cell write.
struct TCellValue {
  int col;
  UStringView text;
};

// The row blocks' addresses, in pages: growing by a row never moves the
// rows there are (a vector of a million addresses doubling stalls a window
// that is filling).
class TRowTable {
 public:
  explicit TRowTable(std::size_t rows) { Resize(rows); }
  std::size_t size() const { return m_size; }
  unsigned char*& operator[](std::size_t row) { return m_pages[row >> kPageBits][row & kPageMask]; }
  unsigned char* operator[](std::size_t row) const { return m_pages[row >> kPageBits][row & kPageMask]; }
  // Grows only; new rows hold no block.
  void Resize(std::size_t rows) {
    while (m_pages.size() << kPageBits < rows) m_pages.push_back(std::make_unique<unsigned char*[]>(kPageRows));
    m_size = std::max(m_size, rows);
  }
  std::size_t Bytes() const { return m_pages.size() * kPageRows * sizeof(unsigned char*); }

 private:
  static constexpr unsigned kPageBits = 14;
  static constexpr std::size_t kPageRows = std::size_t{1} << kPageBits;
  static constexpr std::size_t kPageMask = kPageRows - 1;
  std::vector<std::unique_ptr<unsigned char*[]>> m_pages;  // zeroed when made
  std::size_t m_size = 0;
};

class TRowStore {
 public:
  explicit TRowStore(std::size_t rows) : m_rows(rows) {}

  std::size_t Rows() const { return m_rows.size(); }
  // Adds empty rows up to `rows` (rows are never taken away: a row cut off
  // by the grid keeps its cells).
  void GrowTo(std::size_t rows) {
    m_rows.Resize(rows);
  }

  // The cell's text in place, valid until the store is next written.
  UStringView Cell(std::size_t row, std::uint32_t col) const;
  // The row's cells from column 0 into `views` (room for `capacity`); how
  // many the row holds, at most `capacity`.
  std::size_t RowViews(std::size_t row, UStringView* views, std::size_t capacity) const;

  // Writes cells of `row`, each column below `colCount` (others are
  // skipped); other cells keep their text. True when the row's storage
  // changed. `candidates` (a bit per column) names the cells worth
  // comparing with the row before to share them; the others are kept
  // with the row without looking.
  bool Write(std::size_t row, std::span<const TCellValue> cells, int colCount, std::uint64_t candidates = ~0ull);
  // Empties the cells from column `keep` on of rows [first, last), in one
  // pass that also moves every block to a fresh arena.
  void Clear(std::size_t first, std::size_t last, std::uint32_t keep);
  // Moves row `from` to place `to`; the rows between shift by one.
  void Move(std::size_t from, std::size_t to);

  std::size_t Bytes() const {
    return m_rows.Bytes() + m_arena.LiveBytes() + m_shared.LiveBytes();
  }

 private:
  // A cell's text while a row is merged: in the old block or in a write.
  struct TSource {
    const unsigned char* data;
    std::uint32_t length;
    bool inherited;  // the cell is the base's
  };

  // The first write of a row: builds its block in place. False (nothing
  // done) when `cells` are not in ascending columns below `colCount`.
  bool WriteNewRow(std::size_t row, unsigned char*& block, std::span<const TCellValue> cells, int colCount,
                   std::uint64_t candidates);
  // Which of `cells` (a bit per column) row `row` takes from `base`: the
  // base of the row before, or a new one holding what it repeats of it.
  std::uint64_t SharedCells(std::size_t row, std::span<const TCellValue> cells, std::uint64_t candidates,
                            const unsigned char*& base);
  const unsigned char* NewBase(std::span<const TCellValue> cells, std::uint64_t mask);
  // Where each of the new block's `count` cells comes from: `cells` when
  // named there, else `block`.
  static void Merge(const unsigned char* block, std::span<const TCellValue> cells, int colCount,
                    std::span<TSource> sources);
  // Packs `sources` into `block`'s place (a fresh block when it had none).
  void Pack(unsigned char*& block, std::span<const TSource> sources);
  void CompactIfWasteful();

  TRowTable m_rows;  // null: a row never written
  TRowArena m_arena;
  TRowArena m_shared;  // base blocks
  std::vector<unsigned char> m_scratch;  // a row being rebuilt
};

}  // namespace larkspire
