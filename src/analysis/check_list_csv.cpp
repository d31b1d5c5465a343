#include "analysis/check_list_csv.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/codepage.h"

namespace larkspire {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Appends `cell` narrowed to bytes while it is ASCII without quotes; returns
// how many code units were taken. Eight at a time where SSE2 is there.
std::size_t AppendPlainAscii(std::string& out, UStringView cell) {
  const std::size_t start = out.size();
  out.resize(start + cell.size());
  char* o = out.data() + start;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i quote = _mm_set1_epi16(u'"');
  for (; i + 8 <= cell.size(); i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, cell.data() + i, sizeof chunk);
    // All lanes ASCII (no bit above 0x7F) and none a quote.
    const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128()));
    const int quotes = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, quote));
    if (ascii != 0xFFFF || quotes != 0) break;
    const __m128i packed = _mm_packus_epi16(chunk, chunk);
    std::memcpy(o + i, &packed, 8);
  }
#endif
  for (; i < cell.size(); ++i) {
    const char16_t ch = cell[i];
    if (ch >= 0x80 || ch == u'"') break;
    o[i] = static_cast<char>(ch);
  }
  out.resize(start + i);
  return i;
}

void AppendField(std::string& out, UStringView cell) {
  out += '"';
  const std::size_t plain = AppendPlainAscii(out, cell);
  if (plain < cell.size()) {
    // cp932 never uses 0x22 as a second byte, so doubling after encoding
    // doubles exactly the quotes of the text.
    for (const char byte : EncodeCp932(cell.substr(plain))) {
      out += byte;
      if (byte == '"') out += '"';
    }
  }
  out += "\",";
}

}  // namespace

bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink) {
  std::string chunk;
  chunk.reserve(kChunkBytes + 4096);
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 1; col < grid.ColCount(); ++col) {
      const UStringView cell = grid.CellView(col, row);
      if (cell.empty()) chunk += "\"\",";
      else AppendField(chunk, cell);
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
