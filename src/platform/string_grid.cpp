/*
 * Keeps a grid's cell texts in a row store and can show the rows sorted without moving them. Reads
 * check the row and hand out views into the store; SetCells passes writes on and notifies only
 * when the storage changed. A sort fills m_rowAt and its inverse m_placeOf, which RowAt and
 * PlaceOf read; a new row count, a moved row or rows swapped in by TakeRows empty both. The store
 * must hold at least m_rowCountValue rows, because RowInside checks that count alone.
 */
#include "platform/string_grid.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace larkspire {

UString TCellRef::Str() const { return m_grid->Cell(m_col, m_row); }
TCellRef::operator UString() const { return Str(); }
TCellRef& TCellRef::operator=(UStringView text) {
  m_grid->SetCell(m_col, m_row, text);
  return *this;
}
TCellRef& TCellRef::operator=(const TCellRef& other) {
  // Assigning copies the text into this cell and leaves the proxy bound to its own column and row.
  // Str() makes a copy that lives until SetCell returns, since a view into the store is only valid
  // until the next write.
  if (this != &other) m_grid->SetCell(m_col, m_row, other.Str());
  return *this;
}
bool TCellRef::operator==(UStringView text) const { return m_grid->CellEquals(m_col, m_row, text); }
bool TCellRef::IsEmpty() const { return m_grid->CellIsEmpty(m_col, m_row); }

// Counts below 1 become 1. m_store is sized from m_rowCountValue, so that member has to stay
// declared before it.
TStringGrid::TStringGrid(UString name, int colCount, int rowCount)
    : TControl(std::move(name)),
      m_colCount(std::max(colCount, 1)),
      m_rowCountValue(static_cast<std::uint32_t>(std::max(rowCount, 1))),
      m_store(m_rowCountValue) {}

UString TStringGrid::Cell(int col, int row) const { return UString(CellView(col, row)); }

UStringView TStringGrid::CellView(int col, int row) const {
  if (col < 0 || !RowInside(row)) return {};
  return m_store.Cell(static_cast<std::size_t>(row), static_cast<std::uint32_t>(col));
}

std::size_t TStringGrid::CellLength(int col, int row) const { return CellView(col, row).size(); }

bool TStringGrid::CellIsEmpty(int col, int row) const { return CellLength(col, row) == 0; }

bool TStringGrid::CellEquals(int col, int row, UStringView text) const { return SameText(CellView(col, row), text); }

void TStringGrid::SetCell(int col, int row, UStringView text) {
  const TCellValue cell{col, text};
  SetCells(row, std::span<const TCellValue>(&cell, 1));
}

void TStringGrid::SetCells(int row, std::span<const TCellValue> cells, std::uint64_t repeated) {
  if (!RowInside(row)) return;
  if (m_store.Write(static_cast<std::size_t>(row), cells, m_colCount, repeated)) Notify(ChangeKind::Text);
}

void TStringGrid::ClearCells(int firstRow, int lastRow, int firstCol) {
  firstRow = std::max(firstRow, 0);
  // The limit is the store's row count, not RowCount(), so rows cut off by a smaller count can be
  // emptied too, before a later count brings them back.
  lastRow = std::min(lastRow, static_cast<int>(m_store.Rows()));
  if (firstRow >= lastRow) return;
  m_store.Clear(static_cast<std::size_t>(firstRow), static_cast<std::size_t>(lastRow),
                static_cast<std::uint32_t>(std::max(firstCol, 0)));
  Notify(ChangeKind::Text);
}

std::size_t TStringGrid::RowViews(int row, UStringView* views, std::size_t capacity) const {
  if (!RowInside(row)) return 0;
  return m_store.RowViews(static_cast<std::size_t>(row), views, capacity);
}

void TStringGrid::SetColCount(int count) {
  // Only the limit changes here: stored cells are not touched, and SetCells hands the new limit to
  // later writes.
  m_colCount = std::max(count, 1);
  Notify(ChangeKind::Rows);
}

void TStringGrid::SetRowCount(int count) {
  const auto value = static_cast<std::uint32_t>(std::max(count, 1));
  if (value == m_rowCountValue) return;
  // Rows cut off keep their cells, as in the form library: a row that a
  // later count brings back shows what it held.
  m_store.GrowTo(value);
  m_rowCountValue = value;
  ResetRowOrder();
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
  // Only whole rows count: with the default step of 25 and one fixed row, a height of 210 leaves
  // 185, which fits 7 rows. Near the end of the grid the rows left from m_topRow on are the
  // smaller number.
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
  // Skipped columns are filled with -1, which ColWidth reads as not set: setting column 3 first
  // leaves columns 0 to 2 following DefaultColWidth, even when that changes later.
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
    // The grid line belongs to the column on its left: with widths of 64 and a line of 1, x = 64
    // is still column 0 and x = 65 is column 1.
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
    // RowAt returns a place outside the grid unchanged, so the end is tested first. With a step of
    // 25, one fixed row and m_topRow 10, y = 60 gives place 10 + 35 / 25 = 11, which RowAt turns
    // into the stored row.
    row = row >= RowCount() ? -1 : RowAt(row);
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
  // Both numbers are stored rows. The sorted order goes first, as its row numbers would name the
  // wrong rows after the move.
  ResetRowOrder();
  m_store.Move(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  Notify(ChangeKind::Text);
  if (OnRowMoved) OnRowMoved(from, to);
}

int TStringGrid::RowAt(int place) const {
  // When not empty, m_rowAt has exactly RowCount() entries, because SetRowCount and TakeRows drop
  // it whenever the count changes.
  if (m_rowAt.empty() || !RowInside(place)) return place;
  return static_cast<int>(m_rowAt[static_cast<std::size_t>(place)]);
}

int TStringGrid::PlaceOf(int row) const {
  if (m_placeOf.empty() || !RowInside(row)) return row;
  return static_cast<int>(m_placeOf[static_cast<std::size_t>(row)]);
}

void TStringGrid::TakeRows(TStringGrid& other) {
  // Store and count are swapped together so that each grid's count still fits its store; column
  // widths and the column count stay with their grid.
  std::swap(m_store, other.m_store);
  std::swap(m_rowCountValue, other.m_rowCountValue);
  ResetRowOrder();
  other.ResetRowOrder();
  m_topRow = std::clamp(m_topRow, FixedRows, std::max(FixedRows, RowCount() - 1));
  Notify(ChangeKind::Rows);
  Notify(ChangeKind::Text);
}

void TStringGrid::ResetRowOrder() {
  const bool wasSorted = m_sortCol >= 0 || !m_rowAt.empty();
  m_rowAt = {};
  m_placeOf = {};
  m_sortCol = -1;
  m_sortAscending = true;
  // Sent after the order is cleared, so a listener that calls RowAt already gets stored rows.
  if (wasSorted) Notify(ChangeKind::Text);
}

// Rows holding a, a, b, a make the runs a, b, a with runOf 0, 0, 1, 2. Sorting the runs gives
// order 0, 2, 1 and run ranks 0, 1, 0, so the rows get 0, 0, 1, 0. Needs first <= end.
std::vector<std::uint32_t> TStringGrid::TextRanks(int col, int first, int end) const {
  // The rows of one file stand together and often share a text (the file
  // name): each run of equal neighbours is ranked once. The grid is not
  // written meanwhile, so the views stay valid.
  std::vector<std::uint32_t> runOf(static_cast<std::size_t>(end - first));
  std::vector<UStringView> runs;
  for (int row = first; row < end; ++row) {
    const UStringView text = CellView(col, row);
    if (runs.empty() || text != runs.back()) runs.push_back(text);
    runOf[static_cast<std::size_t>(row - first)] = static_cast<std::uint32_t>(runs.size() - 1);
  }
  // The texts often share a long start (the source folder): it is skipped,
  // and the next four code units, packed into one number, decide most
  // comparisons without reading the rows' storage.
  std::size_t common = runs.empty() ? 0 : runs.front().size();
  for (const UStringView text : runs) {
    const std::size_t limit = std::min(common, text.size());
    std::size_t same = 0;
    while (same < limit && text[same] == runs.front()[same]) ++same;
    // common only shrinks and never exceeds a text compared so far, so remove_prefix below stays
    // within every run.
    common = same;
  }
  std::vector<std::uint64_t> heads(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].remove_prefix(common);
    std::uint64_t head = 0;
    // Padding with 0 orders a shorter text first; equal heads compare whole.
    for (std::size_t k = 0; k < 4; ++k) head = (head << 16) | (k < runs[i].size() ? runs[i][k] : 0u);
    // The first code unit lands in the highest 16 bits, so comparing numbers compares texts: "ab"
    // gives 0x0061006200000000, below "abc" with 0x0061006200630000.
    heads[i] = head;
  }
  std::vector<std::uint32_t> order(runs.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&runs, &heads](std::uint32_t a, std::uint32_t b) {
    if (heads[a] != heads[b]) return heads[a] < heads[b];
    return runs[a] < runs[b];
  });
  // Equal texts in runs apart share a rank.
  std::vector<std::uint32_t> runRank(runs.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && runs[order[i]] != runs[order[i - 1]]) ++rank;
    runRank[order[i]] = rank;
  }
  for (std::uint32_t& run : runOf) run = runRank[run];
  return runOf;
}

void TStringGrid::SortRows(int col, bool ascending, TSortKey key, int end) {
  const int first = std::max(FixedRows, 0);
  end = std::clamp(end, first, RowCount());
  const auto count = static_cast<std::size_t>(RowCount());
  // Each sort starts from the stored order, so equal keys always stand in
  // the order they were listed in.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  // Only [first, end) is sorted; the entries around it keep their own row number, which holds the
  // fixed rows and the rows from end on in place.
  const auto begin = order.begin() + first;
  const auto stop = order.begin() + end;
  const int keyCol = key.col;
  if (key.numeric) {
    // One parse per row; a cell that is no number sorts after every number.
    constexpr std::int64_t kNoNumber = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> keys(count, kNoNumber);
    for (int row = first; row < end; ++row)
      keys[static_cast<std::size_t>(row)] = StrToIntDef(CellView(keyCol, row), kNoNumber);
    const auto less = [&keys, this, keyCol](std::uint32_t a, std::uint32_t b) {
      const std::int64_t ka = keys[a], kb = keys[b];
      // When just one of the two is a number, a goes first exactly if b is the one without. Two
      // cells without a number fall through to a comparison of their texts.
      if ((ka == kNoNumber) != (kb == kNoNumber)) return kb == kNoNumber;
      if (ka != kNoNumber) return ka < kb;
      return CellView(keyCol, static_cast<int>(a)) < CellView(keyCol, static_cast<int>(b));
    };
    // Descending swaps the arguments instead of reversing the result, so the stable sort still
    // leaves equal keys in stored order.
    if (ascending) std::stable_sort(begin, stop, less);
    else std::stable_sort(begin, stop, [&less](std::uint32_t a, std::uint32_t b) { return less(b, a); });
  } else {
    const std::vector<std::uint32_t> ranks = TextRanks(keyCol, first, end);
    const auto rank = [&ranks, first](std::uint32_t row) { return ranks[row - static_cast<std::uint32_t>(first)]; };
    if (ascending)
      std::stable_sort(begin, stop, [&rank](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
    else
      std::stable_sort(begin, stop, [&rank](std::uint32_t a, std::uint32_t b) { return rank(b) < rank(a); });
  }
  m_placeOf.assign(count, 0);
  // Inverts the order: 0, 3, 1, 2 gives places 0, 2, 3, 1. This must come before order is moved
  // into m_rowAt.
  for (std::size_t place = 0; place < count; ++place) m_placeOf[order[place]] = static_cast<std::uint32_t>(place);
  m_rowAt = std::move(order);
  m_sortCol = col;
  m_sortAscending = ascending;
  Notify(ChangeKind::Text);
}

std::size_t TStringGrid::StorageBytes() const { return m_store.Bytes(); }

}  // namespace larkspire
