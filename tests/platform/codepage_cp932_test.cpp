// Code page 932 <-> UTF-16: the exact character set, escapes, duplicates.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/codepage.h"
#include "platform/codepage_build.h"
#include "platform/codepage_tables.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::Hex;

using testsupport::Units;

// Checks the encoder against fixed rows. A character without a cp932 form becomes a single "?",
// even when it takes two UTF-16 units: the emoji is a surrogate pair, yet gives "a?b". Where
// several byte pairs stand for one character, the row fixes which pair is written, as 81 E0 for
// U+2252. Units DC80, DCA0 and DCFF go out as the raw bytes 80, A0 and FF, while DC3F and DD00 lie
// outside the escapes and become "?".
TEST(Cp932Encode, OnlyCharactersSomeByteSequenceDecodesTo) {
  struct Case {
    const char* name;
    UString text;
    std::string bytes;
  } cases[] = {
      {"wave dash has no form", u"\u301C", "?"},
      {"double vertical line", u"\u2016", "?"},
      {"minus sign", u"\u2212", "?"},
      {"yen sign", u"\u00A5", "?"},
      {"cent sign", u"\u00A2", "?"},
      {"pound sign", u"\u00A3", "?"},
      {"not sign", u"\u00AC", "?"},
      {"U+0080 (byte 80 does not decode)", u"\u0080", "?"},
      {"fullwidth tilde", u"\uFF5E", "\x81\x60"},
      {"fullwidth hyphen-minus", u"\uFF0D", "\x81\x7C"},
      {"parallel to", u"\u2225", "\x81\x61"},
      {"fullwidth cent", u"\uFFE0", "\x81\x91"},
      {"fullwidth not: JIS form of three", u"\uFFE2", "\x81\xCA"},
      {"because: JIS form of three", u"\u2235", "\x81\xE6"},
      {"approximately equal: JIS form, not NEC row 13", u"\u2252", "\x81\xE0"},
      {"IBM kanji: FA form, not NEC-selected ED", u"\u7E8A", "\xFA\x5C"},
      {"roman numeral one: NEC row 13", u"\u2160", "\x87\x54"},
      {"small roman numeral one: IBM FA", u"\u2170", "\xFA\x40"},
      {"numero: NEC row 13", u"\u2116", "\x87\x82"},
      {"hiragana", u"\u3042", "\x82\xA0"},
      {"half-width katakana", u"\uFF71", "\xB1"},
      {"backslash and tilde are ASCII", u"\\~", "\\~"},
      {"control bytes are themselves", u"\x1A\x1C\x7F", "\x1A\x1C\x7F"},
      {"zero", UString(1, u'\0'), std::string(1, '\0')},
      {"user-defined area", u"\uE000", "\xF0\x40"},
      {"emoji: one character, one ?", u"a\U0001F600b", "a?b"},
      {"lone high surrogate", u"\xD800" u"a", "?a"},
      {"lone low surrogate outside escapes", u"\xDC3F\xDD00", "??"},
      {"escapes are their bytes", u"\xDC80\xDCA0\xDCFF\xDC81", "\x80\xA0\xFF\x81"},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(EncodeCp932(c.text)), Hex(c.bytes));
    // The computed length has to match the encoded size, replacements included: "a?b" counts 3
    // although its text has four units.
    EXPECT_EQ(Cp932Length(c.text), c.bytes.size());
  }
}

// A byte that cannot be decoded becomes the unit 0xDC00 plus its value, so 0x81 gives DC81. After
// an unassigned pair only the lead is escaped and the trail is read again: 85 82 A0 gives DC85 and
// then U+3042. A duplicate form is escaped whole, even when its trail is an ASCII value: ED 40
// gives DCED DC40, not DCED and "@". That keeps the original bytes recoverable.
TEST(Cp932Decode, BytesAndEscapes) {
  struct Case {
    const char* name;
    std::string bytes;
    UString text;
  } cases[] = {
      {"bytes that never decode alone", "\x80\xA0\xFD\xFE\xFF", u"\xDC80\xDCA0\xDCFD\xDCFE\xDCFF"},
      {"lead byte at the end", "a\x81", u"a\xDC81"},
      {"lead byte before LF keeps the LF", "\x81\n", u"\xDC81\n"},
      {"lead byte before CR LF", "\x82\r\nx", u"\xDC82\r\nx"},
      {"unassigned pair: the trail starts afresh", "\x85\x40", u"\xDC85@"},
      {"bad trail that is a lead itself", "\x85\x82\xA0", u"\xDC85\u3042"},
      {"written form of a duplicate", "\x81\xE0", u"\u2252"},
      {"NEC row 13 form of it: kept as bytes", "\x87\x90", u"\xDC87\xDC90"},
      {"IBM extension", "\xFA\x5C", u"\u7E8A"},
      {"NEC-selected form of it: kept as bytes", "\xED\x40", u"\xDCED\xDC40"},
      {"IBM form of a NEC row 13 numeral: kept", "\xFA\x4A", u"\xDCFA\xDC4A"},
      {"NEC row 13 numeral", "\x87\x54", u"\u2160"},
      {"fullwidth tilde", "\x81\x60", u"\uFF5E"},
      {"backslash form", "\x81\x5F", u"\uFF3C"},
      {"control bytes unswapped", "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},
      {"zero byte is ordinary", std::string("a\0b", 3), UString(u"a\0b", 3)},
      {"katakana and kanji", "\xB1\x88\x9F", u"\uFF71\u4E9C"},
      {"user-defined area", "\xF9\xFC", u"\uE757"},
      {"unassigned pair at the end of the IBM rows", "\xFC\x4C", u"\xDCFCL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(DecodeCp932(c.bytes)), Units(c.text));
  }
}

// Every two-byte sequence: decoding then encoding gives the bytes back.
TEST(Cp932RoundTrip, EveryTwoByteSequence) {
  int pairs = 0;
  for (unsigned b1 = 0; b1 < 256; ++b1) {
    for (unsigned b2 = 0; b2 < 256; ++b2) {
      const std::string bytes{static_cast<char>(b1), static_cast<char>(b2)};
      const UString text = DecodeCp932(bytes);
      // One unit from two bytes means they were read as a pair; two single bytes give two units.
      if (text.size() == 1 && b1 >= 0x80) ++pairs;
      // Holds for unassigned and duplicate pairs too, because their escapes are written as the
      // same bytes.
      ASSERT_EQ(Hex(EncodeCp932(text)), Hex(bytes));
    }
  }
  // 7,724 characters and 1,880 user-defined, less the 398 forms cp932 does
  // not write (374 NEC-selected IBM, 10 NEC row 13, 14 IBM).
  EXPECT_EQ(pairs, 9604 - 398);
}

// Each form cp932 does not write names the character of its written form;
// every other pair names none.
TEST(Cp932OtherForm, NamesTheCharacterOfEachFormNotWritten) {
  // The two counters back the totals below: 374 NEC-selected, 10 from NEC row 13 and 14 IBM forms
  // make 398.
  int forms = 0, necSelected = 0;
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const char16_t character = Cp932OtherForm(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      const UString decoded = DecodeCp932(pair);
      // Zero means the pair is no unwritten duplicate. It is then either not a single character at
      // all or the very pair the encoder picks.
      if (character == 0) {
        // A pair that decodes to one character is that character's own form.
        ASSERT_TRUE(decoded.size() != 1 || EncodeCp932(decoded) == pair) << Hex(pair);
        continue;
      }
      SCOPED_TRACE(Hex(pair));
      ++forms;
      if (lead == 0xED || lead == 0xEE) ++necSelected;
      // Kept as its bytes, and its character written with another pair.
      ASSERT_EQ(decoded.size(), 2u);
      ASSERT_TRUE(IsByteEscape(decoded[0]));
      // Traced for ED 40: it decodes to DCED DC40, its character is U+7E8A, that is written FA 5C,
      // and FA 5C decodes to U+7E8A again.
      const std::string written = EncodeCp932(UString(1, character));
      ASSERT_NE(written, pair);
      ASSERT_EQ(Units(DecodeCp932(written)), Units(UString(1, character)));
    }
  }
  EXPECT_EQ(forms, 398);
  EXPECT_EQ(necSelected, 374);
  EXPECT_EQ(static_cast<unsigned>(Cp932OtherForm(0xED, 0x40)), 0x7E8Au);  // written FA 5C
  EXPECT_EQ(static_cast<unsigned>(Cp932OtherForm(0x87, 0x90)), 0x2252u);  // written 81 E0
  EXPECT_EQ(static_cast<unsigned>(Cp932OtherForm(0xFA, 0x5C)), 0u);       // the written form itself
}

// Covers the direction from character to bytes. The counter is wider than char16_t so that it can
// reach 0x10000 and end the loop.
TEST(Cp932RoundTrip, EncodedFormsDecodeBack) {
  for (char32_t u = 0x80; u < 0x10000; ++u) {
    // An escape stands for a byte, not a character, so it need not come back: the DC40 out of ED
    // 40 is written as byte 40, which alone reads as "@".
    if (IsByteEscape(static_cast<char16_t>(u))) continue;
    const UString text(1, static_cast<char16_t>(u));
    const std::string bytes = EncodeCp932(text);
    // The loop starts above ASCII, so "?" here can only be the replacement for a unit without a
    // form, never a real question mark.
    if (bytes == "?") continue;
    ASSERT_EQ(Units(DecodeCp932(bytes)), Units(text)) << Hex(bytes);
  }
}

// Runs of random bytes reach what single pairs cannot, such as a bad lead that shifts where the
// following pairs begin. Lengths go from 0 to 2093 in steps of 7, so the empty string is included.
TEST(Cp932RoundTrip, RandomBytesComeBack) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 rng(932);
  // Drawn as int because the standard does not allow char types for this distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(static_cast<std::size_t>(round * 7), '\0');
    for (auto& b : bytes) b = static_cast<char>(byte(rng));
    const UString text = DecodeCp932(bytes);
    ASSERT_EQ(Hex(EncodeCp932(text)), Hex(bytes));
    ASSERT_EQ(Cp932Length(text), bytes.size());
  }
}

}  // namespace
}  // namespace larkspire

namespace larkspire {
namespace {

// The tables compiled in are the ones ICU gives on this machine now: a
// build against another ICU, or a fault in writing them out, shows here.
TEST(CodePageTables, CompiledInTablesAreWhatIcuGives) {
  using namespace codepage_detail;
  // Compared with EXPECT_TRUE on ==, so a failure names the table that differs instead of printing
  // its contents.
  const auto cp932 = BuildCp932Tables();
  EXPECT_TRUE(cp932->single == kCp932Tables.single);
  EXPECT_TRUE(cp932->pair == kCp932Tables.pair);
  EXPECT_TRUE(cp932->anyPair == kCp932Tables.anyPair);
  EXPECT_TRUE(cp932->encode == kCp932Tables.encode);
  // The JIS tables are derived from the cp932 ones just built, so a difference in those can show
  // up here as well.
  const auto jis = BuildJisTables(*cp932);
  EXPECT_TRUE(jis->x0208 == kJisTables.x0208);
  EXPECT_TRUE(jis->x0212 == kJisTables.x0212);
  EXPECT_TRUE(jis->encode == kJisTables.encode);
  // Not empty by accident: a few known points.
  EXPECT_EQ(static_cast<unsigned>(kCp932Tables.pair[0x82A0]), 0x3042u);
  // `pair` is indexed by lead and trail joined into one number, and `encode` by the UTF-16 unit,
  // giving the bytes joined the same way: 0x81E0 is 81 E0.
  EXPECT_EQ(kCp932Tables.encode[0x2252], 0x81E0u);
  EXPECT_EQ(static_cast<unsigned>(kJisTables.x0212[static_cast<std::size_t>(JisIndex(0x29, 0x21))]), 0xC6u);
}

}  // namespace
}  // namespace larkspire
