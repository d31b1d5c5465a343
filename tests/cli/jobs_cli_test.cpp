// larkspire-cli with --jobs: the check list, the run log and every file
// written are the same, byte for byte, on one thread or on several.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/iconv_bytes.h"

namespace {

using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::testsupport::IconvBytes;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

// UTF-8 text in `to`.
std::string Iconv(const char* to, const std::string& utf8) { return IconvBytes(to, "UTF-8", utf8); }

std::string WithBreaks(const std::vector<std::string>& lines, const std::string& lineBreak, bool finalBreak) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() || finalBreak ? lineBreak : "");
  return text;
}

// Files of every kind a run meets, in the five encodings and three line
// breaks, in a few folders, with sizes far apart so that workers finish
// them out of order.
struct MixedTree {
  TempDir dir;
  std::string src = dir / "src";

  MixedTree() {
    const struct {
      const char* name;
      const char* iconvName;
      const char* bom;
    } encodings[] = {{"sjis", "CP932", ""},
                     {"euc", "EUC-JP", ""},
                     {"jis", "ISO-2022-JP", ""},
                     {"utf8", "UTF-8", ""},
                     {"bom", "UTF-8", "\xEF\xBB\xBF"}};
    const std::vector<std::string> c = {
        "#include <stdio.h>",
        "/* ヘッダー コメント",
        "   複数行の説明 */",
        "int main(void) {  // 日本語のコメント",
        "    const char *s = \"文字列 // ではない\";  // ascii note",
        "",
        "    int x = 1; /* 値 */ int y = 2;",
        "    // ----------",
        "    /* 範囲",
        "       内側 */ return x + y; // 合計",
        "}"};
    const std::vector<std::string> js = {"const re = /^\\/\\//; // 正規表現", "const t = `a /* b */ c`; /* 本当 */",
                                         "let u = 'http://x'; // url"};
    const std::vector<std::string> plain = {"int plain;", "int 日本;"};
    const char* breaks[] = {"\n", "\r\n", "\r"};
    int n = 0;
    for (const auto& encoding : encodings) {
      for (int i = 0; i < 6; ++i, ++n) {
        const std::string lineBreak = breaks[n % 3];
        const std::string folder = src + "/" + (i % 2 ? "sub/" : "") + (i % 3 == 2 ? "deep/er/" : "");
        const std::string stem = folder + encoding.name + std::to_string(i);
        std::vector<std::string> body = c;
        // Some files large, some tiny.
        for (int k = 0; k < (n % 4) * 400; ++k) body.insert(body.end() - 1, "    x += " + std::to_string(k) + "; // 繰り返し");
        WriteBytes(stem + ".c", encoding.bom + Iconv(encoding.iconvName, WithBreaks(body, lineBreak, i != 4)));
        WriteBytes(stem + ".js", encoding.bom + Iconv(encoding.iconvName, WithBreaks(js, lineBreak, true)));
        if (i == 0) WriteBytes(stem + "_plain.c", encoding.bom + Iconv(encoding.iconvName, WithBreaks(plain, lineBreak, true)));
      }
    }
    WriteBytes(src + "/empty.c", "");
    WriteBytes(src + "/notes.txt", "a text file is copied\n");
  }
};

// Every regular file below `root` by its path relative to it (hidden ones
// too).
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), root).string()] = ReadBytes(entry.path());
  return files;
}

TEST(JobsCli, OneThreadAndFourGiveTheSameListLogAndFiles) {
  MixedTree tree;
  // Excluded strings on single lines and inside a block comment: workers
  // walk the lines with them as the run's thread would.
  const std::string settings = tree.dir / "settings.ini";
  WriteBytes(settings, Iconv("CP932", "[WORDS]\r\nLIST[0]=繰り返し\r\nLIST[1]=内側\r\n"
                                      "[LNGTYP0]\r\nCHECK=1\r\nEXT=c\r\nLANGUAGE=C\r\nMLSTWD=/*\r\nMLEDWD=*/\r\n"
                                      "SGLWD=//\r\n[LNGTYP1]\r\nCHECK=1\r\nEXT=js\r\nLANGUAGE=JS\r\n"
                                      "MLSTWD=/*\r\nMLEDWD=*/\r\nSGLWD=//\r\n"));
  const struct {
    const char* name;
    std::vector<std::string> common, convertOnly;
  } optionSets[] = {
      {"defaults", {}, {}},
      {"safe-lexing", {"--safe-lexing"}, {}},
      {"keep rules", {}, {"--keep-japanese", "--keep-separated", "--trim-leading"}},
      {"joined", {"--safe-lexing"}, {"--join-lines", "--no-block", "--keep-blank-lines"}},
      {"excluded strings", {"--settings", settings}, {}},
      {"excluded strings, safe lexing", {"--settings", settings, "--safe-lexing"}, {}},
  };
  for (const auto& [name, options, convertOptions] : optionSets) {
    SCOPED_TRACE(name);
    struct Run {
      Result check, convert;
      std::string checkCsv, convertCsv;
      std::map<std::string, std::string> written;
    };
    std::vector<Run> runs;
    for (const char* jobs : {"1", "4"}) {
      Run run;
      std::vector<std::string> check = {"check", tree.src, "--jobs", jobs};
      check.insert(check.end(), options.begin(), options.end());
      run.check = RunCli(tree.dir, check);
      // Written as the rows come, never held: the same list.
      const std::string checkCsv = tree.dir / (std::string(name) + "-check" + jobs + ".csv");
      check.insert(check.end(), {"--csv", checkCsv});
      const Result toFile = RunCli(tree.dir, check);
      EXPECT_EQ(toFile.status, run.check.status) << toFile.err;
      EXPECT_EQ(toFile.err, run.check.err);
      run.checkCsv = ReadBytes(checkCsv);
      EXPECT_EQ(run.checkCsv, run.check.out);
      const std::string dst = tree.dir / (std::string(name) + "-dst" + jobs);
      const std::string csv = tree.dir / (std::string(name) + "-list" + jobs + ".csv");
      std::vector<std::string> convert = {"convert", tree.src, dst, "--csv", csv, "--verbose", "--jobs", jobs};
      convert.insert(convert.end(), options.begin(), options.end());
      convert.insert(convert.end(), convertOptions.begin(), convertOptions.end());
      run.convert = RunCli(tree.dir, convert);
      run.convertCsv = ReadBytes(csv);
      run.written = Files(dst);
      // Without --csv the check stages the files and the list is never
      // held: the same log, status and files, and nothing else left.
      const std::string stagedDst = tree.dir / (std::string(name) + "-staged" + jobs);
      convert[2] = stagedDst;
      convert.erase(convert.begin() + 3, convert.begin() + 5);
      const Result staged = RunCli(tree.dir, convert);
      EXPECT_EQ(staged.status, run.convert.status);
      EXPECT_EQ(staged.err, run.convert.err);
      EXPECT_EQ(Files(stagedDst), run.written);
      runs.push_back(std::move(run));
    }
    const Run& one = runs[0];
    const Run& four = runs[1];
    // The empty file is passed over with its message, and the rest listed.
    EXPECT_EQ(one.check.status, 0) << one.check.err;
    EXPECT_GT(one.check.out.size(), 10000u);
    const bool excluded = std::string(name).starts_with("excluded");
    // With the excluded strings some rows keep their comments.
    EXPECT_EQ(one.check.out.find("\"\",\"" + tree.src) != std::string::npos, excluded);
    EXPECT_EQ(one.convert.status, 0) << one.convert.err;
    // notes.txt too, with the built-in language table.
    EXPECT_EQ(one.written.size(), excluded ? 65u : 66u) << one.convert.err;
    EXPECT_EQ(four.check.status, one.check.status);
    EXPECT_EQ(four.check.out, one.check.out);
    EXPECT_EQ(four.check.err, one.check.err);
    EXPECT_EQ(four.convert.status, one.convert.status);
    EXPECT_EQ(four.convert.err, one.convert.err);
    EXPECT_EQ(four.convertCsv, one.convertCsv);
    ASSERT_EQ(four.written.size(), one.written.size());
    for (const auto& [path, bytes] : one.written) {
      SCOPED_TRACE(path);
      EXPECT_EQ(four.written.at(path), bytes);
    }
  }
}

TEST(JobsCli, BadCountsAreUsageErrors) {
  MixedTree tree;
  for (const char* jobs : {"0", "65", "-1", "2x", ""}) {
    SCOPED_TRACE(jobs);
    const Result r = RunCli(tree.dir, {"check", tree.src, "--jobs", jobs});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--jobs"), std::string::npos) << r.err;
  }
}

}  // namespace
