// File text loading: the three names, normalisation, the JIS and EUC
// decoders, the encodings table and LoadTextFile on real files.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "support/iconv_bytes.h"
#include "text/encodings.h"
#include "text/text_load.h"
#include "text_test_support.h"

namespace larkspire {
namespace {

using test::Hex;
using test::TempDir;
using test::Units;

// GetLineBreakName compares just the first CR and the first LF. If the LF comes right after the
// CR, the name is CRLF; if one of the two is absent, the other names the file; otherwise the name
// is empty. "a\nb\r\n" has its first LF at index 1 and its first CR at 3, so it stays unnamed
// although it holds a CR LF. The search works on single bytes: 0x82 before a CR is a lead byte in
// Shift_JIS but ends a kana in UTF-8, and the CR must count in both.
TEST(LineBreakName, FirstCrAndFirstLf) {
  struct Case {
    const char* name;
    std::string bytes;
    UString lineBreak;
  } cases[] = {
      {"CR LF", "a\r\nb", u"CRLF"},
      {"first LF before the first CR", "a\nb\r\n", u""},
      {"CR only", "a\rb", u"CR"},
      {"LF only", "a\n", u"LF"},
      {"none", "abc", u""},
      {"empty", "", u""},
      {"CR not followed by the first LF", "a\rb\n", u""},
      {"UTF-8 line ending in a kana: the CR counts", "a\xE3\x81\x82\r\nb\r\n", u"CRLF"},
      {"after a Shift_JIS lead byte", "\x82\r\n", u"CRLF"},
      {"LF after a lead byte", "\x93\n", u"LF"},
  };
  // EXPECT, not ASSERT, lets the remaining rows run after a failure, and the trace puts the row's
  // name in the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetLineBreakName(c.bytes), c.lineBreak);
  }
}

// The name comes from the last two bytes alone. A CR in the last but one place gives CR unless LF
// follows, so "a\r\x1A" still ends in CR. A final CR gives CR too, but not after LF: "a\n\r" is
// NONE. A file of one byte must work without a byte before it.
TEST(EofName, LastTwoBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    UString eof;
  } cases[] = {
      {"CR LF", "abc\r\n", u"CRLF"},
      {"x CR", "ab\r", u"CR"},
      {"CR then EOF mark", "a\r\x1A", u"CR"},
      {"CR CR", "a\r\r", u"CR"},
      {"LF CR", "a\n\r", u"NONE"},
      {"one LF", "\n", u"LF"},
      {"LF LF", "a\n\n", u"LF"},
      {"no break", "ab", u"NONE"},
      {"empty", "", u"NONE"},
      {"UTF-8 kana then CR LF", "\xE3\x81\x82\r\n", u"CRLF"},
      {"Shift_JIS lead byte then LF", "\x82\n", u"LF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetEofName(c.bytes), c.eof);
  }
}

// The name passed in decides what is replaced; the bytes are not examined again. Under LF every LF
// gains a CR, even one that already has it, so "a\r\nb\n" becomes "a\r\r\nb\r\n". CRLF and the
// empty name leave the bytes as they are, which is why a file with mixed breaks passes through
// unchanged.
TEST(NormaliseLineBreaks, ByName) {
  struct Case {
    const char* name;
    std::string bytes;
    UString lineBreak;
    std::string result;
  } cases[] = {
      {"LF file", "a\nb\n", u"LF", "a\r\nb\r\n"},
      {"CR file", "a\rb\r", u"CR", "a\r\nb\r\n"},
      {"CRLF file left alone", "a\r\nb", u"CRLF", "a\r\nb"},
      {"unnamed file keeps stray breaks", "a\nb\r", u"", "a\nb\r"},
      {"LF name: every LF gets a CR", "a\r\nb\n", u"LF", "a\r\r\nb\r\n"},
      {"empty", "", u"LF", ""},
      {"only breaks", "\n\n\n", u"LF", "\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as hex so that a failure shows CR and LF as digits instead of breaking the message.
    EXPECT_EQ(Hex(NormaliseLineBreaks(c.bytes, c.lineBreak)), Hex(c.result));
  }
}

TEST(NormaliseLineBreaks, PumpsOnTheWay) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "line\n";
  int calls = 0;
  // The input is 20000 lines of 5 bytes, 100000 in all, and each line gains one CR. The callback
  // must run at least 5 times along the way; the exact interval is left open.
  const std::string result = NormaliseLineBreaks(bytes, u"LF", [&calls] { ++calls; });
  EXPECT_EQ(result.size(), bytes.size() + 20000);
  EXPECT_GE(calls, 5);
}

// An escape sets the character set, and that set holds until the next escape, across line breaks
// too. Two rows sit on the edges of Shift_JIS arithmetic: cell 0x60 in an odd row, where the trail
// byte has to skip 0x7F, and row 63, where the lead byte jumps from 0x9F to 0xE0. Half-width
// katakana are the code plus 0xFF40, so 0x31 gives U+FF71, and 0x5F is the last valid code. What
// can't be read is kept: bytes below 0x80 as themselves, a high byte such as 0x85 as U+DC85.
TEST(DecodeJis, EachEscapeSetsWhatItDesignates) {
  struct Case {
    const char* name;
    std::string bytes;
    UString text;
  } cases[] = {
      {"hiragana", "\x1B$B$\"\x1B(B", u"\u3042"},
      {"odd row, cell at or above 0x60", "\x1B$B%`\x1B(B", u"\u30E0"},
      {"row 63", "\x1B$B_!\x1B(B", u"\u6F3E"},
      {"two escapes in a row do not toggle back", "\x1B$B\x1B$B$\"", u"\u3042"},
      {"ESC ( J is one-byte Roman", "\x1B(Jab\x1B(B", u"ab"},
      {"ESC $ @", "\x1B$@$\"\x1B(B", u"\u3042"},
      {"ESC ( I half-width katakana", "\x1B(I12_\x1B(B", u"\uFF71\uFF72\uFF9F"},
      {"ESC $ ( D JIS X 0212", "\x1B$(D0!\x1B(B", u"\u4E02"},
      {"designation holds across line breaks", "\x1B$B$\"\r\n$$\x1B(B", u"\u3042\r\n\u3044"},
      {"space inside a kanji run", "\x1B$B$\" $$\x1B(B", u"\u3042 \u3044"},
      {"NEC row 13", "\x1B$B-p\x1B(B", u"\u2252"},
      {"high byte inside a kanji run", "\x1B$B$\"\x85$$\x1B(B", u"\u3042\xDC85\u3044"},
      {"unknown escape: its bytes kept", "\x1B(Za", u"\x1B(Za"},
      {"announcer kept as bytes", "\x1B&@\x1B$B$\"", u"\x1B&@\u3042"},
      {"lone ESC at the end", "a\x1B", u"a\x1B"},
      {"cut-off escape", "a\x1B$", u"a\x1B$"},
      {"unassigned pair: bytes kept", "\x1B$B)!\x1B(B", u")!"},
      {"odd byte at the end of a kanji run", "\x1B$B$\"$", u"\u3042$"},
      {"zero byte is ordinary", std::string("a\0b", 3), UString(u"a\0b", 3)},
      {"katakana mode beyond 5F", "\x1B(I`\x1B(B", u"`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Units makes the lone surrogates that stand for kept bytes visible; they have no valid UTF-8
    // form to print.
    EXPECT_EQ(Units(DecodeJis(c.bytes)), Units(c.text));
  }
}

// A code is read as a character only if the encoder would write the same bytes for it. U+2252 is
// written as A2 E2, so its duplicate AD F0 is kept as U+DCAD U+DCF0. A complete SS3 code is kept
// as three bytes together, so the kana after it stay aligned; otherwise B7 A4 could be taken as a
// pair. A lead that starts nothing uses up one byte, and reading resumes at the next.
TEST(DecodeEucJp, PairsAndSingleShifts) {
  struct Case {
    const char* name;
    std::string bytes;
    UString text;
  } cases[] = {
      {"hiragana", "\xA4\xA2", u"\u3042"},
      {"SS2 half-width katakana", "\x8E\xB1\xA4\xA2", u"\uFF71\u3042"},
      {"SS3 JIS X 0212", "\x8F\xB0\xA1", u"\u4E02"},
      {"SS3 tilde code kept as bytes", "\x8F\xA2\xB7", u"\xDC8F\xDCA2\xDCB7"},
      {"SS3 tilde code, then kana that read as kana", "\x8F\xA2\xB7\xA4\xAD", u"\xDC8F\xDCA2\xDCB7\u304D"},
      {"SS3 code of a JIS X 0208 kanji kept as bytes", "\x8F\xB0\xA9", u"\xDC8F\xDCB0\xDCA9"},
      {"SS3 cut short", "\x8F\xB0", u"\xDC8F\xDCB0"},
      {"SS2 with a byte beyond DF: that byte starts afresh", "\x8E\xE0\xA1", UString{u'\xDC8E', DecodeJis0208(0x60, 0x21)}},
      {"NEC row 13 duplicate kept as bytes", "\xAD\xF0", u"\xDCAD\xDCF0"},
      {"NEC row 13 numeral", "\xAD\xB5", u"\u2160"},
      {"its JIS row form", "\xA2\xE2", u"\u2252"},
      {"NEC-selected IBM row", "\xF9\xA1", u"\u7E8A"},
      {"lead before LF", "\xA4\n", u"\xDCA4\n"},
      {"bytes that start nothing", "\xA0\xFF\x80", u"\xDCA0\xDCFF\xDC80"},
      {"unassigned row: the next byte starts afresh", "\xFD\xA4\xA2", u"\xDCFD\u3042"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(DecodeEucJp(c.bytes)), Units(c.text));
    // The round trip is the reason for the kept bytes: saving a file must not change codes that
    // nobody edited.
    EXPECT_EQ(Hex(EncodeEucJp(DecodeEucJp(c.bytes))), Hex(c.bytes));
  }
}

// Works on text already decoded, looking for codes inside runs of kept bytes. In A0 8F A2 B7 FF
// the middle three become U+FF5E while A0 and FF stay escapes. The result is for display: encoding
// it would lose the original form of the code.
TEST(ShowEucOtherForms, CodesKeptAsBytesReadAsTheirCharacters) {
  struct Case {
    const char* name;
    // A literal is split where a letter that is also a hex digit follows a hex escape: "\xA9b"
    // would be one escape, not two characters.
    std::string bytes;
    UString shown;
  } cases[] = {
      {"SS3 tilde between kana", "\xA4\xDE\x8F\xA2\xB7\xA4\xAD\xA4\xE5", u"ま\uFF5Eきゅ"},
      {"SS3 code of a JIS X 0208 kanji", "a\x8F\xB0\xA9" "b", UString{u'a', DecodeJis0212(0x30, 0x29), u'b'}},
      {"NEC row 13 duplicate", "\xAD\xF0", UString{DecodeJis0208(0x2D, 0x70)}},
      {"two codes in one run", "\x8F\xA2\xB7\xAD\xF0", UString{u'\uFF5E', DecodeJis0208(0x2D, 0x70)}},
      {"bytes that start nothing stay escapes", "\xA0\x8F\xA2\xB7\xFF", u"\xDCA0\uFF5E\xDCFF"},
      {"SS3 cut short stays escapes", "\x8F\xA2", u"\xDC8F\xDCA2"},
      {"plain text unchanged", "\xA4\xA2 x", u"\u3042 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(ShowEucOtherForms(DecodeEucJp(c.bytes))), Units(c.shown));
  }
}

// Just the codes with lead ED or EE are turned into characters; the 87 and FA forms stay bytes.
// Pairs are matched from the left, so in ED ED 40 the first two bytes form the character and 40
// remains a plain @. A trail byte in the ASCII range is kept as an escape with its lead, as U+DC4A
// is after U+DCFA, which lets the pair be found again.
TEST(ShowSjisOtherForms, NecSelectedIbmCodesReadAsTheirCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    UString shown;
  } cases[] = {
      {"two kanji in a comment", "x; // \xEE\xE0\xED\x95 san", u"x; // 髙﨑 san"},
      {"ASCII trail byte", "\xED\x40", u"\u7E8A"},
      {"pairs read from the left", "\xED\xED\xED\x40", u"\u6FB5\u7E8A"},
      {"a lone lead before it starts nothing", "\x81\xED\x40", u"\xDC81\u7E8A"},
      {"the second byte of a pair is no lead", "\xED\xED\x40", u"\u6FB5@"},
      {"NEC row 13 form stays bytes", "\x87\x90", u"\xDC87\xDC90"},
      {"IBM form of a numeral stays bytes", "\xFA\x4A", u"\xDCFA\xDC4A"},
      {"lead at the end stays a byte", "a\xED", u"a\xDCED"},
      {"written IBM form unchanged", "\xFB\xFC", u"髙"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(ShowSjisOtherForms(DecodeCp932(c.bytes))), Units(c.shown));
    // Showing never touches what is written.
    EXPECT_EQ(Hex(EncodeCp932(DecodeCp932(c.bytes))), Hex(c.bytes));
  }
}

// Every NEC-selected IBM code shows as the character iconv reads in it.
TEST(ShowSjisOtherForms, AgreesWithIconvOnEveryNecSelectedCode) {
  // Counts the compared pairs, because both skips below are silent and the test could otherwise
  // pass without comparing anything.
  int shown = 0;
  for (unsigned lead : {0xEDu, 0xEEu}) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const UString decoded = DecodeCp932(pair);
      // The decoder already read this pair as a character, so no kept bytes are left to show.
      if (!IsByteEscape(decoded[0])) continue;
      std::string utf8;
      try {
        utf8 = testsupport::IconvBytes("UTF-8", "CP932", pair);
      } catch (const std::runtime_error&) {
        continue;  // unassigned
      }
      SCOPED_TRACE(Hex(pair));
      EXPECT_EQ(Units(ShowSjisOtherForms(decoded)), Units(DecodeUtf8(utf8)));
      ++shown;
    }
  }
  // 189 trail values for each of two leads make 378 pairs tried, so exactly 4 may be skipped.
  EXPECT_EQ(shown, 374);
}

// The display form by encoding name: the row's show function, or the text.
TEST(EncodingsTable, ShowByEncodingName) {
  const std::string sjis = "\xEE\xE0";
  const std::string euc = "\x8F\xA2\xB7";
  struct Case {
    UString name;
    std::string bytes;
    UString shown;
  } cases[] = {
      {u"SJIS", sjis, u"髙"},
      {u"EUC", euc, u"\uFF5E"},
      {u"", sjis, u"\xDCEE\xDCE0"},  // undetermined: as decoded
      {u"UTF8N", "\xEE\xE0", u"\xDCEE\xDCE0"},
      {u"UTF16", sjis, u"\xDCEE\xDCE0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    // The same name must go to both steps. The empty name decodes as Shift_JIS, like SJIS, but has
    // no show function, so EE E0 stays two escapes there.
    EXPECT_EQ(Units(ShowByEncodingName(DecodeByEncodingName(c.bytes, c.name), c.name)), Units(c.shown));
  }
}

// Names without a codec of their own, unknown ones included, fall back to Shift_JIS for both
// directions. WriterProducesEncoding is what tells that fallback from real support: UTF16 encodes
// to 82 A0 but reports false, while the empty name reports true.
TEST(EncodingsTable, DecodersEncodersAndWriter) {
  struct Case {
    UString name;
    std::string hiragana;  // "あ" as a line
    // Kept apart from the line bytes, since it belongs once at the start of a file. UTF8 and UTF8N
    // differ in nothing else here.
    std::string preamble;
    bool written;
  } cases[] = {
      {u"SJIS", "\x82\xA0", "", true},
      {u"", "\x82\xA0", "", true},
      {u"EUC", "\xA4\xA2", "", true},
      {u"JIS", "\x1B$B$\"\x1B(B", "", true},
      {u"UTF8", "\xE3\x81\x82", "\xEF\xBB\xBF", true},
      {u"UTF8N", "\xE3\x81\x82", "", true},
      {u"UTF16", "\x82\xA0", "", false},
      {u"UTF32", "\x82\xA0", "", false},
      {u"UTF7", "\x82\xA0", "", false},
      {u"sjis", "\x82\xA0", "", false},  // names are exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    EXPECT_EQ(Hex(EncodeLineByEncodingName(u"\u3042", c.name)), Hex(c.hiragana));
    EXPECT_EQ(Units(DecodeByEncodingName(c.hiragana, c.name)), Units(u"\u3042"));
    EXPECT_EQ(FindEncoding(c.name).preamble, c.preamble);
    EXPECT_EQ(WriterProducesEncoding(c.name), c.written);
  }
}

// Pure ASCII gets the empty name, but a plus sign can make it UTF7, as in "i++". Such source still
// loads, because UTF7 decodes through the Shift_JIS fallback. The UTF-32 LE mark begins with the
// UTF-16 LE mark FF FE, so the longer one has to win.
TEST(GetEncodingName, NamesByDetectionCode) {
  struct Case {
    const char* name;
    // Rows with zero bytes pass a length, as a plain literal would be cut at the first zero.
    std::string bytes;
    UString encoding;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "abc\r\n", u""},
      {"Shift_JIS", "\x93\xFA\x96\x7B", u"SJIS"},
      {"EUC-JP", "\xC6\xFC\xCB\xDC", u"EUC"},
      {"JIS", "\x1B$B$\"\x1B(B", u"JIS"},
      {"UTF-16 LE", std::string("\xFF\xFE\x41\0", 4), u"UTF16"},
      {"UTF-16 BE", std::string("\xFE\xFF\0\x41", 4), u"UTF16"},
      {"UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"UTF8N"},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "a", u"UTF8"},
      {"UTF-32 LE", std::string("\xFF\xFE\0\0\x41\0\0\0", 8), u"UTF32"},
      {"UTF-32 BE: zero bytes are seen", std::string("\0\0\xFE\xFF\0\0\0\x41", 8), u"UTF32"},
      {"UTF-7", "i++", u"UTF7"},
      {"ASCII that reads as UTF-7", "x+y", u"UTF7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetEncodingName(c.bytes), c.encoding);
  }
}

class LoadTextFileTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture object for each test, so files from one test are not seen
  // by another.
  TempDir m_folder;
};

// A folder path is treated like a missing file: the optional is empty, not a result with no bytes.
TEST_F(LoadTextFileTest, MissingFileGivesNothing) {
  EXPECT_FALSE(LoadTextFile(m_folder.Path() + "/none.txt").has_value());
  EXPECT_FALSE(LoadTextFile(m_folder.Path()).has_value());
}

// The three names describe the file as it was on disk, while rawBytes holds it after the mark is
// removed and the breaks are normalised. Hence the name is LF although the bytes contain CR LF.
TEST_F(LoadTextFileTest, Utf8WithMark) {
  const auto result = LoadTextFile(m_folder.Write("bom.c", "\xEF\xBB\xBF" "a\n\xE3\x81\x82"));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->encodingName, u"UTF8");
  EXPECT_EQ(result->lineBreakName, u"LF");
  EXPECT_EQ(result->eofName, u"NONE");
  EXPECT_EQ(Hex(result->rawBytes), Hex("a\r\n\xE3\x81\x82"));
  EXPECT_EQ(result->text, u"a\r\n\u3042");
  EXPECT_EQ(result->ShownText(), u"a\r\n\u3042");
}

TEST_F(LoadTextFileTest, AsciiTakenUnchanged) {
  const auto result = LoadTextFile(m_folder.Write("a.c", "int a;\r\n"));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->encodingName, u"");
  EXPECT_EQ(result->eofName, u"CRLF");
  EXPECT_EQ(result->text, u"int a;\r\n");
}

// The zero must neither end the text nor disturb detection. Six bytes become five units: two kana,
// the zero between them, and the LF grown to CR LF.
TEST_F(LoadTextFileTest, ZeroByteIsOrdinary) {
  const std::string bytes("\x82\xA0\0\x82\xA2\n", 6);
  const auto result = LoadTextFile(m_folder.Write("z.c", bytes));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->encodingName, u"SJIS");
  EXPECT_EQ(result->eofName, u"LF");
  EXPECT_EQ(Units(result->text), Units(UString(u"\u3042\0\u3044\r\n", 5)));
}

// The file is 100 bytes over the limit and made of LF alone, so each byte read becomes two.
// Reading past the limit would make the result larger than twice kMaxFileBytes; a fixed buffer
// after it would make it smaller.
TEST_F(LoadTextFileTest, ReadsAtMostTheLimitAndGrowsInFull) {
  const std::string big(kMaxFileBytes + 100, '\n');
  const auto result = LoadTextFile(m_folder.Write("big.c", big));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->lineBreakName, u"LF");
  // Normalisation doubles it beyond the size of the file limit; nothing is cut.
  EXPECT_EQ(result->rawBytes.size(), 2 * kMaxFileBytes);
  EXPECT_EQ(result->text.size(), 2 * kMaxFileBytes);
}

TEST_F(LoadTextFileTest, Options) {
  const std::string path = m_folder.Write("lf.c", "a\nb\n");
  TLoadOptions convertRun;
  convertRun.lineBreakName = u"CRLF";  // the row's name rules the normalisation
  // Skipping the computation leaves eofName empty, which differs from NONE, the answer for a file
  // without a final break.
  convertRun.computeEofName = false;
  int pumps = 0;
  convertRun.pump = [&pumps] { ++pumps; };
  auto result = LoadTextFile(path, convertRun);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->lineBreakName, u"LF");
  EXPECT_EQ(result->eofName, u"");
  EXPECT_EQ(result->rawBytes, "a\nb\n");
  // The CRLF name replaces nothing, so the pump is not called during this load.
  EXPECT_EQ(pumps, 0);

  // The counter is still zero here, so the calls checked below come from this second load. Even a
  // file of four bytes must pump once.
  convertRun.lineBreakName = u"LF";
  result = LoadTextFile(path, convertRun);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rawBytes, "a\r\nb\r\n");
  EXPECT_GE(pumps, 1);
}

TEST_F(LoadTextFileTest, Utf16FileIsNamedAndKeptAsBytes) {
  const std::string bytes("\xFF\xFE\x41\0\x42\0", 6);
  const auto result = LoadTextFile(m_folder.Write("u16.txt", bytes));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->encodingName, u"UTF16");
  // The text is not readable UTF-16, but it still carries the file's bytes. They contain no CR or
  // LF value, so normalisation adds nothing and the round trip is exact.
  EXPECT_EQ(Hex(EncodeCp932(result->text)), Hex(bytes));
}

}  // namespace
}  // namespace larkspire
