#pragma once
// Lookup tables behind the code-page conversions (private to platform/).
// Made from ICU's converters when the program is built (codepage_build.h)
// and compiled in as constants: nothing to build at start, and any thread
// may read them.

#include <array>
#include <cstdint>

namespace larkspire::codepage_detail {

// A noncharacter: no code page maps to it.
inline constexpr char16_t kNotWrittenForm = 0xFFFF;

struct Cp932Tables {
  // Byte -> UTF-16. Bytes that do not decode on their own (lead bytes, 80,
  // A0, FD-FF) hold their escape unit, so a lookup is always the answer.
  std::array<char16_t, 256> single{};
  // (lead << 8) | trail -> UTF-16; 0 when the pair does not decode, and
  // kNotWrittenForm for the forms of a duplicate that cp932 never writes:
  // those are read as their two bytes, so that they are written back as
  // they were.
  std::array<char16_t, 65536> pair{};
  // (lead << 8) | trail -> UTF-16 for every pair that decodes (duplicates
  // included); 0 when the pair does not decode.
  std::array<char16_t, 65536> anyPair{};
  // UTF-16 unit -> cp932: a value below 0x100 is one byte, anything else the
  // pair (lead << 8) | trail; 0 when there is no form. Escape units map to
  // their byte. ASCII is left out (callers take it directly).
  std::array<std::uint16_t, 65536> encode{};
};

// JIS row-cell codes: index (j1 - 0x21) * 94 + (j2 - 0x21).
inline constexpr unsigned kJisFirst = 0x21;
inline constexpr unsigned kJisLast = 0x7E;
inline constexpr int kJisCells = 94 * 94;
constexpr int JisIndex(unsigned j1, unsigned j2) {
  return static_cast<int>((j1 - kJisFirst) * 94 + (j2 - kJisFirst));
}
inline constexpr std::uint16_t kJis0212Flag = 0x8000;

struct JisTables {
  // JIS X 0208 as the Shift_JIS arithmetic reaches cp932, and JIS X 0212.
  std::array<char16_t, kJisCells> x0208{};
  std::array<char16_t, kJisCells> x0212{};
  // UTF-16 unit -> (j1 << 8) | j2, with kJis0212Flag for a JIS X 0212 code;
  // 0 when the unit has neither form.
  std::array<std::uint16_t, 65536> encode{};
};

// The compiled-in tables (generated codepage_data.cpp).
extern const Cp932Tables kCp932Tables;
extern const JisTables kJisTables;

// JIS X 0208 row-cell pair -> Shift_JIS pair by the classic arithmetic
// (bytes taken modulo 256); (s1 << 8) | s2.
constexpr std::uint16_t JisToSjisPair(unsigned j1, unsigned j2) {
  const unsigned s1 = (((j1 - 1) >> 1) + (j1 <= 0x5E ? 0x71u : 0xB1u)) & 0xFFu;
  unsigned s2 = 0;
  if (j1 % 2 == 0) {
    s2 = (j2 + 0x7E) & 0xFFu;
  } else {
    s2 = (j2 + 0x1F) & 0xFFu;
    if (s2 >= 0x7F) s2 = (s2 + 1) & 0xFFu;
  }
  return static_cast<std::uint16_t>((s1 << 8) | s2);
}

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsHalfWidthKatakana(char16_t unit) { return unit >= 0xFF61 && unit <= 0xFF9F; }

}  // namespace larkspire::codepage_detail
