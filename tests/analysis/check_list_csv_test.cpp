// The check list as CSV bytes: headers, quoting, cp932, the empty last
// row, and the writer's pieces and stops.
#include <gtest/gtest.h>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "platform/codepage.h"
#include "support/list_rows.h"

#include <string>
#include <vector>

namespace larkspire {
namespace {

const std::string kEmptyLine = [] {
  std::string line;
  for (int i = 0; i < 14; ++i) line += "\"\",";
  return line + "\r\n";
}();

std::string Sjis(const char* utf8) { return EncodeCp932(FromUtf8(utf8)); }

struct CsvTest : ::testing::Test {
  TStringGrid grid{u"StringGrid1", kCheckListColumns, 2};

  CsvTest() {
    for (int col = 0; col < kCheckListColumns; ++col)
      grid.SetCell(col, 0, kCheckListHeaders[static_cast<std::size_t>(col)]);
  }

  void AddRow(const UString& file, const UString& content) { testsupport::AddListRow(grid, file, content); }
};

TEST_F(CsvTest, BytesOfTheList) {
  AddRow(u"/s/a.c", u"say(\"hi\"); // 日本語〜");
  const std::string header = Sjis(
      "\"実行\",\"チェック\",\"ファイル名\",\"開始行\",\"終了行\",\"開始位置\",\"終了位置\",\"内容\",\"コメント記号\","
      "\"文字コード\",\"改行コード\",\"EOFコード\",\"更新日時\",\"ファイルサイズ\",\r\n");
  // Quotes doubled; "〜" has no cp932 form and becomes "?".
  const std::string row = "\"\",\"1\",\"/s/a.c\",\"0\",\"\",\"\",\"\",\"say(\"\"hi\"\"); // " + Sjis("日本語") +
                          "?\",\"//\",\"\",\"\",\"\",\"\",\"\",\r\n";
  EXPECT_EQ(CheckListCsv(grid), header + row + kEmptyLine);
}

TEST_F(CsvTest, ALongListComesInPiecesThatJoinUp) {
  for (int i = 0; i < 3000; ++i) AddRow(u"/s/a.c", u"\"" + IntToStr(i) + u"\"");
  std::string joined;
  int pieces = 0;
  EXPECT_TRUE(WriteCheckListCsv(grid, [&](std::string_view bytes) {
    joined.append(bytes);
    ++pieces;
    return true;
  }));
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(joined, CheckListCsv(grid));
  EXPECT_NE(joined.find("\"\"\"2999\"\"\","), std::string::npos);
  // A refusing sink stops the writing.
  EXPECT_FALSE(WriteCheckListCsv(grid, [](std::string_view) { return false; }));
}

// Fields built the plain way: quotes doubled, each character through cp932.
std::string PlainField(UStringView cell) {
  std::string field = "\"";
  for (const char byte : EncodeCp932(cell)) {
    field += byte;
    if (byte == '"') field += '"';
  }
  return field + "\",";
}

TEST_F(CsvTest, AListOfManyBlocksMatchesTheFieldByFieldBytes) {
  // Lengths around the eight-unit steps, with quotes, Japanese, characters
  // without a cp932 form and escapes at every place, over many blocks of
  // rows encoded side by side.
  const UString pieces[] = {u"a", u"\"", u"日", u"\U0001F600", u"\xDC81", u"x", u"~", u"\\"};
  grid.SetColCount(kCheckListColumns);
  std::string expected = CheckListCsv(grid).substr(0, CheckListCsv(grid).find("\r\n") + 2);
  const int rows = 20000;
  grid.SetRowCount(rows + 1);
  for (int row = 1; row < rows; ++row) {
    for (int col = 1; col < kCheckListColumns; ++col) {
      UString cell;
      const int length = (row * 7 + col * 3) % 19;
      for (int i = 0; i < length; ++i)
        cell += (row + i) % 11 == col % 5 ? pieces[(row + col + i) % 8] : UString(1, static_cast<char16_t>(u'a' + i % 26));
      // Names that fit cp932: one that does not makes the list UTF-8.
      if (col == colFile) cell = u"f" + IntToStr(row) + u"日.c";
      grid.SetCell(col, row, cell);
    }
  }
  for (int row = 1; row <= rows; ++row) {
    // "実行" holds only what the window shows: never written.
    for (int col = 1; col < kCheckListColumns; ++col)
      expected += PlainField(col == colRun ? UStringView() : grid.CellView(col, row));
    expected += "\r\n";
  }
  std::string joined;
  EXPECT_TRUE(WriteCheckListCsv(grid, [&](std::string_view bytes) {
    EXPECT_LE(bytes.size(), 64u * 1024u);
    joined.append(bytes);
    return true;
  }));
  ASSERT_EQ(joined.size(), expected.size());
  EXPECT_TRUE(joined == expected);
  // A sink that gives up half-way stops the writing at once.
  std::size_t taken = 0;
  EXPECT_FALSE(WriteCheckListCsv(grid, [&](std::string_view bytes) {
    taken += bytes.size();
    return taken < expected.size() / 2;
  }));
  EXPECT_LT(taken, expected.size());
}

}  // namespace
}  // namespace larkspire

namespace larkspire {
namespace {

// A list read back: what the export wrote, and what a spreadsheet may have
// made of it.
struct CsvReadTest : CsvTest {
  CsvReadTest() {
    AddFullRow(u"/s/a.c", u"1", u"say(\"hi\"); // 日本語", u"//", u"5", u"2");
    AddFullRow(u"/s/b.c", u"0", u"0", kNoComment, u"", u"");
  }
  void AddFullRow(const UString& file, const UString& mark, const UString& content, const UString& marker,
                  const UString& endLine, const UString& endPos) {
    AddRow(file, content);
    const int row = grid.RowCount() - 2;
    const UString cells[] = {mark, file, u"3", endLine, u"7", endPos, content, marker, u"SJIS", u"CRLF", u"LF",
                             u"2026/01/02 03:04:05", u"1234"};
    for (int col = 2; col < kCheckListColumns; ++col) grid.SetCell(col, row, cells[col - 2]);
  }
  // Every cell of rows 1 to RowCount - 1, and RowCount.
  static std::vector<UString> Cells(const TStringGrid& g) {
    std::vector<UString> cells{IntToStr(g.RowCount())};
    for (int row = 1; row < g.RowCount(); ++row)
      for (int col = 0; col < kCheckListColumns; ++col) cells.push_back(g.Cell(col, row));
    return cells;
  }
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// `csv` as a spreadsheet saves it: a field in quotes only when it holds a
// comma, a quote or a line break.
std::string Unquoted(const std::string& csv) {
  std::string out;
  std::size_t at = 0;
  while (at < csv.size()) {
    if (csv[at] != '"') {
      out += csv[at++];
      continue;
    }
    // The closing quote: the first one not doubled.
    std::size_t end = at + 1;
    for (; end < csv.size(); ++end) {
      if (csv[end] != '"') continue;
      if (end + 1 < csv.size() && csv[end + 1] == '"') {
        ++end;
        continue;
      }
      break;
    }
    const std::string field = csv.substr(at, end + 1 - at);
    const std::string inner = field.substr(1, field.size() - 2);
    out += inner.find_first_of(",\"\r\n") == std::string::npos ? inner : field;
    at = end + 1;
  }
  return out;
}

TEST_F(CsvReadTest, WhatTheExportWroteAndItsSpreadsheetFormsReadBackTheSameGrid) {
  const std::string csv = CheckListCsv(grid);
  const std::string utf8 = EncodeUtf8(DecodeCp932(csv));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"as exported", csv},
      {"LF", Replace(csv, "\r\n", "\n")},
      {"no trailing comma", Replace(csv, ",\r\n", "\r\n")},
      {"UTF-8 with BOM, LF, no trailing comma", "\xEF\xBB\xBF" + Replace(utf8, ",\r\n", "\n")},
      {"no empty last row", csv.substr(0, csv.size() - kEmptyLine.size())},
      {"no line break at the end", csv.substr(0, csv.size() - 2)},
      {"quotes only where a field needs them", Unquoted(csv)},
      {"saved bare, LF, UTF-8 with BOM", "\xEF\xBB\xBF" + Replace(Unquoted(utf8), "\r\n", "\n")},
      {"saved bare, LF, UTF-8 without BOM", Replace(Unquoted(utf8), "\r\n", "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCheckListCsvError error;
    TStringGrid read{u"StringGrid1", kCheckListColumns, 2};
    ASSERT_TRUE(ReadCheckListCsv(c.bytes, read, error)) << error.line << ": " << ToUtf8(error.reason);
    EXPECT_EQ(Cells(read), Cells(grid));
  }
}

// Names a UTF-8 list cannot hold as text (bytes that are no UTF-8) are
// escaped there, so a spreadsheet keeps them; every name reads back as
// the bytes it was.
TEST_F(CsvReadTest, NamesInAnyBytesReadBackFromAUtf8List) {
  const struct {
    const char* name;
    std::string path;    // the name's bytes
    const char* listed;  // as the UTF-8 list shows it
  } cases[] = {
      {"Shift_JIS bytes", "src/\x83\x65\x83\x58.c", "src/\\x83e\\x83X.c"},
      {"a backslash beside them", "src/a\\\xE9.c", "src/a\\\\\\xE9.c"},
      {"a backslash alone, in a list made UTF-8 by another name", "src/a\\x83.c", "src/a\\\\x83.c"},
      {"text cp932 lacks", "src/caf\xC3\xA9.c", "src/caf\xC3\xA9.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStringGrid list{u"StringGrid1", kCheckListColumns, 4};
    const std::vector<std::pair<int, UString>> row = {
        {colCheck, u"1"}, {colFile, PathToText(c.path)}, {colStartLine, u"0"}, {colEndLine, u"0"},
        {colStartPos, u"0"}, {colEndPos, u"4"}, {colMarker, u"//"}, {colSize, u"9"}};
    for (int col = 0; col < kCheckListColumns; ++col)
      list.SetCell(col, 0, kCheckListHeaders[static_cast<std::size_t>(col)]);
    // With a second name that needs no escape but forces a UTF-8 list.
    for (int r = 1; r <= 2; ++r)
      for (const auto& [col, text] : row) list.SetCell(col, r, r == 2 && col == colFile ? UString(u"src/é.c") : text);
    const std::string csv = CheckListCsv(list);
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
    EXPECT_NE(csv.find(std::string(",\"") + c.listed + "\","), std::string::npos) << csv;
    const UString text = DecodeUtf8(csv.substr(3));
    EXPECT_TRUE(std::ranges::none_of(text, IsByteEscape)) << "bytes that are no UTF-8 in the list";
    TCheckListCsvError error;
    TStringGrid read{u"StringGrid1", kCheckListColumns, 2};
    ASSERT_TRUE(ReadCheckListCsv(csv, read, error)) << error.line << ": " << ToUtf8(error.reason);
    EXPECT_EQ(TextToPath(read.Cell(colFile, 1)), c.path);
  }
}

TEST_F(CsvReadTest, AnythingElseIsRefusedNamingTheLine) {
  const std::string csv = CheckListCsv(grid);
  const std::string row2 = "\"\",\"0\",\"/s/b.c\"";
  const struct {
    const char* name;
    std::string bytes;
    int line;
    const char16_t* reason;
  } cases[] = {
      {"empty file", "", 1, u"見出しの行がありません。"},
      {"another header", Replace(csv, Sjis("\"ファイル名\""), "\"name\""), 1,
       u"チェックリストの見出しの行ではありません。"},
      {"a quote inside a bare field", Replace(csv, row2, "\"\",0\"\",\"/s/b.c\""), 3,
       u"2番目の項目の途中にダブルクォートがあります。"},
      {"a field not closed", csv.substr(0, csv.find(row2) + 10), 3, u"3番目の項目のダブルクォートが閉じていません。"},
      {"13 fields", Replace(csv, row2, "\"0\",\"/s/b.c\""), 3, u"項目が13個あります（14個のはずです）。"},
      {"CR line breaks", Replace(csv, "\r\n", "\r"), 1, u"14番目の項目の後に余分な文字があります。"},
      {"semicolons", Replace(csv, "\",\"", "\";\""), 1, u"1番目の項目の後に余分な文字があります。"},
      {"a mark of 2", Replace(csv, row2, "\"\",\"2\",\"/s/b.c\""), 3, u"「チェック」が 1、0、空のどれでもありません。"},
      {"a start line that is no number", Replace(csv, "\"/s/a.c\",\"3\"", "\"/s/a.c\",\"x\""), 2,
       u"「開始行」が数値ではありません。"},
      {"no file", Replace(csv, "\"/s/a.c\"", "\"\""), 2, u"ファイル名がありません。"},
      {"a row after the empty one", csv + csv.substr(csv.find(row2)), 5, u"最後の空の行の後に行があります。"},
      {"a line break inside a field", Replace(csv, "say(", "say(\n"), 2, u"8番目の項目に改行があります。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCheckListCsvError error;
    TStringGrid read{u"StringGrid1", kCheckListColumns, 2};
    EXPECT_FALSE(ReadCheckListCsv(c.bytes, read, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(ToUtf8(error.reason), ToUtf8(c.reason));
  }
}

}  // namespace
}  // namespace larkspire
