// larkspire-cli check --format jsonl: the check list for other tools.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "platform/codepage.h"

namespace {

using larkspire::DecodeCp932;
using larkspire::EncodeUtf8;
using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;
// Keys in the order written.
using json = nlohmann::ordered_json;

// The fields of one exported CSV line (every field quoted, each followed
// by a comma), decoded from cp932.
std::vector<std::u16string> CsvFields(const std::string& line) {
  // A field is stored when a comma outside quotes is met, so the last one counts only because a
  // comma follows it too. Inside quotes a doubled quote stands for one: "a ""b""", gives a "b".
  // Scanning bytes before decoding works because no cp932 trail byte equals a quote or a comma.
  std::vector<std::u16string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(DecodeCp932(field));
      field.clear();
    }
  }
  return fields;
}

std::vector<std::vector<std::u16string>> CsvRows(const std::string& csv) {
  // Rows are split at each line feed, quoted or not, so this reader fits only lists whose fields
  // hold no line feed.
  std::vector<std::vector<std::u16string>> rows;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(CsvFields(line));
  }
  return rows;
}

// The CSV's text of a JSON value: numbers in decimal, null empty.
std::string CellOf(const json& value) {
  if (value.is_null()) return "";
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  // Throws for a boolean, so ticked and no_comments are compared on their own in the test.
  return value.get<std::string>();
}

std::string Iso2022Lines(std::u16string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(u'\n', at);
    // Each line is encoded by itself and the line feed added afterwards, so no escape state runs
    // from one line into the next. The text must end in a line feed, as at moves past the one
    // found each time.
    out += larkspire::EncodeIso2022Jp(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return out;
}

TEST(CheckJsonLines, EveryFieldOfTheCsvInEveryEncoding) {
  TempDir dir;
  const std::string src = dir / "src";
  // One text for all encodings, so differences between the files come from the encoding alone. It
  // has a line comment with quotes to escape, a block comment over two lines and a line without
  // any comment.
  const std::u16string text = u"int a; // 日本語のコメント \"引用\"\n/* ブロック\n 終わり */ int b;\nint c;\n";
  WriteBytes(src + "/sjis.c", larkspire::EncodeCp932(text));
  WriteBytes(src + "/sub/euc.c", larkspire::EncodeEucJp(text));
  WriteBytes(src + "/jis.c", Iso2022Lines(text));
  WriteBytes(src + "/utf8.c", EncodeUtf8(text));
  WriteBytes(src + "/bom.c", "\xEF\xBB\xBF" + EncodeUtf8(text));
  WriteBytes(src + "/plain.c", "int plain;\r\n");

  // Both runs check the same tree, and the CSV then serves as the expected result for the JSON
  // lines.
  const Result csv = RunCli(dir, {"check", src + "/", "--csv", dir / "list.csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const Result jsonl = RunCli(dir, {"check", src + "/", "--format", "jsonl"});
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;

  const auto rows = CsvRows(ReadBytes(dir / "list.csv"));
  // Keeps rows.size() - 2 below from wrapping around, as the size is unsigned.
  ASSERT_GE(rows.size(), 2u);
  std::vector<json> objects;
  std::istringstream in(jsonl.out);
  for (std::string line; std::getline(in, line);) objects.push_back(json::parse(line));
  // Header and the empty last row have no object.
  ASSERT_EQ(objects.size(), rows.size() - 2);

  std::map<std::string, std::string> encodings;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const json& o = objects[i];
    // Skips the header row: object 0 belongs to row 1.
    const auto& row = rows[i + 1];
    SCOPED_TRACE(o.dump());
    // Column 1 is the tick, 2 the path and 3 to 13 the eleven values in the columns array below;
    // column 0 has no JSON key.
    ASSERT_EQ(row.size(), 14u);
    std::vector<std::string> keys;
    for (const auto& item : o.items()) keys.push_back(item.key());
    // The order counts too, which ordered_json keeps. file_bytes must not appear here, since these
    // names are valid UTF-8.
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "start_line", "end_line", "start_pos", "end_pos", "text",
                                               "marker", "encoding", "line_break", "eof", "modified", "size",
                                               "ticked", "no_comments", "kept"}));
    // The JSON name is relative to the checked folder, while the CSV has the full path.
    EXPECT_EQ(src + "/" + o["file"].get<std::string>(), EncodeUtf8(row[2]));
    EXPECT_EQ(o["ticked"].get<bool>(), row[1] == u"1");
    const char* columns[] = {"start_line", "end_line", "start_pos", "end_pos", "text", "marker",
                             "encoding",   "line_break", "eof",    "modified", "size"};
    for (std::size_t c = 0; c < std::size(columns); ++c)
      EXPECT_EQ(CellOf(o[columns[c]]), EncodeUtf8(row[c + 3])) << columns[c];
    // Column 8 is the marker (index 5 in the array, plus 3). For a file without comments it holds
    // this text instead of a marker.
    EXPECT_EQ(o["no_comments"].get<bool>(), row[8] == u"コメントなし");
    if (o["marker"] == "//") {
      EXPECT_EQ(o["text"], "int a; // 日本語のコメント \"引用\"");
    }
    // A file with several comments sets its entry again for each object.
    encodings[o["file"].get<std::string>()] = o["encoding"].get<std::string>();
  }
  EXPECT_EQ(encodings, (std::map<std::string, std::string>{{"bom.c", "UTF8"},
                                                            {"jis.c", "JIS"},
                                                            {"plain.c", ""},
                                                            {"sjis.c", "SJIS"},
                                                            {"sub/euc.c", "EUC"},
                                                            {"utf8.c", "UTF8N"}}));
}

TEST(CheckJsonLines, UndecodableBytesBecomeReplacementCharactersAndNamesKeepTheirBytes) {
  TempDir dir;
  const std::string src = dir / "src";
  // Shift_JIS with a lead byte before a space, and a name that is no UTF-8.
  const std::string bytes = "int a; // \x82\xA0 \x81 x\n";
  // 82 A0 is あ, but 81 is a lead byte and a space cannot follow it. So 81 alone becomes U+FFFD and
  // the space stays in the text.
  WriteBytes(src + "/bad\xFF.c", bytes);
  const Result r = RunCli(dir, {"check", src, "--format", "jsonl", "--output", dir / "list.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With --output the list goes to the file and nothing to standard output.
  EXPECT_EQ(r.out, "");
  const std::string out = ReadBytes(dir / "list.jsonl");
  const json o = json::parse(out);  // throws on bytes that are no UTF-8
  EXPECT_EQ(o["file"], "bad\uFFFD.c");
  // The name's very bytes, for a tool to find the file by.
  EXPECT_EQ(o["file_bytes"], json::array({'b', 'a', 'd', 0xFF, '.', 'c'}));
  EXPECT_EQ(o["text"], "int a; // \u3042 \uFFFD x");
  // The file itself is left as it was.
  EXPECT_EQ(ReadBytes(src + "/bad\xFF.c"), bytes);
}

// Shift_JIS codes of the NEC-selected IBM rows (lead byte ED or EE): JSON
// lines show their characters, while the CSV and the converted file keep
// the file's very bytes.
TEST(CheckJsonLines, NecSelectedIbmCodesShowAsCharactersAndKeepTheirBytesElsewhere) {
  TempDir dir;
  const std::string src = dir / "src";
  // Both characters also have codes in the IBM extension rows, which cp932 encoders normally
  // choose. Decoding and encoding again would therefore change these bytes, which is what the CSV
  // and convert checks below would notice.
  const std::string kanji = "\xEE\xE0\xED\x95";  // 髙﨑 in the NEC-selected rows
  // This line has no comment and so gets no object; json::parse below needs the output to be a
  // single one.
  const std::string first = larkspire::EncodeCp932(u"日本語のテキストです。") + "\r\n";
  const std::string code = "s = \"" + kanji + "\";";
  WriteBytes(src + "/a.c", first + code + " // " + kanji + "\r\n");

  const Result jsonl = RunCli(dir, {"check", src, "--format", "jsonl"});
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  const json o = json::parse(jsonl.out);
  EXPECT_EQ(o["encoding"], "SJIS");
  EXPECT_EQ(o["text"], "s = \"髙﨑\"; // 髙﨑");

  ASSERT_EQ(RunCli(dir, {"check", src, "--csv", dir / "list.csv"}).status, 0);
  // The field as the CSV writes it: the quotes in the code doubled, the whole quoted and followed
  // by a comma.
  const std::string field = "\"s = \"\"" + kanji + "\"\"; // " + kanji + "\",";
  EXPECT_NE(ReadBytes(dir / "list.csv").find(field), std::string::npos) << ReadBytes(dir / "list.csv");

  const Result convert = RunCli(dir, {"convert", src, dir / "out"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::string converted = ReadBytes(dir / "out/a.c");
  // Everything up to the end of the code must match byte for byte; after it, only the absence of
  // the comment marker is checked.
  EXPECT_EQ(converted.substr(0, first.size() + code.size()), first + code);
  EXPECT_EQ(converted.find("//"), std::string::npos);
}

TEST(CheckJsonLines, BadFormatAndOutputClashesAreUsageErrors) {
  TempDir dir;
  WriteBytes(dir / "src/a.c", "int a;\n");
  EXPECT_EQ(RunCli(dir, {"check", dir / "src", "--format", "xml"}).status, 2);
  // Without --format, --output already names the CSV, so --csv would give it a second target.
  EXPECT_EQ(RunCli(dir, {"check", dir / "src", "--output", dir / "a", "--csv", dir / "b"}).status, 2);
  // --output without --format is the CSV.
  const Result r = RunCli(dir, {"check", dir / "src", "--output", dir / "list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Seven bytes are the first header cell: a quote, four cp932 bytes, a quote and the comma. A
  // JSON line would start with a brace.
  EXPECT_EQ(ReadBytes(dir / "list.csv").substr(0, 7), "\"\x8E\xC0\x8D\x73\",");
}

}  // namespace
