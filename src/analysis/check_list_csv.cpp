#include "analysis/check_list_csv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// The rest of a field from a quote or a character outside ASCII on: its
// quotes doubled, the rest through cp932.
char* WriteFieldRest(char* out, UStringView cell) {
  std::size_t i = 0;
  for (;;) {
    const std::size_t quote = SkipToAny(cell.data(), i, cell.size(), u'"', u'"', u'"', u'"');
    out = EncodeCp932To(out, cell.substr(i, quote - i));
    if (quote >= cell.size()) return out;
    *out++ = '"';
    *out++ = '"';
    i = quote + 1;
  }
}

// One field: in quotes, its quotes doubled, then a comma. Writes at most
// 2 * length + 3 bytes, and may scribble up to kSlack bytes beyond. `text`
// may be read up to eight units past `length`.
char* WriteField(char* out, const char16_t* text, std::size_t length) {
  *out++ = '"';
  const std::size_t plain = NarrowAsciiUntil(out, text, length, u'"');
  out = plain >= length ? out + length : WriteFieldRest(out + plain, UStringView(text + plain, length - plain));
  *out++ = '"';
  *out++ = ',';
  return out;
}

// Rows [first, last) as CSV lines, appended to `buffer`.
void EncodeRows(const TStringGrid& grid, int first, int last, TByteBuffer& buffer) {
  const auto columns = static_cast<std::size_t>(grid.ColCount());
  std::vector<UStringView> views(columns);
  // The row's text copied with room behind it, so eight units can always
  // be read.
  std::vector<char16_t> text;
  for (int row = first; row < last; ++row) {
    const std::size_t held = grid.RowViews(row, views.data(), columns);
    std::size_t units = 0;
    for (std::size_t col = 0; col < held; ++col) units += views[col].size();
    if (text.size() < units + 8) text.resize(units + 8);
    if (units) std::memcpy(text.data(), views[0].data(), units * sizeof(char16_t));
    std::size_t bound = 2 + kSlack;
    for (std::size_t col = 1; col < columns; ++col) bound += 2 * (col < held ? views[col].size() : 0) + 3;
    char* out = buffer.Reserve(bound);
    std::size_t at = held ? views[0].size() : 0;
    for (std::size_t col = 1; col < columns; ++col) {
      const std::size_t length = col < held ? views[col].size() : 0;
      out = WriteField(out, text.data() + at, length);
      at += length;
    }
    *out++ = '\r';
    *out++ = '\n';
    buffer.CommitTo(out);
  }
}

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

TByteBuffer EncodeBlock(const TStringGrid& grid, int block, TBufferPool& pool) {
  TByteBuffer buffer = pool.Take();
  const int first = block * kBlockRows;
  EncodeRows(grid, first, std::min(grid.RowCount(), first + kBlockRows), buffer);
  return buffer;
}

}  // namespace

// Blocks of rows are encoded by two threads, the even ones read ahead on a
// worker and the odd ones by the calling thread between handing blocks to
// the sink in order.
bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink) {
  const int blocks = (grid.RowCount() + kBlockRows - 1) / kBlockRows;
  TBufferPool pool;
  std::vector<TReadAhead<TByteBuffer>::TRequest> requests;
  for (int block = 0; block + 1 < blocks; block += 2)
    requests.push_back({std::to_string(block), [&grid, block, &pool] { return EncodeBlock(grid, block, pool); }});
  TReadAhead<TByteBuffer> ahead(std::move(requests), [](const TByteBuffer& buffer) { return buffer.View().size(); },
                                kAheadBlocks);
  for (int block = 0; block < blocks; ++block) {
    std::optional<TByteBuffer> buffer;
    if (block % 2 == 0) buffer = ahead.Take(std::to_string(block));
    if (!buffer) buffer = EncodeBlock(grid, block, pool);
    if (!Hand(*buffer, sink)) return false;
    pool.Give(std::move(*buffer));
  }
  return true;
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
