// larkspire-cli convert --list: a check list saved before, maybe edited in
// a spreadsheet, converted as the window converts its grid.

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "platform/codepage.h"

namespace {

namespace fs = std::filesystem;
using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

struct ListTree {
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  std::string list = dir / "list.csv";
  ListTree() {
    WriteBytes(src + "/a.c", "int a; // one\nint b; // two\n");
    WriteBytes(src + "/sub/b.c", "/* only */\nint c;\n");
    const Result r = RunCli(dir, {"check", src, "--csv", list});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The list with the mark of the row whose content is `content` set to
  // `mark`.
  void Mark(const std::string& content, const std::string& mark) {
    std::string csv = ReadBytes(list);
    const std::string row = "\"1\",\"" + src;
    const std::size_t at = csv.find("\"" + content + "\"");
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = csv.rfind(row, at);
    ASSERT_NE(start, std::string::npos);
    csv.replace(start, 3, "\"" + mark + "\"");
    WriteBytes(list, csv);
  }
  Result Convert(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"convert", src, dst, "--list", list};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(dir, args);
  }
};

TEST(ConvertList, AnUntickedRowKeepsItsComment) {
  ListTree tree;
  tree.Mark("int b; // two", "0");
  const Result r = tree.Convert();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a; \nint b; // two\n");
  EXPECT_EQ(ReadBytes(tree.dst + "/sub/b.c"), "int c;\n");
}

TEST(ConvertList, AFileWithEveryRowUntickedIsNotWritten) {
  ListTree tree;
  tree.Mark("int a; // one", "");
  tree.Mark("int b; // two", "0");
  const Result r = tree.Convert();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(tree.dst + "/a.c"));
  EXPECT_EQ(ReadBytes(tree.dst + "/sub/b.c"), "int c;\n");
}

TEST(ConvertList, AStaleListIsRefusedAndNothingIsWritten) {
  const struct {
    const char* name;
    void (*change)(const std::string& src);
  } cases[] = {
      {"touched", [](const std::string& src) {
         const struct utimbuf later{2000000000, 2000000000};
         ::utime((src + "/sub/b.c").c_str(), &later);
       }},
      {"grown", [](const std::string& src) { WriteBytes(src + "/sub/b.c", "/* only */\nint c; int d;\n"); }},
      {"deleted", [](const std::string& src) { fs::remove(src + "/sub/b.c"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListTree tree;
    c.change(tree.src);
    const Result r = tree.Convert({"--copy-others"});
    EXPECT_EQ(r.status, 1);
    // The first changed file is named, after a.c which is unchanged.
    EXPECT_NE(r.err.find(tree.src + "/sub/b.c"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("チェックリストは読み込みませんでした。"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tree.dst));
  }
}

// Each row must be a comment the list's reading finds in the file as it is
// now, with the file's names: else the whole list is refused, naming the
// line, before anything is written.
TEST(ConvertList, ARowThatIsNoCommentOfTheFileIsRefusedNamingItsLine) {
  const struct {
    const char* name;
    const char* from;  // in the list, or in a.c when `inFile`
    const char* to;
    bool inFile;
    int line;
  } cases[] = {
      {"start position moved", "\"0\",\"0\",\"8\",\"13\"", "\"0\",\"0\",\"1\",\"13\"", false, 2},
      {"end line far away", "\"1\",\"1\",\"8\",\"13\"", "\"1\",\"99999999\",\"8\",\"13\"", false, 3},
      {"marker swapped", "\"int b; // two\",\"//\"", "\"int b; // two\",\"/* */\"", false, 3},
      {"unknown encoding", "\"//\",\"\",\"LF\"", "\"//\",\"EBCDIC\",\"LF\"", false, 2},
      {"line break renamed", "\"//\",\"\",\"LF\"", "\"//\",\"\",\"CRLF\"", false, 2},
      // Same size and time, but the comment moved: the old places would cut
      // code.
      {"comment moved in the file", "int a; // one", "int a;// one ", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListTree tree;
    const std::string target = c.inFile ? tree.src + "/a.c" : tree.list;
    std::string bytes = ReadBytes(target);
    const std::size_t at = bytes.find(c.from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, std::strlen(c.from), c.to);
    struct stat before {};
    ::stat(target.c_str(), &before);
    WriteBytes(target, bytes);
    const struct utimbuf times{before.st_atime, before.st_mtime};
    ::utime(target.c_str(), &times);
    const Result r = tree.Convert();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::to_string(c.line) + "行目がファイルの今の内容と合いません。\n" + tree.src + "/a.c"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("チェックリストは読み込みませんでした。"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tree.dst));
  }
}

// A list sorted in a spreadsheet, a row listed twice, and a time saved back
// without its seconds.
TEST(ConvertList, RowsInAnyOrderWriteEachFileOnceWithEveryCut) {
  ListTree tree;
  std::string csv = ReadBytes(tree.list);
  // Header, a.c one, a.c two, b.c, the empty row: b.c moves between the a.c rows.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at) + 2;
    lines.push_back(csv.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(lines.size(), 5u);
  std::string time = lines[1].substr(lines[1].find("\",\"20") + 3, 19);
  const std::string minute = time.substr(0, 11) + std::to_string(std::stoi(time.substr(11, 2))) + time.substr(13, 3);
  std::string sorted = lines[0] + lines[2] + lines[3] + lines[1] + lines[4];
  for (std::size_t at; (at = sorted.find(time)) != std::string::npos;) sorted.replace(at, time.size(), minute);
  WriteBytes(tree.list, sorted);
  Result r = tree.Convert();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a; \nint b; \n");
  EXPECT_EQ(ReadBytes(tree.dst + "/sub/b.c"), "int c;\n");

  WriteBytes(tree.list, lines[0] + lines[1] + lines[2] + lines[1] + lines[3] + lines[4]);
  fs::remove_all(tree.dst);
  r = tree.Convert();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("4行目がファイルの今の内容と合いません。"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(tree.dst));
}

// A row shows at most 1,024 characters of its line, then "…": a long line
// of many comments (minified code) no longer repeats whole in every row,
// and --list, which never reads that cell, converts by such a list.
TEST(ConvertList, ALongLineGivesABoundedListThatStillConverts) {
  TempDir dir;
  std::string line = "int a;";
  for (int i = 0; i < 3000; ++i) line += "/**/x" + std::to_string(i % 10) + ";";
  WriteBytes(dir / "src/min.js", line + "\n");
  const Result check = RunCli(dir, {"check", dir / "src", "--csv", dir / "list.csv"});
  ASSERT_EQ(check.status, 0) << check.err;
  const std::string csv = ReadBytes(dir / "list.csv");
  // 3,000 rows of at most about 1,100 bytes, where whole lines made 75 MB.
  EXPECT_LT(csv.size(), 3000u * 1200u);
  // "…" is 81 63 in cp932.
  EXPECT_NE(csv.find("\"" + line.substr(0, 1024) + "\x81\x63\""), std::string::npos);
  EXPECT_EQ(csv.find(line.substr(0, 1100)), std::string::npos);
  const Result direct = RunCli(dir, {"convert", dir / "src", dir / "direct"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const Result listed = RunCli(dir, {"convert", dir / "src", dir / "listed", "--list", dir / "list.csv"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(ReadBytes(dir / "listed/min.js"), ReadBytes(dir / "direct/min.js"));
  EXPECT_EQ(ReadBytes(dir / "direct/min.js").find("/**/"), std::string::npos);
}

TEST(ConvertList, ARowOutsideSrcIsRefusedNamingIt) {
  ListTree tree;
  WriteBytes(tree.dir / "other/x.c", "// x\n");
  // A folder link no check follows.
  fs::create_directory_symlink(tree.dir / "other", tree.src + "/lnk");
  const std::string outside[] = {tree.dir / "other/x.c", tree.src + "/../other/x.c", tree.src + "x/x.c",
                                 tree.src + "/lnk/x.c"};
  for (const std::string& path : outside) {
    SCOPED_TRACE(path);
    std::string csv = ReadBytes(tree.list);
    const std::string a = tree.src + "/a.c";
    csv.replace(csv.find(a), a.size(), path);
    WriteBytes(tree.list, csv);
    const Result r = tree.Convert();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("2行目のファイルは読込元フォルダ内のファイルではありません。\n" + path), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(tree.dst));
    EXPECT_EQ(ReadBytes(tree.dir / "other/x.c"), "// x\n");
    csv.replace(csv.find(path), path.size(), a);
    WriteBytes(tree.list, csv);
  }
}

TEST(ConvertList, AListSavedBackWithLfAndABomIsRead) {
  ListTree tree;
  tree.Mark("int b; // two", "0");
  std::string csv = larkspire::EncodeUtf8(larkspire::DecodeCp932(ReadBytes(tree.list)));
  std::string saved = "\xEF\xBB\xBF";
  for (std::size_t at = 0; at < csv.size(); ++at) {
    // LF line breaks, and no comma after the last field.
    if (csv.compare(at, 3, ",\r\n") == 0) {
      saved += '\n';
      at += 2;
    } else {
      saved += csv[at];
    }
  }
  WriteBytes(tree.list, saved);
  const Result r = tree.Convert();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a; \nint b; // two\n");
}

// A name cp932 lacks, or one in Shift_JIS bytes, makes the list UTF-8
// after a byte-order mark (streamed or written after the run alike), and
// --list finds every file by it; names that fit keep the cp932 list.
TEST(ConvertList, NamesCp932LacksRoundTripThroughAUtf8List) {
  TempDir dir;
  const std::string src = dir / "src";
  const std::vector<std::string> names = {"caf\xC3\xA9.c", "sj\x83\x65.c", "plain.c"};
  for (const std::string& name : names) WriteBytes(src + "/" + name, "int a; // c\n");
  for (const std::string& list : {dir / "list.csv", dir / "dst/list.csv"}) {
    SCOPED_TRACE(list);
    fs::remove_all(dir / "dst");
    ASSERT_EQ(RunCli(dir, {"convert", src, dir / "dst", "--csv", list}).status, 0);
    EXPECT_TRUE(ReadBytes(list).starts_with("\xEF\xBB\xBF\"")) << list;
  }
  const Result r = RunCli(dir, {"convert", src, dir / "out", "--list", dir / "list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& name : names) EXPECT_EQ(ReadBytes(dir / ("out/" + name)), "int a; \n") << name;
  fs::remove(src + "/" + names[0]);
  fs::remove(src + "/" + names[1]);
  ASSERT_EQ(RunCli(dir, {"check", src, "--csv", dir / "fits.csv"}).status, 0);
  EXPECT_TRUE(ReadBytes(dir / "fits.csv").starts_with("\"\x8E\xC0\x8Ds\""));
}

// JSON lines from check --format jsonl convert as the CSV does, names in
// any bytes included ("file_bytes"); a line that is no row is refused by
// its number, with nothing written.
TEST(ConvertList, JsonLinesAreReadAsAList) {
  TempDir dir;
  const std::string src = dir / "src";
  const std::vector<std::string> names = {"caf\xC3\xA9.c", "sj\x83\x65.c", "sub/plain.c"};
  for (const std::string& name : names) WriteBytes(src + "/" + name, "int a; // keep\nint b; // drop\n");
  ASSERT_EQ(RunCli(dir, {"check", src, "--format", "jsonl", "--output", dir / "list.jsonl"}).status, 0);
  std::string lines = ReadBytes(dir / "list.jsonl");
  EXPECT_NE(lines.find("\"file_bytes\":["), std::string::npos);
  for (std::size_t at = 0; (at = lines.find("// keep\"", at)) != std::string::npos; ++at) {
    const std::size_t ticked = lines.find("\"ticked\":true", at);
    lines.replace(ticked, std::strlen("\"ticked\":true"), "\"ticked\":false");
  }
  WriteBytes(dir / "list.jsonl", lines);
  Result r = RunCli(dir, {"convert", src, dir / "out", "--list", dir / "list.jsonl"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& name : names) EXPECT_EQ(ReadBytes(dir / ("out/" + name)), "int a; // keep\nint b; \n") << name;

  WriteBytes(dir / "bad.jsonl", lines.substr(0, lines.find('\n') + 1) + "{\"file\":\"x.c\"}\n");
  r = RunCli(dir, {"convert", src, dir / "none", "--list", dir / "bad.jsonl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("2行目がチェックリストの形式ではありません"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"start_line\" がないか"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST(ConvertList, AFolderGivenAsTheListIsNamedAsAFolder) {
  ListTree tree;
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--list", tree.src});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("EISDIR"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(tree.dst));
}

TEST(ConvertList, BulkAndSearchFlagsDoNotMixWithAList) {
  ListTree tree;
  for (const char* flag : {"--no-single-line", "--no-block", "--skip-uncommented", "--no-subfolders"})
    EXPECT_EQ(tree.Convert({flag}).status, 2) << flag;
  EXPECT_FALSE(fs::exists(tree.dst));
}

}  // namespace
