#include "analysis/check_list_csv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/check_list.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/read_ahead.h"

namespace larkspire {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// Rows encoded as one block.
constexpr int kBlockRows = 4096;
// Blocks encoded ahead of the one handed to the sink.
constexpr std::size_t kAheadBlocks = 2;
// Room after every write position for an eight-unit store.
constexpr std::size_t kSlack = 16;

// A growing byte buffer that is never zero-filled (it is written in full).
class TByteBuffer {
 public:
  void Clear() { m_size = 0; }
  // Room for `extra` more bytes; the write position.
  char* Reserve(std::size_t extra) {
    if (m_size + extra > m_capacity) {
      const std::size_t capacity = std::max(m_capacity * 2, m_size + extra);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (m_size) std::memcpy(grown.get(), m_data.get(), m_size);
      m_data = std::move(grown);
      m_capacity = capacity;
    }
    return m_data.get() + m_size;
  }
  void CommitTo(const char* end) { m_size = static_cast<std::size_t>(end - m_data.get()); }
  std::string_view View() const { return {m_data.get(), m_size}; }

 private:
  std::unique_ptr<char[]> m_data;
  std::size_t m_size = 0, m_capacity = 0;
};

}  // namespace

UString EscapeListedName(UStringView name) {
  if (std::ranges::none_of(name, [](char16_t unit) { return IsByteEscape(unit) || unit == u'\\'; }))
    return UString(name);
  UString out;
  for (const char16_t unit : name) {
    if (unit == u'\\') {
      out += u"\\\\";
    } else if (IsByteEscape(unit)) {
      constexpr char16_t kHex[] = u"0123456789ABCDEF";
      const unsigned byte = unit - 0xDC00u;
      out += u"\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += unit;
    }
  }
  return out;
}

UString UnescapeListedName(UStringView name) {
  if (name.find(u'\\') == UStringView::npos) return UString(name);
  const auto hex = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  UString out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'\\' && i + 1 < name.size() && name[i + 1] == u'\\') {
      out += u'\\';
      ++i;
    } else if (name[i] == u'\\' && i + 3 < name.size() && name[i + 1] == u'x' && hex(name[i + 2]) >= 0 &&
               hex(name[i + 3]) >= 0 && hex(name[i + 2]) >= 8) {
      out += static_cast<char16_t>(0xDC00 + hex(name[i + 2]) * 16 + hex(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

namespace {

// The rest of a field from a quote or a character outside ASCII on: its
// quotes doubled, the rest through cp932 (or UTF-8).
char* WriteFieldRest(char* out, UStringView cell, bool utf8) {
  std::size_t i = 0;
  for (;;) {
    const std::size_t quote = SkipToAny(cell.data(), i, cell.size(), u'"', u'"', u'"', u'"');
    if (utf8) {
      const std::string bytes = EncodeUtf8(cell.substr(i, quote - i));
      std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
    } else {
      out = EncodeCp932To(out, cell.substr(i, quote - i));
    }
    if (quote >= cell.size()) return out;
    *out++ = '"';
    *out++ = '"';
    i = quote + 1;
  }
}

// One field: in quotes, its quotes doubled, then a comma. Writes at most
// 2 * length + 3 bytes (3 * length + 3 in UTF-8), and may scribble up to
// kSlack bytes beyond. `text` may be read up to eight units past `length`.
char* WriteField(char* out, const char16_t* text, std::size_t length, bool utf8) {
  *out++ = '"';
  const std::size_t plain = NarrowAsciiUntil(out, text, length, u'"');
  out = plain >= length ? out + length
                        : WriteFieldRest(out + plain, UStringView(text + plain, length - plain), utf8);
  *out++ = '"';
  *out++ = ',';
  return out;
}

// One CSV line of a row whose cells from column 0 are `views` (`held` of
// them; the rest are empty), appended to `buffer`. `text` is scratch room.
void EncodeRow(const UStringView* cellViews, std::size_t held, std::size_t columns, std::vector<char16_t>& text,
               TByteBuffer& buffer, bool utf8, bool header = false) {
  // In a UTF-8 list a name's bytes that are no UTF-8 are written as text
  // a spreadsheet keeps.
  UString escapedName;
  const auto view = [&](std::size_t col) {
    // "実行" holds only what the window shows (why a row is unticked).
    if (col == colRun && !header) return UStringView();
    if (col != colFile || !utf8) return cellViews[col];
    if (escapedName.empty()) escapedName = EscapeListedName(cellViews[col]);
    return UStringView(escapedName);
  };
  // The row's text copied with room behind it, so eight units can always
  // be read.
  std::size_t units = 0;
  for (std::size_t col = 0; col < held; ++col) units += view(col).size();
  if (text.size() < units + 8) text.resize(units + 8);
  std::size_t copied = 0;
  for (std::size_t col = 0; col < held; ++col) {
    const UStringView cell = view(col);
    if (!cell.empty()) std::memcpy(text.data() + copied, cell.data(), cell.size() * sizeof(char16_t));
    copied += cell.size();
  }
  std::size_t bound = 2 + kSlack;
  const std::size_t perUnit = utf8 ? 3 : 2;
  for (std::size_t col = 1; col < columns; ++col) bound += perUnit * (col < held ? view(col).size() : 0) + 3;
  char* out = buffer.Reserve(bound);
  std::size_t at = held ? view(0).size() : 0;
  for (std::size_t col = 1; col < columns; ++col) {
    const std::size_t length = col < held ? view(col).size() : 0;
    out = WriteField(out, text.data() + at, length, utf8);
    at += length;
  }
  *out++ = '\r';
  *out++ = '\n';
  buffer.CommitTo(out);
}

// Rows [first, last) as CSV lines, appended to `buffer`.
void EncodeRows(const TStringGrid& grid, int first, int last, TByteBuffer& buffer, bool utf8) {
  const auto columns = static_cast<std::size_t>(grid.ColCount());
  std::vector<UStringView> views(columns);
  std::vector<char16_t> text;
  for (int row = first; row < last; ++row)
    EncodeRow(views.data(), grid.RowViews(row, views.data(), columns), columns, text, buffer, utf8, row == 0);
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool Hand(const TByteBuffer& buffer, const std::function<bool(std::string_view)>& sink) {
  const std::string_view bytes = buffer.View();
  for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes)
    if (!sink(bytes.substr(at, kPieceBytes))) return false;
  return true;
}

// Buffers handed back after their bytes went to the sink, so that a long
// list reuses a few buffers instead of faulting in new pages per block.
class TBufferPool {
 public:
  TByteBuffer Take() {
    std::lock_guard lock(m_mutex);
    if (m_free.empty()) return {};
    TByteBuffer buffer = std::move(m_free.back());
    m_free.pop_back();
    buffer.Clear();
    return buffer;
  }
  void Give(TByteBuffer buffer) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(std::move(buffer));
  }

 private:
  std::mutex m_mutex;
  std::vector<TByteBuffer> m_free;
};

TByteBuffer EncodeBlock(const TStringGrid& grid, int block, TBufferPool& pool, bool utf8) {
  TByteBuffer buffer = pool.Take();
  const int first = block * kBlockRows;
  EncodeRows(grid, first, std::min(grid.RowCount(), first + kBlockRows), buffer, utf8);
  return buffer;
}

}  // namespace

// Blocks of rows are encoded by two threads, the even ones read ahead on a
// worker and the odd ones by the calling thread between handing blocks to
// the sink in order.
bool NamesFitCp932(const TStringGrid& grid) {
  UStringView previous;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const UStringView file = grid.CellView(colFile, row);
    if (file.empty() || SameText(file, previous)) continue;
    previous = file;
    if (!FitsCp932(file)) return false;
  }
  return true;
}

bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink) {
  const bool utf8 = !NamesFitCp932(grid);
  if (utf8 && !sink(kUtf8Bom)) return false;
  const int blocks = (grid.RowCount() + kBlockRows - 1) / kBlockRows;
  TBufferPool pool;
  std::vector<TReadAhead<TByteBuffer>::TRequest> requests;
  for (int block = 0; block + 1 < blocks; block += 2)
    requests.push_back(
        {std::to_string(block), [&grid, block, &pool, utf8] { return EncodeBlock(grid, block, pool, utf8); }});
  TReadAhead<TByteBuffer> ahead(std::move(requests), [](const TByteBuffer& buffer) { return buffer.View().size(); },
                                kAheadBlocks);
  for (int block = 0; block < blocks; ++block) {
    std::optional<TByteBuffer> buffer;
    if (block % 2 == 0) buffer = ahead.Take(std::to_string(block));
    if (!buffer) buffer = EncodeBlock(grid, block, pool, utf8);
    if (!Hand(*buffer, sink)) return false;
    pool.Give(std::move(*buffer));
  }
  return true;
}

struct TCheckListCsvStream::TState {
  TByteBuffer buffer;
  std::vector<UStringView> views;
  std::vector<char16_t> text;
};

TCheckListCsvStream::TCheckListCsvStream(const TStringGrid& grid, std::function<bool(std::string_view)> sink)
    : m_grid(grid), m_sink(std::move(sink)), m_state(std::make_unique<TState>()) {}

TCheckListCsvStream::~TCheckListCsvStream() = default;

void TCheckListCsvStream::Listing(std::span<const std::string> paths) {
  if (m_next > 0) return;
  m_utf8 = std::ranges::any_of(paths, [](const std::string& path) { return !FitsCp932(PathToText(path)); });
  if (m_utf8) {
    char* out = m_state->buffer.Reserve(kUtf8Bom.size());
    std::memcpy(out, kUtf8Bom.data(), kUtf8Bom.size());
    m_state->buffer.CommitTo(out + kUtf8Bom.size());
  }
}

void TCheckListCsvStream::Row(std::span<const TCellValue> cells, const TListedRow&) {
  // The header goes first, as the run has set it.
  if (m_next == 0) Encode(0, 1);
  ++m_next;
  const auto columns = static_cast<std::size_t>(m_grid.ColCount());
  std::vector<UStringView>& views = m_state->views;
  views.assign(columns, UStringView());
  std::size_t held = 0;
  for (const TCellValue& cell : cells) {
    const auto col = static_cast<std::size_t>(cell.col);
    if (col >= columns) continue;
    views[col] = cell.text;
    held = std::max(held, col + 1);
  }
  if (colFile < held) Listed(views[colFile]);
  if (m_failed) return;
  EncodeRow(views.data(), held, columns, m_state->text, m_state->buffer, m_utf8);
  if (m_state->buffer.View().size() >= kFlushBytes) Send();
}

bool TCheckListCsvStream::Close() {
  // The header when no row came, then what the grid still holds.
  for (int row = std::max(m_next, 1); row < m_grid.RowCount(); ++row) Listed(m_grid.CellView(colFile, row));
  Encode(m_next, m_grid.RowCount());
  Send();
  return !m_failed;
}

void TCheckListCsvStream::Listed(UStringView file) {
  if (!file.empty() && (m_files.empty() || !SameText(m_files.back(), file))) m_files.emplace_back(file);
}

void TCheckListCsvStream::Encode(int first, int last) {
  EncodeRows(m_grid, first, last, m_state->buffer, m_utf8);
  m_next = std::max(m_next, last);
}

void TCheckListCsvStream::Send() {
  // One write per block: the sink is a file.
  if (!m_failed && !m_state->buffer.View().empty() && !m_sink(m_state->buffer.View())) m_failed = true;
  m_state->buffer.Clear();
}

std::string CheckListCsv(const TStringGrid& grid) {
  std::string out;
  WriteCheckListCsv(grid, [&out](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  return out;
}

namespace {

constexpr std::size_t kCsvFields = 14;

// The fields of one line from `at` on, up to and with its line break: in
// double quotes (a quote doubled inside), or bare as a spreadsheet saves
// them where nothing needs quoting. A comma ends the export's lines, where
// every field is quoted; elsewhere a comma at the end of the line gives an
// empty last field. Nullopt with `reason` set when the line is no row of
// such fields.
bool ReadLine(std::string_view bytes, std::size_t& at, std::vector<std::string>& fields, std::size_t& count,
              UString& reason) {
  namespace msg = messages;
  const auto field = [](std::size_t number) { return IntToStr(static_cast<std::int64_t>(number)); };
  // The fields' strings are kept from line to line, with their room.
  count = 0;
  bool allQuoted = true;
  for (;;) {
    if (fields.size() == count) fields.emplace_back();
    std::string& text = fields[count];
    text.clear();
    const bool quoted = at < bytes.size() && bytes[at] == '"';
    if (quoted) {
      ++at;
      for (;;) {
        const std::size_t quote = bytes.find('"', at);
        if (quote == std::string_view::npos) {
          reason = FormatMessage(msg::kCsvNoClosingQuote, {field(count + 1)});
          return false;
        }
        text.append(bytes.substr(at, quote - at));
        at = quote + 1;
        if (at < bytes.size() && bytes[at] == '"') {
          text += '"';
          ++at;
          continue;
        }
        break;
      }
      // Two scans of the field: find_first_of asks the set for each byte.
      if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) {
        reason = FormatMessage(msg::kCsvLineBreakInField, {field(count + 1)});
        return false;
      }
    } else {
      std::size_t stop = at;
      while (stop < bytes.size() && bytes[stop] != ',' && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
      text.assign(bytes.substr(at, stop - at));
      if (text.find('"') != std::string::npos) {
        reason = FormatMessage(msg::kCsvQuoteInField, {field(count + 1)});
        return false;
      }
      at = stop;
    }
    const bool exportComma =
        !quoted && text.empty() && allQuoted && count > 0 && (at >= bytes.size() || bytes[at] != ',');
    if (!exportComma) ++count;
    allQuoted = allQuoted && quoted;
    if (at < bytes.size() && bytes[at] == ',') {
      ++at;
      continue;
    }
    // The end of the line: LF, CR LF, or the end of the file.
    if (at >= bytes.size()) return true;
    if (bytes[at] == '\n') {
      ++at;
      return true;
    }
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      at += 2;
      return true;
    }
    reason = FormatMessage(msg::kCsvTextAfterField, {field(count)});
    return false;
  }
}

// A field's text, into `out`'s room: most fields are ASCII in either
// encoding, widened as they are.
void DecodeField(std::string_view bytes, bool utf8, UString& out) {
  if (std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.resize(bytes.size());
    std::ranges::transform(bytes, out.begin(), [](char c) { return static_cast<char16_t>(c); });
    return;
  }
  out = utf8 ? DecodeUtf8(bytes) : DecodeCp932(bytes);
}

bool IsNumber(UStringView text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// What is wrong with a data row; empty when nothing is.
UString RowFault(const std::array<UString, kCsvFields>& row) {
  namespace msg = messages;
  // Column c of the grid is row[c - 1].
  const auto cell = [&row](int col) -> const UString& { return row[static_cast<std::size_t>(col - 1)]; };
  if (cell(colFile).empty()) return msg::kCsvNoFile;
  const UString& mark = cell(colCheck);
  if (!mark.empty() && mark != u"0" && mark != u"1") return msg::kCsvBadMark;
  const auto notNumber = [](int col) { return FormatMessage(msg::kCsvNotNumber, {kCheckListHeaders[static_cast<std::size_t>(col)]}); };
  for (const int col : {colStartLine, colStartPos, colSize})
    if (!IsNumber(cell(col))) return notNumber(col);
  for (const int col : {colEndLine, colEndPos})
    if (!cell(col).empty() && !IsNumber(cell(col))) return notNumber(col);
  return {};
}

}  // namespace

bool ReadCheckListCsv(std::string_view bytes, TStringGrid& grid, TCheckListCsvError& error) {
  bool utf8 = bytes.starts_with("\xEF\xBB\xBF");
  if (utf8) bytes.remove_prefix(3);
  // A spreadsheet may save UTF-8 without the mark: the header, in
  // Japanese, then reads as one only in UTF-8.
  if (!utf8) utf8 = bytes.substr(bytes.starts_with('"') ? 1 : 0).starts_with(EncodeUtf8(kCheckListHeaders[1]));
  // A row per line at most, made once.
  grid.SetRowCount(static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 2);
  std::vector<std::string> fields;
  std::size_t count = 0;
  std::array<UString, kCsvFields> row;
  TCellValue cells[kCheckListColumns];
  int rows = 0;
  std::size_t at = 0;
  bool emptyRowSeen = false;
  for (int line = 1; at < bytes.size(); ++line) {
    error.line = line;
    if (emptyRowSeen) {
      error.reason = messages::kCsvRowAfterEmptyRow;
      return false;
    }
    if (!ReadLine(bytes, at, fields, count, error.reason)) return false;
    // A spreadsheet keeps the export's empty last column.
    if (count == kCsvFields + 1 && fields[kCsvFields].empty()) --count;
    if (count != kCsvFields) {
      error.reason = FormatMessage(messages::kCsvFieldCount, {IntToStr(static_cast<std::int64_t>(count))});
      return false;
    }
    for (std::size_t i = 0; i < kCsvFields; ++i) DecodeField(fields[i], utf8, row[i]);
    if (utf8 && line > 1) row[colFile - 1] = UnescapeListedName(row[colFile - 1]);
    if (line == 1) {
      for (std::size_t i = 0; i < kCsvFields; ++i) {
        if (row[i] != kCheckListHeaders[i + 1]) {
          error.reason = messages::kCsvNotHeader;
          return false;
        }
      }
      continue;
    }
    if (std::all_of(row.begin(), row.end(), [](const UString& cell) { return cell.empty(); })) {
      emptyRowSeen = true;
      continue;
    }
    error.reason = RowFault(row);
    if (!error.reason.empty()) return false;
    // Each row in one write: cell by cell, a row is rebuilt fifteen times.
    ++rows;
    const TIntText number(rows);
    cells[0] = {colNo, number.View()};
    for (int col = 1; col < kCheckListColumns; ++col) cells[col] = {col, row[static_cast<std::size_t>(col - 1)]};
    grid.SetCells(rows, cells);
  }
  if (bytes.empty()) {
    error = {1, messages::kCsvNoHeader};
    return false;
  }
  grid.SetRowCount(rows + 2);
  error = {};
  return true;
}

}  // namespace larkspire
