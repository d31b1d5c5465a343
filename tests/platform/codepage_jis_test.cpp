// JIS X 0208 / 0212 decoding and the EUC-JP and ISO-2022-JP encoders.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::Hex;

// Each code goes to both decoders, since the same two bytes can name a different character in each
// set: 30 21 is U+4E9C in one and U+4E02 in the other. Zero means that the set has nothing there.
// Both bytes run from 0x21 to 0x7E, and the rows with 0x7F and 0x20 step just past those ends. The
// row number is the first byte less 0x20, so 0x5F is row 63.
TEST(JisDecode, RowCellCodes) {
  struct Case {
    const char* name;
    unsigned char j1, j2;
    char16_t x0208, x0212;
  } cases[] = {
      {"hiragana a", 0x24, 0x22, u'\u3042', 0},
      {"odd row, cell at or above 0x60", 0x25, 0x60, u'\u30E0', 0},
      {"row 63 (SJIS E0 40)", 0x5F, 0x21, u'\u6F3E', u'\u8C87'},
      {"wave dash as cp932 reads it", 0x21, 0x41, u'\uFF5E', 0},
      {"NEC row 13", 0x2D, 0x70, u'\u2252', 0},
      {"NEC row 13 roman numeral", 0x2D, 0x35, u'\u2160', 0},
      {"NEC-selected IBM row", 0x79, 0x21, u'\u7E8A', 0},
      {"row 9: JIS X 0212 only", 0x29, 0x21, 0, u'\u00C6'},
      {"row 93 (SJIS EF) unassigned", 0x7D, 0x21, 0, 0},
      {"outside the code range", 0x7F, 0x21, 0, 0},
      {"outside the code range", 0x21, 0x20, 0, 0},
      {"both sets", 0x30, 0x21, u'\u4E9C', u'\u4E02'},
      {"JIS X 0212 e acute", 0x2B, 0x31, 0, u'\u00E9'},
      {"JIS X 0212 tilde stays undecoded", 0x22, 0x37, 0, 0},
      {"JIS X 0212 numero", 0x22, 0x71, 0, u'\u2116'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<unsigned>(DecodeJis0208(c.j1, c.j2)), static_cast<unsigned>(c.x0208));
    EXPECT_EQ(static_cast<unsigned>(DecodeJis0212(c.j1, c.j2)), static_cast<unsigned>(c.x0212));
  }
}

// Pins how many codes are assigned, so an entry lost or gained anywhere shows even if no row above
// names it. The sums come to 7336 and 6066.
TEST(JisDecode, TableSizes) {
  int x0208 = 0, x0212 = 0;
  for (unsigned char j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (unsigned char j2 = 0x21; j2 <= 0x7E; ++j2) {
      x0208 += DecodeJis0208(j1, j2) != 0;
      x0212 += DecodeJis0212(j1, j2) != 0;
    }
  }
  EXPECT_EQ(x0208, 6879 + 83 + 374);  // JIS X 0208, NEC row 13, NEC-selected IBM rows
  EXPECT_EQ(x0212, 6067 - 1);         // all but the ASCII tilde
}

// The classic JIS -> Shift_JIS arithmetic, restated here on purpose.
std::string SjisOf(unsigned j1, unsigned j2) {
  // Two JIS rows share one lead byte. The larger offset from 0x5F on skips A0 to DF, where the
  // half-width katakana are single bytes: 5F gives E0.
  const unsigned s1 = ((j1 - 1) >> 1) + (j1 <= 0x5E ? 0x71 : 0xB1);
  // Even rows take the upper half of the trail range: 24 22 becomes 82 A0.
  unsigned s2 = j1 % 2 == 0 ? j2 + 0x7E : j2 + 0x1F;
  // Trail 7F is not used in Shift_JIS, so odd rows step over it: 25 60 first gives 7F, then 80,
  // and the pair is 83 80.
  if (j1 % 2 == 1 && s2 >= 0x7F) ++s2;
  return {static_cast<char>(s1), static_cast<char>(s2)};
}

// Rows 1 to 84 without row 13: the 6,879 characters of JIS X 0208 read as
// their Shift_JIS pair reads in cp932.
TEST(JisDecode, JisX0208ReadsAsItsShiftJisPair) {
  int characters = 0;
  for (unsigned char j1 = 0x21; j1 <= 0x74; ++j1) {
    // Row 13 holds duplicates that cp932 keeps as bytes: 2D 70 decodes to U+2252 here, but its
    // pair 87 90 decodes to two escapes. Ending at 0x74 leaves out the NEC-selected rows for the
    // same reason.
    if (j1 == 0x2D) continue;
    for (unsigned char j2 = 0x21; j2 <= 0x7E; ++j2) {
      const char16_t unit = DecodeJis0208(j1, j2);
      const UString cp932 = DecodeCp932(SjisOf(j1, j2));
      if (unit == 0) {
        // A code unassigned in JIS must not turn into a single character through its Shift_JIS
        // pair either.
        EXPECT_NE(cp932.size(), 1u) << Hex(SjisOf(j1, j2));
        continue;
      }
      ++characters;
      ASSERT_EQ(cp932, UString(1, unit)) << Hex(SjisOf(j1, j2));
    }
  }
  EXPECT_EQ(characters, 6879);
}

// JIS X 0208 codes are written with 0x80 added to both bytes, so 24 22 becomes A4 A2. Half-width
// katakana take the prefix 8E and JIS X 0212 the prefix 8F. A character found in both JIS sets
// uses the two-byte form, as U+2116 does, and escape units go out as their bare byte.
TEST(EucJpEncode, Characters) {
  struct Case {
    const char* name;
    UString text;
    std::string bytes;
  } cases[] = {
      {"ASCII", u"a\\~", "a\\~"},
      {"JIS X 0208", u"\u3042\u6F3E", "\xA4\xA2\xDF\xA1"},
      {"half-width katakana", u"\uFF71\uFF9F\uFF61", "\x8E\xB1\x8E\xDF\x8E\xA1"},
      {"JIS X 0212 only", u"\u4E02\u00E9", "\x8F\xB0\xA1\x8F\xAB\xB1"},
      {"IBM kanji: the NEC-selected row", u"\u7E8A", "\xF9\xA1"},
      {"small roman numeral: the NEC-selected row", u"\u2170", "\xFC\xF1"},
      {"duplicate: the JIS row, not NEC row 13", u"\u2252", "\xA2\xE2"},
      {"NEC row 13 only", u"\u2160", "\xAD\xB5"},
      {"numero: NEC row 13 rather than JIS X 0212", u"\u2116", "\xAD\xE2"},
      {"no form", u"\u301C\U0001F600\uE000", "???"},
      {"escapes", u"\xDC8E\xDCFF", "\x8E\xFF"},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(EncodeEucJp(c.text)), Hex(c.bytes));
  }
}

// An escape sequence is written only when the character set changes, and a line that ends outside
// ASCII switches back with ESC ( B, so lines can be joined freely. The "?" for a character without
// a form is ASCII too, so the kanji mode is left before it. A raw byte from an escape unit does
// not switch: 85 sits between two kanji in the same run.
TEST(Iso2022JpEncode, EachLineStartsAndEndsInAscii) {
  struct Case {
    const char* name;
    UString line;
    std::string bytes;
  } cases[] = {
      {"ASCII only: no escapes", u"int a; // x", "int a; // x"},
      {"kanji run", u"a\u3042\u3044b", "a\x1B$B$\"$$\x1B(Bb"},
      {"line ending in kanji returns to ASCII", u"\u3042", "\x1B$B$\"\x1B(B"},
      {"half-width katakana kept", u"\uFF71\uFF72", "\x1B(I12\x1B(B"},
      {"JIS X 0212", u"\u4E02", "\x1B$(D0!\x1B(B"},
      {"mixed sets", u"\u3042\uFF71\u4E02\u3042", "\x1B$B$\"\x1B(I1\x1B$(D0!\x1B$B$\"\x1B(B"},
      {"escape unit inside kanji keeps the mode", u"\u3042\xDC85\u3044", "\x1B$B$\"\x85$$\x1B(B"},
      {"escape unit in ASCII", u"\xDCA0x", "\xA0x"},
      {"no form", u"\u3042\u301C", "\x1B$B$\"\x1B(B?"},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(EncodeIso2022Jp(c.line)), Hex(c.bytes));
  }
}

// Every JIS X 0208 code encodes back to itself, except the second code of
// a character that has two (NEC row 13 against the JIS rows, and one
// NEC-selected IBM row).
TEST(EucJpEncode, JisCodesEncodeBack) {
  int others = 0;
  for (unsigned char j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (unsigned char j2 = 0x21; j2 <= 0x7E; ++j2) {
      const char16_t unit = DecodeJis0208(j1, j2);
      if (unit == 0) continue;
      const std::string euc = EncodeEucJp(UString(1, unit));
      // Two bytes show that the JIS X 0212 form, which takes three, was not chosen; the check also
      // guards the indexing below.
      ASSERT_EQ(euc.size(), 2u);
      const auto e1 = static_cast<unsigned char>(euc[0]), e2 = static_cast<unsigned char>(euc[1]);
      ASSERT_EQ(DecodeJis0208(static_cast<unsigned char>(e1 - 0x80), static_cast<unsigned char>(e2 - 0x80)), unit);
      // Counts codes that come back as another code for the same character: 2D 70 reads as U+2252,
      // which is written A2 E2, that is 22 62.
      if (e1 - 0x80 != j1 || e2 - 0x80 != j2) ++others;
    }
  }
  EXPECT_EQ(others, 10);
}

TEST(EucJpEncode, JisX0212OnlyCharactersEncodeBack) {
  // Only the keys matter. Unassigned codes add the key 0, which does no harm because zero units
  // are skipped below before the lookup.
  std::map<char16_t, int> x0208;
  for (unsigned char j1 = 0x21; j1 <= 0x7E; ++j1)
    for (unsigned char j2 = 0x21; j2 <= 0x7E; ++j2) ++x0208[DecodeJis0208(j1, j2)];
  for (unsigned char j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (unsigned char j2 = 0x21; j2 <= 0x7E; ++j2) {
      const char16_t unit = DecodeJis0212(j1, j2);
      // Characters that JIS X 0208 also has are left out, since they are written in two bytes:
      // U+2116 at 22 71 goes out as AD E2.
      if (unit == 0 || x0208.count(unit) != 0) continue;
      // For 30 21 this is 8F B0 A1.
      const std::string expected{'\x8F', static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
      ASSERT_EQ(Hex(EncodeEucJp(UString(1, unit))), Hex(expected));
    }
  }
}

}  // namespace
}  // namespace larkspire
