// larkspire-cli's readings, run as a program: safe by default,
// --plain-lexing for the earlier one, --safe-lexing still taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace {

using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

// A regex that holds two slashes: the plain reading cuts it in two.
constexpr char kSource[] = "const re = /^\\/\\//; // two slashes\n";
constexpr char kSafe[] = "const re = /^\\/\\//; \n";
constexpr char kToday[] = "const re = /^\\/\\\n";

TEST(SafeLexingCli, SafeByDefaultAndPlainOnAFlag) {
  const struct {
    std::vector<std::string> flags;
    const char* settings;  // a settings file given with --settings, or none
    const char* converted;
    const char* startPos;  // of the one row, in the list
  } cases[] = {
      {{}, nullptr, kSafe, "\"21\""},
      {{"--safe-lexing"}, nullptr, kSafe, "\"21\""},
      {{"--plain-lexing"}, nullptr, kToday, "\"17\""},
      // The CLI takes its options from its flags, not from the window's
      // stored box.
      {{}, "[OPTION]\r\nSAFELEXING=0\r\n", kSafe, "\"21\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? (c.settings ? "settings only" : "no flag") : c.flags[0]);
    TempDir dir;
    const std::string src = dir / "src", dst = dir / "dst";
    WriteBytes(src + "/a.js", kSource);
    std::vector<std::string> extra = c.flags;
    if (c.settings) {
      WriteBytes(dir / "Larkspire.ini", c.settings);
      extra.insert(extra.end(), {"--settings", dir / "Larkspire.ini"});
    }
    std::vector<std::string> check = {"check", src, "--csv", dir / "list.csv"};
    check.insert(check.end(), extra.begin(), extra.end());
    Result r = RunCli(dir, check);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadBytes(dir / "list.csv").find(std::string(",\"0\",\"0\",") + c.startPos + ","), std::string::npos);
    std::vector<std::string> convert = {"convert", src, dst};
    convert.insert(convert.end(), extra.begin(), extra.end());
    r = RunCli(dir, convert);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dst + "/a.js"), c.converted);
  }
}

TEST(SafeLexingCli, HelpNamesTheFlag) {
  for (const char* command : {"check", "convert"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    const Result r = RunCli(dir, {command, "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--safe-lexing", "--plain-lexing", "--remove-working-comments"})
      EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
  }
  TempDir dir;
  const Result both = RunCli(dir, {"check", dir.Path(), "--safe-lexing", "--plain-lexing"});
  EXPECT_EQ(both.status, 2) << both.err;
}

// Comments that do work stay by default, listed unticked; the flag cuts
// them like any other. GCC then still builds the C file with
// -Werror=implicit-fallthrough.
TEST(SafeLexingCli, WorkingCommentsStayUnlessTheFlagSaysOtherwise) {
  // A docblock that names its licence after a hundred lines of prose.
  std::string prose;
  for (int i = 0; i < 120; ++i) prose += " * line " + std::to_string(i) + "\n";
  const std::string docblock = "/**\n * Doc\n" + prose + " * @license MIT\n */\n";
  const struct {
    std::string name;
    std::string source;
    std::string kept;  // by default
    std::string cut;   // with --remove-working-comments
  } files[] = {
      {"long.php", "<?php\n" + docblock + "class A {} // c\n", "<?php\n" + docblock + "class A {} \n",
       "<?php\nclass A {} \n"},
      {"a.rb", "# frozen_string_literal: true\n# note\nputs 'x' # say\n",
       "# frozen_string_literal: true\nputs 'x' \n", "puts 'x' \n"},
      // Only a working comment: the file is written all the same.
      {"m.rb", "# frozen_string_literal: true\n\nputs 1\n", "# frozen_string_literal: true\nputs 1\n", "puts 1\n"},
      {"page.xml", "<!--[if IE]><p>old</p><![endif]-->\n<!--#include virtual=\"f.html\" -->\n<!-- note -->\n<p>x</p>\n",
       "<!--[if IE]><p>old</p><![endif]-->\n<!--#include virtual=\"f.html\" -->\n<p>x</p>\n", "<p>x</p>\n"},
      {"b.js", "/*! lib v1 | MIT */\nimport(/* webpackChunkName: \"a\" */ './a'); // load\n",
       "/*! lib v1 | MIT */\nimport(/* webpackChunkName: \"a\" */ './a'); \n", "import( './a'); \n"},
      {"c.c",
       "int f(int x) {\n  switch (x) {\n  case 1:\n    x++;\n    /* fall through */\n  case 2:\n    return x; // two\n"
       "  }\n  return 0;\n}\n",
       "int f(int x) {\n  switch (x) {\n  case 1:\n    x++;\n    /* fall through */\n  case 2:\n    return x; \n"
       "  }\n  return 0;\n}\n",
       "int f(int x) {\n  switch (x) {\n  case 1:\n    x++;\n  case 2:\n    return x; \n  }\n  return 0;\n}\n"},
  };
  TempDir dir;
  const std::string src = dir / "src";
  for (const auto& f : files) WriteBytes(src + "/" + f.name, f.source);
  const Result converted = RunCli(dir, {"convert", src, dir / "kept", "--verbose"});
  ASSERT_EQ(converted.status, 0);
  // The convert log names them once per file.
  EXPECT_NE(converted.err.find(src + "/a.rb 動作に必要なコメント 1 個を残しました (Ruby のマジックコメント 1)。"),
            std::string::npos)
      << converted.err;
  const Result r = RunCli(dir, {"check", src, "--verbose", "--csv", dir / "list.csv"});
  EXPECT_NE(r.err.find("動作に必要なコメント"), std::string::npos) << r.err;
  // The CSV keeps its columns: "実行" stays empty, the mark says "".
  EXPECT_NE(ReadBytes(dir / "list.csv").find("\"\",\"\",\"" + src + "/a.rb\",\"0\""), std::string::npos);
  const Result jsonl = RunCli(dir, {"check", src, "--format", "jsonl"});
  EXPECT_NE(jsonl.out.find("\"ticked\":false,\"no_comments\":false,\"kept\":\"Ruby のマジックコメント\"}"),
            std::string::npos)
      << jsonl.out;
  EXPECT_NE(jsonl.out.find("\"ticked\":true,\"no_comments\":false,\"kept\":null}"), std::string::npos);
  ASSERT_EQ(RunCli(dir, {"convert", src, dir / "cut", "--remove-working-comments"}).status, 0);
  // The same through the grid (a bulk flag that changes nothing here),
  // and by the lists saved before: they do not carry why a row is
  // unticked, the list's scan finds it again.
  ASSERT_EQ(RunCli(dir, {"convert", src, dir / "grid", "--keep-japanese"}).status, 0);
  WriteBytes(dir / "list.jsonl", jsonl.out);
  for (const char* list : {"list.csv", "list.jsonl"}) {
    const Result listed = RunCli(dir, {"convert", src, dir / list + ".out", "--list", dir / list, "--verbose"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.err.find(src + "/m.rb 動作に必要なコメント 1 個を残しました"), std::string::npos) << listed.err;
  }
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(ReadBytes(dir / "kept/" + f.name), f.kept);
    EXPECT_EQ(ReadBytes(dir / "grid/" + f.name), f.kept);
    EXPECT_EQ(ReadBytes(dir / "list.csv.out/" + f.name), f.kept);
    EXPECT_EQ(ReadBytes(dir / "list.jsonl.out/" + f.name), f.kept);
    EXPECT_EQ(ReadBytes(dir / "cut/" + f.name), f.cut);
  }
  const std::string gcc = "gcc -c -Wimplicit-fallthrough -Werror -o /dev/null ";
  if (std::system("gcc --version >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system((gcc + dir / "kept/c.c").c_str()), 0);
    EXPECT_NE(std::system((gcc + dir / "cut/c.c" + " 2>/dev/null").c_str()), 0);
  }
}

}  // namespace
