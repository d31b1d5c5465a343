#include "analysis/check_list_csv.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/codepage.h"

namespace larkspire {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// Rows encoded as one block.
constexpr int kBlockRows = 4096;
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
  std::size_t i = 0;
#ifdef __SSE2__
  // Plain ASCII narrows eight units at a time; the lanes past the end are
  // written and then overwritten.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i quote = _mm_set1_epi16(u'"');
  for (; i < length; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(chunk, quote),
                                     _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128()),
                                                   _mm_set1_epi16(-1)));
    const std::size_t left = length - i;
    const unsigned lanes = left >= 8 ? 0xFFFFu : (1u << (2 * left)) - 1;
    if ((static_cast<unsigned>(_mm_movemask_epi8(bad)) & lanes) != 0) break;
    const __m128i packed = _mm_packus_epi16(chunk, chunk);
    std::memcpy(out + i, &packed, 8);
  }
  if (i >= length) {
    out += length;
  } else {
    out = WriteFieldRest(out + i, UStringView(text + i, length - i));
  }
#else
  out = WriteFieldRest(out, UStringView(text, length));
#endif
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

// Blocks of rows encoded by two threads and handed to the sink in order
// by the calling thread, which encodes too whenever the next block is not
// ready. At most kWindow blocks are held at once.
class TParallelCsv {
 public:
  TParallelCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink)
      : m_grid(grid), m_sink(sink), m_blocks((grid.RowCount() + kBlockRows - 1) / kBlockRows) {}

  bool Run() {
    if (m_blocks <= 1) {
      EncodeRows(m_grid, 0, m_grid.RowCount(), m_slots[0].buffer);
      return Hand(m_slots[0].buffer, m_sink);
    }
    std::thread helper([this] { Help(); });
    bool ok = true;
    try {
      ok = Lead();
    } catch (...) {
      Stop();
      helper.join();
      throw;
    }
    Stop();
    helper.join();
    if (m_failure) std::rethrow_exception(m_failure);
    return ok;
  }

 private:
  static constexpr int kWindow = 4;
  struct TSlot {
    TByteBuffer buffer;
    int block = -1;  // the block it holds once encoded
  };

  // Claims the next block to encode, or -1 when none may be claimed now.
  int Claim() {
    if (m_stop || m_nextClaim >= m_blocks || m_nextClaim >= m_nextHand + kWindow) return -1;
    return m_nextClaim++;
  }

  void Encode(int block) {
    TSlot& slot = m_slots[block % kWindow];
    slot.buffer.Clear();
    const int first = block * kBlockRows;
    EncodeRows(m_grid, first, std::min(m_grid.RowCount(), first + kBlockRows), slot.buffer);
  }

  void Finished(int block) {
    std::lock_guard lock(m_mutex);
    m_slots[block % kWindow].block = block;
    m_changed.notify_all();
  }

  void Help() {
    try {
      for (;;) {
        int block;
        {
          std::unique_lock lock(m_mutex);
          m_changed.wait(lock, [this] { return m_stop || m_nextClaim >= m_blocks || m_nextClaim < m_nextHand + kWindow; });
          block = Claim();
          if (block < 0) return;
        }
        Encode(block);
        Finished(block);
      }
    } catch (...) {
      std::lock_guard lock(m_mutex);
      m_failure = std::current_exception();
      m_stop = true;
      m_changed.notify_all();
    }
  }

  bool Lead() {
    while (m_nextHand < m_blocks) {
      int mine = -1;
      {
        std::unique_lock lock(m_mutex);
        for (;;) {
          if (m_failure) return false;
          if (m_slots[m_nextHand % kWindow].block == m_nextHand) break;
          mine = Claim();
          if (mine >= 0) break;
          m_changed.wait(lock);
        }
      }
      if (mine >= 0) {
        Encode(mine);
        Finished(mine);
        continue;
      }
      // The slot of the next block is not touched by anyone else until it
      // is handed on.
      TSlot& slot = m_slots[m_nextHand % kWindow];
      if (!Hand(slot.buffer, m_sink)) return false;
      std::lock_guard lock(m_mutex);
      slot.block = -1;
      ++m_nextHand;
      m_changed.notify_all();
    }
    return true;
  }

  void Stop() {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_changed.notify_all();
  }

  const TStringGrid& m_grid;
  const std::function<bool(std::string_view)>& m_sink;
  const int m_blocks;
  TSlot m_slots[kWindow];
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_nextClaim = 0, m_nextHand = 0;
  bool m_stop = false;
  std::exception_ptr m_failure;
};

}  // namespace

bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink) {
  return TParallelCsv(grid, sink).Run();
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
