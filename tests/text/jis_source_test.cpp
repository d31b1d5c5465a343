// ISO-2022-JP text traced back to its bytes, and the line writer that puts
// lines back in the set they were read in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/string_list.h"
#include "text/jis_source.h"
#include "text/text_load.h"
#include "text_test_support.h"

namespace larkspire {
namespace {

using test::Hex;

#define ESC "\x1B"

// Line 0 reads こ れ " x;" and leaves JIS X 0208 open; line 1 reads れ " ab".
const std::string kSource = ESC "$B$3$l" ESC "(B x;" ESC "$B\r\n$l" ESC "(J ab";

// A piece of a decoded line: units [from, to) of line `line`.
struct Piece {
  std::size_t line, from, to;
};

TEST(JisSource, PiecesOfLinesTraceBackToTheirBytes) {
  const UString text = DecodeJis(kSource);
  const std::vector<UStringView> lines = SplitLineViews(text);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0], u"これ x;");
  const TJisSource source(kSource, text);
  struct Case {
    const char* name;
    Piece piece;
    std::string bytes;
    std::string_view designation;
  } cases[] = {
      {"a whole line: its escapes included", {0, 0, 5}, ESC "$B$3$l" ESC "(B x;" ESC "$B", ""},
      {"a whole line read in the set left open before it", {1, 0, 4}, "$l" ESC "(J ab", ESC "$B"},
      {"the code in front of a cut: escapes before the cut go with it", {0, 0, 2}, ESC "$B$3$l" ESC "(B", ""},
      {"a piece after escapes starts after them, in what they designate", {0, 2, 5}, " x;" ESC "$B", ESC "(B"},
      {"one kanji in the middle of a line", {0, 1, 2}, "$l" ESC "(B", ESC "$B"},
      {"the end of the last line, which has no break", {1, 2, 4}, "ab", ESC "(J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto span = source.Find(lines[c.piece.line].substr(c.piece.from, c.piece.to - c.piece.from));
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(Hex(span->bytes), Hex(c.bytes));
    EXPECT_EQ(Hex(span->designation), Hex(c.designation));
  }
}

TEST(JisSource, FindsNothingThatIsNotAPieceOfOneLine) {
  const UString text = DecodeJis(kSource);
  const std::vector<UStringView> lines = SplitLineViews(text);
  const TJisSource source(kSource, text);
  const UString copy(lines[0]);
  UString other = text;
  other[1] = u'x';  // as long as the decoded text, one unit different
  const TJisSource mismatched(kSource, other);
  struct Case {
    const char* name;
    const TJisSource& source;
    UStringView piece;
  } cases[] = {
      {"a piece across a line break", source, UStringView(text).substr(3, 4)},
      {"a copy of a line (not a view into the text)", source, copy},
      {"an empty piece of a line that has text", source, lines[0].substr(0, 0)},
      {"a text that is not what the bytes decode to", mismatched, UStringView(other).substr(0, 2)},
      {"the same, a piece away from the difference", mismatched, UStringView(other).substr(3, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.source.Find(c.piece).has_value());
  }
}

// The lines to write: pieces of the decoded source, or texts of their own.
struct Line {
  std::optional<Piece> piece;
  UString own;
};

TEST(JisLineWriter, LinesReadBackAsTheyWereRead) {
  // Line 0 leaves JIS X 0208 open; line 1 reads "x" in it (no pair).
  const std::string openEnd = "a" ESC "$B$3\r\nx";
  struct Case {
    const char* name;
    std::string source;
    std::vector<Line> lines;
    std::string expected;
  } cases[] = {
      // Every line written ends in one-byte Roman: a line of the source
      // that left JIS X 0208 open gets its ESC ( B, and the next line then
      // designates again what its bytes were read in.
      {"every line whole: the file as it was, each line closed", kSource, {{Piece{0, 0, 5}, {}}, {Piece{1, 0, 4}, {}}},
       ESC "$B$3$l" ESC "(B x;" ESC "$B" ESC "(B\r\n" ESC "$B$l" ESC "(J ab"},
      {"the first line left out: the second gets the source's ESC $ B first",
       kSource, {{Piece{1, 0, 4}, {}}}, ESC "$B$l" ESC "(J ab"},
      {"a line after the line that left its set open reads as it did",
       openEnd, {{Piece{0, 0, 2}, {}}, {Piece{1, 0, 1}, {}}}, "a" ESC "$B$3" ESC "(B\r\n" ESC "$Bx" ESC "(B"},
      {"an empty line that holds an escape sequence: the next line designates again",
       "a\r\n" ESC "$B\r\n$3", {{Piece{0, 0, 1}, {}}, {Piece{1, 0, 0}, {}}, {Piece{2, 0, 1}, {}}},
       "a\r\n" ESC "$B" ESC "(B\r\n" ESC "$B$3" ESC "(B"},
      {"an escape sequence between the CR and LF of a break moves to the start of the next line",
       "a\r" ESC "$B\n$3", {{Piece{0, 0, 1}, {}}, {Piece{1, 0, 1}, {}}}, "a\r\n" ESC "$B$3" ESC "(B"},
      {"a line that starts with an escape sequence of its own needs no other",
       "a" ESC "$B$3\r\n" ESC "(Bx", {{Piece{1, 0, 1}, {}}}, ESC "(Bx"},
      {"text built anew after a line ending in JIS X 0208 needs no return to ASCII of its own",
       openEnd, {{Piece{0, 0, 2}, {}}, {std::nullopt, u"yz"}}, "a" ESC "$B$3" ESC "(B\r\nyz"},
      {"text built anew that holds an escape sequence: the next line is still read in ASCII",
       "", {{std::nullopt, u"a\x1B$B"}, {std::nullopt, u"bc"}}, "a" ESC "$B" ESC "(B\r\nbc"},
      {"text built anew: kanji between ASCII, as EncodeIso2022Jp writes it",
       "", {{std::nullopt, u"日本"}, {std::nullopt, u"abc"}}, ESC "$BF|K\\" ESC "(B\r\nabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UString text = DecodeJis(c.source);
    const std::vector<UStringView> sourceLines = SplitLineViews(text);
    const TJisSource source(c.source, text);
    TJisLineWriter writer(&source);
    std::string out;
    std::vector<UString> written;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const Line& line = c.lines[i];
      const UStringView view = line.piece ? sourceLines[line.piece->line].substr(line.piece->from, line.piece->to - line.piece->from)
                                          : UStringView(line.own);
      if (i > 0) out += "\r\n";
      writer.Append(out, view);
      written.emplace_back(view);
    }
    EXPECT_EQ(Hex(out), Hex(c.expected));
    // Every line reads back as written, but for text built anew that holds
    // an escape sequence (which no ISO-2022-JP bytes read as).
    const std::vector<UString> readBack = SplitLines(DecodeJis(out));
    ASSERT_EQ(readBack.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (c.lines[i].piece || written[i].find(u'\x1B') == UString::npos) {
        EXPECT_EQ(readBack[i], written[i]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace larkspire
