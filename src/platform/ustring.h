#pragma once
// Text helpers shared by every layer. UI text is UTF-16 (`UString`), as the
// form library's strings were; file bytes and native paths are std::string.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace larkspire {

using UString = std::u16string;
using UStringView = std::u16string_view;

// Decimal text of a number, no sign for non-negative values, no leading zeros.
UString IntToStr(std::int64_t value);

// Decimal text to number; `fallback` when the text is not a plain (optionally
// signed) decimal number that fits in 64 bits.
std::int64_t StrToIntDef(UStringView text, std::int64_t fallback);

// Lossless UTF-8 <-> UTF-16 (see codepage.h). Convenience names for UI code,
// tests and paths.
UString FromUtf8(std::string_view utf8);
std::string ToUtf8(UStringView text);

// Native path bytes <-> UI text. Lossless: a name that is not valid UTF-8
// survives the round trip through its escape code units.
UString PathToText(std::string_view path);
std::string TextToPath(UStringView text);

// Equal texts, compared as bytes (much faster than unit by unit); views
// of the same storage are equal at once.
inline bool SameText(UStringView a, UStringView b) {
  return a.size() == b.size() &&
         (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// True when `text` ends with `suffix` / starts with `prefix`.
bool EndsWith(UStringView text, UStringView suffix);
bool StartsWith(UStringView text, UStringView prefix);

// Index of the first character at or after `i` (of the n characters at
// `text`) that is one of `a` to `d`; `n` when none is.
// Eight characters at a time where SSE2 is there: most of a source line is
// neither a quote nor the start of a marker.
inline std::size_t SkipToAny(const char16_t* text, std::size_t i, std::size_t n, char16_t a, char16_t b, char16_t c,
                      char16_t d) {
#ifdef __SSE2__
  const __m128i va = _mm_set1_epi16(static_cast<short>(a)), vb = _mm_set1_epi16(static_cast<short>(b));
  const __m128i vc = _mm_set1_epi16(static_cast<short>(c)), vd = _mm_set1_epi16(static_cast<short>(d));
  for (; i + 8 <= n; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, va), _mm_cmpeq_epi16(chunk, vb)),
                                     _mm_or_si128(_mm_cmpeq_epi16(chunk, vc), _mm_cmpeq_epi16(chunk, vd)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
  }
#endif
  for (; i < n; ++i) {
    const char16_t ch = text[i];
    if (ch == a || ch == b || ch == c || ch == d) return i;
  }
  return n;
}

// Index of the first code unit at or after `i` (of `n`) that is not ASCII.
inline std::size_t SkipAscii(const char16_t* text, std::size_t i, std::size_t n) {
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 8 <= n; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128()));
    if (ascii != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~ascii)) / 2);
  }
#endif
  while (i < n && text[i] < 0x80) ++i;
  return i;
}

// Widens the run of ASCII bytes at p[i] (up to the first byte above 0x7F or
// n) into `out`, sixteen at a time where SSE2 is there; returns where the
// run ends, with `out` moved past what was written. Source text is mostly
// ASCII: every decoder starts here.
inline std::size_t WidenAscii(const unsigned char* p, std::size_t i, std::size_t n, char16_t*& out) {
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16, out += 16) {
    __m128i chunk;
    std::memcpy(&chunk, p + i, sizeof chunk);
    if (_mm_movemask_epi8(chunk) != 0) break;
    const __m128i low = _mm_unpacklo_epi8(chunk, _mm_setzero_si128());
    const __m128i high = _mm_unpackhi_epi8(chunk, _mm_setzero_si128());
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
  }
#endif
  while (i < n && p[i] < 0x80) *out++ = p[i++];
  return i;
}

// Narrows `n` code units at `text`, all of them ASCII, to bytes at `out`,
// eight at a time where SSE2 is there; returns the end of what was written.
inline char* NarrowAscii(char* out, const char16_t* text, std::size_t n) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 8 <= n; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    const __m128i packed = _mm_packus_epi16(chunk, chunk);
    std::memcpy(out + i, &packed, 8);
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<char>(text[i]);
  return out + n;
}

// Narrows the leading run of ASCII code units of `text` (of `n`) to bytes
// at `out`, eight at a time where SSE2 is there, reading nothing past `n`;
// returns the length of the run.
inline std::size_t NarrowAsciiRun(char* out, const char16_t* text, std::size_t n) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 8 <= n; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128())) != 0xFFFF) break;
    const __m128i packed = _mm_packus_epi16(chunk, chunk);
    std::memcpy(out + i, &packed, 8);
  }
#endif
  for (; i < n && text[i] < 0x80; ++i) out[i] = static_cast<char>(text[i]);
  return i;
}

// Narrows the leading code units of `text` (of `length`) that are ASCII
// and not `stop` to bytes at `out`; returns how many there are. Eight at a
// time where SSE2 is there: it reads up to eight units past `length` and
// may write up to eight bytes past the returned count.
inline std::size_t NarrowAsciiUntil(char* out, const char16_t* text, std::size_t length, char16_t stop) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i halt = _mm_set1_epi16(static_cast<short>(stop));
  for (; i < length; i += 8) {
    __m128i chunk;
    std::memcpy(&chunk, text + i, sizeof chunk);
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128());
    const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(chunk, halt), _mm_xor_si128(ascii, _mm_set1_epi16(-1)));
    const __m128i packed = _mm_packus_epi16(chunk, chunk);
    std::memcpy(out + i, &packed, 8);
    const std::size_t left = length - i;
    const unsigned lanes = left >= 8 ? 0xFFFFu : (1u << (2 * left)) - 1;
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bad)) & lanes;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask) / 2);
  }
  return length;
#else
  for (; i < length && text[i] < 0x80 && text[i] != stop; ++i) out[i] = static_cast<char>(text[i]);
  return i;
#endif
}

// Appends `text`, all of it ASCII, as bytes.
inline void AppendAscii(std::string& out, UStringView text) {
  // Through a buffer on the stack: resizing first would clear every byte
  // before it is written.
  char buffer[256];
  for (std::size_t at = 0; at < text.size(); at += sizeof buffer) {
    const std::size_t n = std::min(sizeof buffer, text.size() - at);
    NarrowAscii(buffer, text.data() + at, n);
    out.append(buffer, n);
  }
}

// Decimal text of a number in a buffer of its own: IntToStr without the
// allocation, for hot paths.
class TIntText {
 public:
  explicit TIntText(std::int64_t value) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char16_t* p = m_digits + sizeof m_digits / sizeof m_digits[0];
    do {
      *--p = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = u'-';
    m_first = static_cast<unsigned char>(p - m_digits);
  }
  TIntText(const TIntText&) = delete;
  TIntText& operator=(const TIntText&) = delete;
  UStringView View() const { return {m_digits + m_first, sizeof m_digits / sizeof m_digits[0] - m_first}; }

 private:
  char16_t m_digits[24];
  unsigned char m_first = 0;
};

}  // namespace larkspire
