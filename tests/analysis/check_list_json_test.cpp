// The JSON lines writer against a JSON library: for cells with every kind
// of awkward text, each line is the library's own compact form of the same
// object, byte for byte.
#include "analysis/check_list_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/check_list.h"
#include "platform/codepage.h"

namespace larkspire {
namespace {

using json = nlohmann::ordered_json;

// What the library makes of a cell: a lone surrogate (an undecodable byte)
// as U+FFFD.
std::string Utf8(UStringView text) {
  // The loop swaps one unit for another, so the copy keeps its length and the index stays good.
  UString clean(text);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char16_t unit = clean[i];
    // A high half followed by a low one is a whole character. Both units are skipped, or the low
    // half would be taken for a lone one on the next step.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) clean[i] = u'\uFFFD';
  }
  return EncodeUtf8(clean);
}

// An empty cell becomes null, plain digits a JSON number, anything else a string. "abc" falls back
// to -1 and stays text, as do "-1" and "+3"; "12" gives 12.
json Number(UStringView cell) {
  if (cell.empty()) return nullptr;
  const std::int64_t value = StrToIntDef(cell, -1);
  if (value < 0 || cell.front() == u'+' || cell.front() == u'-') return Utf8(cell);
  return value;
}

TEST(CheckListJson, LinesAreWhatAJsonLibraryWrites) {
  const UString texts[] = {
      u"int x; // 日本語のコメント",
      u"quote \" backslash \\ slash /",
      u"\t tab \r cr \n lf \b bs \f ff",
      UString(u"nul ") + u'\0' + u" one \x01 unit-sep \x1f del \x7f",
      u"pair \xD83D\xDE00 end",
      u"lone \xD800 high and \xDC00 low",
      u"byte escape \xDC81\xDCFE (an EUC-JP byte the text could not decode)",
      u"",
  };
  // A row takes five neighbouring entries, one for each number column, so over the eight rows each
  // column meets each entry once. The list must stay as long as the texts, and the literal 8 below
  // must match.
  const UString numbers[] = {u"", u"12", u"0", u"+3", u"-1", u"abc", u"007", u"9223372036854775807"};
  TStringGrid grid(u"g", kCheckListColumns, 1);
  const UString source = u"/src";
  std::vector<std::string> expected;
  int row = 1;
  for (std::size_t i = 0; i < std::size(texts); ++i, ++row) {
    grid.SetRowCount(row + 1);
    const UString& text = texts[i];
    const UString& number = numbers[i];
    const UString marker = i == 7 ? UString(kNoComment) : UString(u"//");
    // Odd rows carry the first five units of the text into the path: i = 3 puts a NUL into the
    // file name, and i = 7 leaves a path ending in "/sub/".
    const UString file = source + u"/sub/" + (i % 2 ? text.substr(0, 5) : UString(u"a.c"));
    const UString no = IntToStr(row);
    const TCellValue cells[] = {{colNo, no}, {colCheck, i % 3 ? u"1" : u""}, {colFile, file},
                                {colStartLine, number}, {colEndLine, numbers[(i + 1) % 8]},
                                {colStartPos, numbers[(i + 2) % 8]}, {colEndPos, numbers[(i + 3) % 8]},
                                {colContent, text}, {colMarker, marker}, {colEncoding, i % 2 ? u"EUC" : u"UTF-8"},
                                {colLineBreak, u"CRLF"}, {colEof, text}, {colModified, u"2026/12/16 10:00:00"},
                                {colSize, numbers[(i + 4) % 8]}};
    grid.SetCells(row, cells);
    // The ordered type dumps its keys in the order of assignment, so these lines fix the key order
    // the writer must keep.
    json object;
    object["file"] = Utf8(UStringView(file).substr(source.size() + 1));
    object["start_line"] = Number(number);
    object["end_line"] = Number(numbers[(i + 1) % 8]);
    object["start_pos"] = Number(numbers[(i + 2) % 8]);
    object["end_pos"] = Number(numbers[(i + 3) % 8]);
    object["text"] = Utf8(text);
    object["marker"] = Utf8(marker);
    object["encoding"] = i % 2 ? "EUC" : "UTF-8";
    object["line_break"] = "CRLF";
    object["eof"] = Utf8(text);
    object["modified"] = "2026/12/16 10:00:00";
    object["size"] = Number(numbers[(i + 4) % 8]);
    object["ticked"] = i % 3 != 0;
    object["no_comments"] = i == 7;
    object["kept"] = nullptr;
    // dump() throws on text that is not valid UTF-8, which is why the cells pass through Utf8
    // first.
    expected.push_back(object.dump() + "\n");
  }
  std::string written;
  ASSERT_TRUE(WriteCheckListJsonLines(grid, source, [&written](std::string_view bytes) {
    written += bytes;
    return true;
  }));
  std::istringstream lines(written);
  std::string line;
  for (const std::string& want : expected) {
    // A raw line feed left unescaped inside a string would split its line here and fail the
    // comparison.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line + "\n", want);
    EXPECT_TRUE(json::accept(line));
  }
  EXPECT_FALSE(std::getline(lines, line));
}

// A sink that refuses stops the writing; a long list comes in several
// blocks of whole lines.
TEST(CheckListJson, ALongListComesInBlocksOfWholeLines) {
  TStringGrid grid(u"g", kCheckListColumns, 1);
  const int rows = 20000;
  grid.SetRowCount(rows + 1);
  // The contents alone come to 20000 * 200 = 4,000,000 bytes, far more than a single block is
  // expected to hold.
  const UString content(200, u'x');
  for (int row = 1; row <= rows; ++row) {
    const UString line = IntToStr(row);
    const TCellValue cells[] = {{colFile, u"/src/a.c"}, {colStartLine, line}, {colContent, content}};
    grid.SetCells(row, cells);
  }
  std::vector<std::string> blocks;
  ASSERT_TRUE(WriteCheckListJsonLines(grid, u"/src", [&blocks](std::string_view bytes) {
    blocks.emplace_back(bytes);
    return true;
  }));
  ASSERT_GT(blocks.size(), 1u);
  std::size_t lines = 0;
  for (const std::string& block : blocks) {
    ASSERT_EQ(block.back(), '\n');
    lines += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(rows));
  int calls = 0;
  // The sink accepts the first block and refuses the second. A count of exactly 2 shows that
  // nothing is offered after the refusal.
  EXPECT_FALSE(WriteCheckListJsonLines(grid, u"/src", [&calls](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace larkspire
