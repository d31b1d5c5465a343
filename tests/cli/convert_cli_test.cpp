// larkspire-cli convert, run as a program on small trees.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace {

using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;
using larkspire::clitest::Result;
using larkspire::clitest::RunCli;

// A small tree: two C files with comments, one without, one in a subfolder.
struct Tree {
  // Must stay the first member: src and dst are built from it, and members are initialised in the
  // order they are declared.
  TempDir dir;
  std::string src = dir / "src";
  // Only a name at first: the constructor does not create the folder, so what is found there comes
  // from the program.
  std::string dst = dir / "dst";
  Tree() {
    // Holds a line that is only a comment, a trailing "//", a blank line and an indented line with
    // a trailing block, so that each kind of flag has something to change.
    WriteBytes(src + "/a.c", "/* head */\nint a;  // note\n\n  int b; /* x */\n");
    WriteBytes(src + "/plain.c", "int plain;\n");
    WriteBytes(src + "/sub/s.c", "// only\nint s;\n");
  }
};

TEST(ConvertCli, DefaultsConvertCopyAndSucceedQuietly) {
  Tree tree;
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  // The line left empty by its comment and the blank line both go, while the spaces before a
  // removed comment and the indent stay.
  EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a;  \n  int b; \n");
  EXPECT_EQ(ReadBytes(tree.dst + "/plain.c"), "int plain;\n");
  EXPECT_EQ(ReadBytes(tree.dst + "/sub/s.c"), "int s;\n");
}

TEST(ConvertCli, FlagsSetTheBoxes) {
  const struct {
    std::vector<std::string> flags;
    // The expected a.c; nullptr means that it must not exist. With --join-lines the two spaces
    // left after "int a;" meet the two of the indent, which gives four. With --keep-blank-lines
    // the source's blank line stays, but the line emptied by removing its comment still goes.
    const char* a;
    bool plainCopied;
  } cases[] = {
      {{"--skip-uncommented"}, "int a;  \n  int b; \n", false},
      {{"--no-single-line"}, "int a;  // note\n  int b; \n", true},
      {{"--no-block"}, "/* head */\nint a;  \n  int b; /* x */\n", true},
      {{"--keep-blank-lines", "--trim-leading"}, "int a;  \n\nint b; \n", true},
      {{"--join-lines"}, "int a;    int b; \n", true},
      // Every row unticked: nothing is written at all.
      {{"--no-single-line", "--no-block", "--skip-uncommented"}, nullptr, false},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& flag : c.flags) name += flag + " ";
    SCOPED_TRACE(name);
    // A new tree for each row: files left in dst by the row before would spoil the checks for
    // missing ones.
    Tree tree;
    std::vector<std::string> args = {"convert", tree.src, tree.dst};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Result r = RunCli(tree.dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.a) EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), c.a);
    else EXPECT_FALSE(std::filesystem::exists(tree.dst + "/a.c"));
    EXPECT_EQ(std::filesystem::exists(tree.dst + "/plain.c"), c.plainCopied);
  }
}

TEST(ConvertCli, CsvHoldsTheListAsConverted) {
  Tree tree;
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--no-single-line", "--csv", tree.dir / "list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream csv(ReadBytes(tree.dir / "list.csv"));
  int singleRows = 0, blockRows = 0;
  // Cuts at LF only, so a CR may stay at the end of `line`; the checks look at the start and the
  // inside, and for plain ASCII, so the bytes need no decoding.
  for (std::string line; std::getline(csv, line);) {
    // Fields: "実行","チェック","ファイル名",... each quoted and followed by a comma.
    if (line.find("\"//\",") != std::string::npos) {
      ++singleRows;
      EXPECT_EQ(line.rfind("\"\",\"\",", 0), 0u) << line;  // unmarked
    }
    if (line.find("\"/* */\",") != std::string::npos) {
      ++blockRows;
      EXPECT_EQ(line.rfind("\"\",\"1\",", 0), 0u) << line;
    }
  }
  EXPECT_EQ(singleRows, 2);
  EXPECT_EQ(blockRows, 2);
}

// The list is written as the rows come when its folder is there and
// outside SRC, else after the run from the rows held; either way it is the
// check's list, and it replaces the file only once the run has ended.
TEST(ConvertCli, CsvIsTheCheckListWhereverItGoes) {
  Tree tree;
  const Result check = RunCli(tree.dir, {"check", tree.src, "--csv", tree.dir / "check.csv"});
  ASSERT_EQ(check.status, 0) << check.err;
  // This check is made before any conversion, and its bytes are what both lists below must equal.
  const std::string expected = ReadBytes(tree.dir / "check.csv");
  for (const std::string& list : {tree.dir / "list.csv", tree.dst + "/list.csv"}) {
    SCOPED_TRACE(list);
    // Takes away what the first pass wrote, so that for the second list the folder is again
    // missing at the start.
    std::filesystem::remove_all(tree.dst);
    const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--csv", list});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(list), expected);
    EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a;  \n  int b; \n");
  }
  // No temporary file stays beside the list.
  std::vector<std::string> left;
  // Looks only at the top folder, not below it, so this covers the lists written there and not the
  // one in dst.
  for (const auto& entry : std::filesystem::directory_iterator(tree.dir.Path()))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) left.push_back(entry.path());
  EXPECT_TRUE(left.empty());
}

TEST(ConvertCli, SameFolderNeedsYes) {
  Tree tree;
  const std::string before = ReadBytes(tree.src + "/a.c");
  // Without --yes the run stops with status 1 and leaves the source as it was, which the
  // comparison with `before` shows.
  Result r = RunCli(tree.dir, {"convert", tree.src, tree.src});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("読込元フォルダと保存先フォルダが同じです。"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(tree.src + "/a.c"), before);

  r = RunCli(tree.dir, {"convert", tree.src, tree.src, "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With --yes the sources themselves are overwritten; plain.c, which has no comment, keeps its
  // bytes.
  EXPECT_EQ(ReadBytes(tree.src + "/a.c"), "int a;  \n  int b; \n");
  EXPECT_EQ(ReadBytes(tree.src + "/plain.c"), "int plain;\n");
}

TEST(ConvertCli, FailuresAndBadUsage) {
  Tree tree;
  WriteBytes(tree.dir / "file", "x");
  // "file" is a plain file, so no folder can be made below it, whatever the user's rights.
  Result r = RunCli(tree.dir, {"convert", tree.src, tree.dir / "file/out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("保存先フォルダが作成できませんでした。"), std::string::npos) << r.err;

  r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--verbose"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("変換が終了しました"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/plain.c コピーしました。"), std::string::npos) << r.err;

  // --dest is refused here, although check takes it: convert has its destination as the second
  // operand. dst exists by now from the run above, so only the status is checked.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"convert", tree.src},
           {"convert", tree.src, tree.dst, "extra"},
           {"convert", tree.src, tree.dst, "--no-such-flag"},
           {"convert", tree.src, tree.dst, "--dest", tree.dir / "elsewhere"},
           {"convert", tree.dir / "missing", tree.dst},
       }) {
    SCOPED_TRACE(args.back());
    r = RunCli(tree.dir, args);
    EXPECT_EQ(r.status, 2);
  }
}

}  // namespace
