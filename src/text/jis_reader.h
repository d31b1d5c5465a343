#pragma once
// The ISO-2022-JP reader's steps, shared by the decoder and by the map of a
// decoded text back to its bytes (jis_source.cpp), so both read alike.
// Internal to the text layer.

#include <cstddef>
#include <string_view>

#include "platform/codepage.h"

namespace larkspire::jis_detail {

enum class JisSet { kRoman, kKatakana, kX0208, kX0212 };

struct TDesignation {
  std::string_view bytes;
  JisSet set;
};

// Every escape sequence the reader knows; each sets what it designates.
inline constexpr TDesignation kDesignations[] = {
    {"\x1B(B", JisSet::kRoman},  {"\x1B(J", JisSet::kRoman},  {"\x1B(I", JisSet::kKatakana},
    {"\x1B$@", JisSet::kX0208},  {"\x1B$B", JisSet::kX0208},  {"\x1B$(D", JisSet::kX0212},
};

// The known escape sequence at p[i]; nullptr when the bytes there are none
// (they are then read as text).
inline const TDesignation* MatchDesignation(const unsigned char* p, std::size_t n, std::size_t i) {
  for (const auto& d : kDesignations) {
    if (n - i < d.bytes.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < d.bytes.size() && same; ++k) same = p[i + k] == static_cast<unsigned char>(d.bytes[k]);
    if (same) return &d;
  }
  return nullptr;
}

constexpr bool InJisRange(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

// True for a byte that reads the same in every set.
constexpr bool ReadsAlikeInEverySet(unsigned char b) { return !InJisRange(b); }

// One unit at p[i] in a two-byte set; `used` is how many bytes it took.
inline char16_t DecodeJisPair(const unsigned char* p, std::size_t n, std::size_t i, JisSet set, std::size_t& used) {
  const unsigned char b = p[i];
  if (i + 1 < n && InJisRange(b) && InJisRange(p[i + 1])) {
    const char16_t unit = set == JisSet::kX0208 ? DecodeJis0208(b, p[i + 1]) : DecodeJis0212(b, p[i + 1]);
    if (unit != 0) {
      used = 2;
      return unit;
    }
  }
  // A byte that starts no character stands for itself; the next one is
  // looked at afresh.
  return b;
}

// The unit at p[i] read in `set` (p[i] starts no known escape sequence);
// `used` is how many bytes it took.
inline char16_t DecodeJisUnit(const unsigned char* p, std::size_t n, std::size_t i, JisSet set, std::size_t& used) {
  const unsigned char b = p[i];
  used = 1;
  if (b >= 0x80) return ByteEscape(b);
  // Controls (CR and LF above all) and spaces mean themselves in every set.
  if (b < 0x21 || b == 0x7F || set == JisSet::kRoman) return b;
  if (set == JisSet::kKatakana) return b <= 0x5F ? static_cast<char16_t>(0xFF61 + (b - 0x21)) : char16_t{b};
  return DecodeJisPair(p, n, i, set, used);
}

}  // namespace larkspire::jis_detail
