// One Japanese text written in every encoding the writer produces, with
// every line-break style, with and without a final break: the load names it
// right, decodes the right lines, and encoding the lines back by the names
// gives the file byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/string_list.h"
#include "text/encodings.h"
#include "text/text_load.h"
#include "text_test_support.h"

namespace larkspire {
namespace {

using test::Hex;
using test::TempDir;
using test::Units;

// Lines every encoding holds: kanji, kana, half-width katakana, NEC row 13
// and IBM extension characters, full-width tilde, ASCII, an empty line.
const std::vector<UString> kCommonLines = {
    u"/* 日本語のコメント：ｱｲｳｴｵ ﾊﾝｶｸ */",
    u"int x = 1; // 漢字テスト①Ⅰ≒～",
    u"",
    u"\tprintf(\"こんにちは、世界\\n\");",
    u"// 纊髙 end",
};
// A JIS X 0212 character (丂) and a Latin letter only EUC-JP and ISO-2022-JP
// (of the Japanese encodings) can write.
const UString kJisX0212Line = u"// 丂 and é";
const UString kUtf8Line = u"// © é – 😀 〜";

struct Encoding {
  UString name;
  std::vector<UString> lines;
};

std::vector<Encoding> Encodings() {
  auto with = [](UString extra) {
    std::vector<UString> lines = kCommonLines;
    lines.insert(lines.begin() + 2, std::move(extra));
    return lines;
  };
  return {
      {u"SJIS", kCommonLines},
      {u"EUC", with(kJisX0212Line)},
      {u"JIS", with(kJisX0212Line)},
      {u"UTF8N", with(kUtf8Line)},
      {u"UTF8", with(kUtf8Line)},
  };
}

struct Break {
  UString name;
  std::string bytes;
};
const Break kBreaks[] = {{u"CRLF", "\r\n"}, {u"LF", "\n"}, {u"CR", "\r"}};

// The file as the writer makes it: preamble, lines encoded one by one,
// separated by the line break, the final break when `eofName` names one.
std::string WriteFile(const std::vector<UString>& lines, UStringView encoding, const std::string& separator,
                      const std::string& final) {
  std::string bytes(FindEncoding(encoding).preamble);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes += EncodeLineByEncodingName(lines[i], encoding);
    bytes += i + 1 < lines.size() ? separator : final;
  }
  return bytes;
}

TEST(RoundTrip, JapaneseTextInEveryEncodingAndBreak) {
  TempDir folder;
  for (const Encoding& encoding : Encodings()) {
    for (const Break& lineBreak : kBreaks) {
      for (const bool finalBreak : {true, false}) {
        SCOPED_TRACE(ToUtf8(encoding.name) + " " + ToUtf8(lineBreak.name) + (finalBreak ? " final" : " no-final"));
        const std::string file =
            WriteFile(encoding.lines, encoding.name, lineBreak.bytes, finalBreak ? lineBreak.bytes : "");
        const auto result = LoadTextFile(folder.Write("round.txt", file));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->encodingName, encoding.name);
        EXPECT_EQ(result->lineBreakName, lineBreak.name);
        EXPECT_EQ(result->eofName, finalBreak ? lineBreak.name : u"NONE");

        const std::vector<UString> lines = SplitLines(result->text);
        ASSERT_EQ(lines.size(), encoding.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Units(lines[i]), Units(encoding.lines[i])) << i;

        const std::string eof = result->eofName == u"NONE" ? "" : lineBreak.bytes;
        EXPECT_EQ(Hex(WriteFile(lines, result->encodingName, lineBreak.bytes, eof)), Hex(file));
      }
    }
  }
}

// Files the encoders did not make: each is read and written back as it was.
TEST(RoundTrip, FilesKeepTheirBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    UString encoding;
    UString lineBreak;
  } cases[] = {
      {"malformed UTF-8 with a mark", "\xEF\xBB\xBF" "caf\xC3\xA9 \xFF\xC3 \xE3\x81\r\n\xED\xA0\x80 ok\r\n", u"UTF8", u"CRLF"},
      {"Latin-1, undetermined", "caf\xE9 na\xEFve fr\xEDo \xFAltimo \xE7\xE3o\n", u"", u"LF"},
      {"Shift_JIS with NEC and IBM forms cp932 does not write",
       "\x87\x90\xED\x40\xEE\xE0\xFA\x4A\x82\xA0\x87\x54\xFB\xFC\r\n", u"SJIS", u"CRLF"},
      {"Shift_JIS with user-defined characters", "\xF0\x40\xF9\xFC\x82\xA0\n", u"SJIS", u"LF"},
      {"bytes that decode to nothing (no validator accepts them)", "\x82\xA0\x80\xA0\xFD\x85\x40\x82\r", u"", u"CR"},
      {"EUC-JP with NEC row 13 forms and IBM rows", "\xAD\xF0\xAD\xB5\xF9\xA1\xA4\xA2\x8F\xB0\xA9\x8E\xB1\n", u"EUC",
       u"LF"},
      {"JIS with a high byte inside a kanji run", "\x1B$B$\"\xA4$$\x1B(B\r\n", u"JIS", u"CRLF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = LoadTextBytes(c.bytes);
    EXPECT_EQ(result.encodingName, c.encoding);
    EXPECT_EQ(result.lineBreakName, c.lineBreak);
    const Break* lineBreak = nullptr;
    for (const Break& b : kBreaks)
      if (b.name == c.lineBreak) lineBreak = &b;
    ASSERT_NE(lineBreak, nullptr);
    const std::string eof = result.eofName == u"NONE" ? "" : lineBreak->bytes;
    EXPECT_EQ(Hex(WriteFile(SplitLines(result.text), result.encodingName, lineBreak->bytes, eof)), Hex(c.bytes));
  }
}

TEST(RoundTrip, Utf8KeepsCharactersCp932Lacks) {
  const auto result = LoadTextBytes("\xC2\xA9 \xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80\n");
  EXPECT_EQ(result.encodingName, u"UTF8N");
  EXPECT_EQ(result.text, u"© é – 😀\r\n");
}

TEST(RoundTrip, Utf8AsciiRunsOfEveryLengthAroundOtherBytes) {
  // ASCII runs are widened sixteen bytes at a time: runs of every length up
  // to and past that, next to characters, a broken sequence and a zero.
  const std::pair<std::string, UString> others[] = {
      {"\xC3\xA9", u"é"}, {"\xE6\x97\xA5", u"日"}, {"\xF0\x9F\x98\x80", u"😀"},
      {"\xE6\x97", u"\xDCE6\xDC97"}, {std::string(1, '\0'), UString(1, u'\0')}};
  for (std::size_t run = 0; run <= 40; ++run) {
    std::string ascii;
    UString wide;
    for (std::size_t i = 0; i < run; ++i) {
      ascii += static_cast<char>('!' + i % 90);
      wide += static_cast<char16_t>(u'!' + i % 90);
    }
    for (const auto& [bytes, text] : others) {
      SCOPED_TRACE(std::to_string(run) + " " + Hex(bytes));
      EXPECT_EQ(DecodeUtf8(ascii + bytes + ascii), wide + text + wide);
      EXPECT_EQ(EncodeUtf8(DecodeUtf8(bytes + ascii + bytes)), bytes + ascii + bytes);
    }
  }
}

}  // namespace
}  // namespace larkspire
