// larkspire-cli with --safe-lexing, run as a program.
#include <gtest/gtest.h>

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

TEST(SafeLexingCli, TheFlagTurnsItOnForCheckAndConvert) {
  const struct {
    std::vector<std::string> flags;
    const char* settings;  // a settings file given with --settings, or none
    const char* converted;
    const char* startPos;  // of the one row, in the list
  } cases[] = {
      {{"--safe-lexing"}, nullptr, kSafe, "\"21\""},
      {{}, nullptr, kToday, "\"17\""},
      // The CLI takes its options from its flags, not from the window's
      // stored box.
      {{}, "[OPTION]\r\nSAFELEXING=1\r\n", kToday, "\"17\""},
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
    EXPECT_NE(r.out.find("--safe-lexing"), std::string::npos) << r.out;
  }
}

}  // namespace
