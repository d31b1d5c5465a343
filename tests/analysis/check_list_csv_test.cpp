// The check list as CSV bytes: headers, quoting, cp932, the empty last
// row, and the writer's pieces and stops.
#include <gtest/gtest.h>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "platform/codepage.h"
#include "support/list_rows.h"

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
      grid.SetCell(col, row, cell);
    }
  }
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col < kCheckListColumns; ++col) expected += PlainField(grid.CellView(col, row));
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
