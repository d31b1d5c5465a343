// larkspire-cli: argument parsing, the terminal host, and the program run
// end to end on small trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "analysis/scan_test_support.h"
#include "cli/cli_args.h"
#include "cli/terminal_host.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace larkspire {
namespace {

using scantest::ReadBytes;
using scantest::TempDir;
using scantest::WriteBytes;

// A refused row is checked only for the false return and a filled error; what args holds after a
// failure is left open, so the loop goes on before looking at it.
TEST(ParseArgs, OptionsAnywhereValuesBothWays) {
  // The second field names the option's value: csv has one and so needs a value, verbose leaves it
  // empty and is a flag.
  const cli::TOptionSpec csv{"csv", "FILE", ""}, verbose{"verbose", "", ""};
  const std::vector<const cli::TOptionSpec*> specs = {&csv, &verbose};
  // Only the first "=" splits a word, so --csv=a=b.csv gives a=b.csv. After a bare "--" even
  // --verbose is an operand, and so is a lone "-".
  const struct {
    std::vector<std::string> words;
    bool ok;
    std::vector<std::string> operands;
    const char* csvValue;  // nullptr: not given
    bool verbose;
  } cases[] = {
      {{"src"}, true, {"src"}, nullptr, false},
      {{"--verbose", "src", "--csv", "out.csv"}, true, {"src"}, "out.csv", true},
      {{"src", "--csv=a=b.csv"}, true, {"src"}, "a=b.csv", false},
      {{"--", "--verbose"}, true, {"--verbose"}, nullptr, false},
      {{"-"}, true, {"-"}, nullptr, false},
      {{"--csv"}, false, {}, nullptr, false},               // value missing
      {{"--bogus"}, false, {}, nullptr, false},             // unknown
      {{"-x"}, false, {}, nullptr, false},                  // unknown short option
      {{"--verbose=1"}, false, {}, nullptr, false},         // a flag takes no value
      {{"--csv", "a", "--csv", "b"}, false, {}, nullptr, false},  // twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    cli::TParsedArgs args;
    std::string error;
    EXPECT_EQ(cli::ParseArgs(c.words, specs, args, error), c.ok);
    // The error text is filled exactly when parsing fails; a text left behind by a success fails
    // here too.
    EXPECT_EQ(error.empty(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(args.operands, c.operands);
    const std::string* value = args.Value("csv");
    // Presence is compared first and the text only when both sides have one, so a mismatch shows
    // as a failed check and not as a null dereference.
    EXPECT_EQ(value != nullptr, c.csvValue != nullptr);
    if (value && c.csvValue) {
      EXPECT_EQ(*value, c.csvValue);
    }
    EXPECT_EQ(args.Flag("verbose"), c.verbose);
  }
}

TEST(TerminalHost, CtrlCSetsTheAbortFlagAndBoxesGoToTheStream) {
  ScriptedHost scripted;
  TForm1Controls form(scripted);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  {
    // The host lives in a block of its own, so it is gone before the stream is read back and
    // closed.
    cli::TerminalHost host({false, false, false}, err);
    host.Watch(&form);
    // With no caption the text is printed alone; the next box shows its caption before the text,
    // with a colon between.
    EXPECT_EQ(host.MessageBox(u"開いて宜しいですか？", u"", TMsgButtons::YesNo, TMsgIcon::None), TModalResult::No);
    EXPECT_EQ(host.MessageBox(u"中断しました", u"Larkspire", TMsgButtons::OK, TMsgIcon::None), TModalResult::OK);
    EXPECT_FALSE(host.StartProgram("/bin/true", {}));
    ::raise(SIGINT);
    // SIGINT would end the process by default, so the host must have taken it over before the
    // raise. The flag is looked at only after the pump, which leaves open whether the handler or
    // ProcessMessages sets it.
    host.ProcessMessages();
    EXPECT_EQ(form.abortFlag, 1);
  }
  // The same stream was just written, and C asks for a repositioning call before it may be read.
  std::rewind(err);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, err);
  std::fclose(err);
  // The match is exact, so it also shows that StartProgram and the signal wrote nothing to the
  // stream.
  EXPECT_EQ(std::string(buffer, n), "開いて宜しいですか？\nLarkspire: 中断しました\n");

  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  {
    // Only the first switch differs from the host above, and it alone turns the answer to a YesNo
    // box from No to Yes.
    cli::TerminalHost yes({true, false, false}, sink);
    EXPECT_EQ(yes.MessageBox(u"?", u"", TMsgButtons::YesNo, TMsgIcon::None), TModalResult::Yes);
  }
  std::fclose(sink);
}

// The progress line: files, rows and the tail of the file name in the
// width of the terminal (80 columns where the width is unknown), cleared
// before a message; nothing without a run, nothing when not asked for.
TEST(TerminalHost, ProgressLineFitsAndIsClearedBeforeMessages) {
  ScriptedHost scripted;
  TForm1Controls form(scripted);
  // Runs `act` on a new host over an empty stream and returns every byte written, those of the
  // host's destructor included. The form is shared by all the calls, so a run started in one is
  // still going in the next.
  const auto output = [&form](bool progress, const std::function<void(cli::TerminalHost&)>& act) {
    std::FILE* err = std::tmpfile();
    {
      cli::TerminalHost host({false, false, progress}, err);
      host.Watch(&form);
      act(host);
    }
    std::rewind(err);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) out.append(buffer, n);
    std::fclose(err);
    return out;
  };
  // The pump draws on the first call that reads the clock.
  const auto pump = [](cli::TerminalHost& host) {
    // 64 calls are taken as enough to reach one that reads the clock.
    for (int i = 0; i < 64; ++i) host.ProcessMessages();
  };
  // The path alone is longer than 80 columns, so its head has to be cut; full-width characters at
  // the end show whether columns or characters are counted.
  const std::string name = "/src/" + std::string(100, 'x') + "/深い/ファイル.c";
  const auto drawAndTell = [&](cli::TerminalHost& host) {
    form.Progress.Start(12);
    // Nine grid rows are expected to show as "7 rows": two of them are not counted.
    form.StringGrid1.SetRowCount(9);
    form.Progress.SetFile(3, PathToText(name));
    pump(host);
    host.MessageBox(u"中断しました", u"Larkspire", TMsgButtons::OK, TMsgIcon::None);
  };
  const std::string shown = output(true, drawAndTell);
  const std::string line = "3/12 files  7 rows  ...";
  // "\r\x1b[K" goes back to the first column and erases the line. rfind from position 0 can match
  // only at the start, so nothing may come before the first drawing.
  ASSERT_EQ(shown.rfind("\r\x1b[K" + line, 0), 0u) << shown;
  const std::size_t end = shown.find("\r\x1b[KLarkspire: 中断しました\n");
  ASSERT_NE(end, std::string::npos) << shown;
  // Skips the four bytes of "\r\x1b[K" and stops at the clearing before the message. A second
  // drawing in between would end up in `drawn` and break the width check.
  const std::string drawn = shown.substr(4, end - 4);
  EXPECT_TRUE(drawn.ends_with("/深い/ファイル.c")) << drawn;
  // 79 columns, the six full-width characters taking two each.
  EXPECT_EQ(DecodeUtf8(drawn).size() + 6, 79u) << drawn;

  // With progress off not even the clearing sequence may appear before the message.
  EXPECT_EQ(output(false, drawAndTell), "Larkspire: 中断しました\n");
  // Ends the run that drawAndTell started in the shared form; the last check needs a form without
  // a run, as its host has progress on.
  form.Progress.Finish();
  EXPECT_EQ(output(true, pump), "");
}

// The program run in a shell: exit status, standard output and error.
struct CliRun {
  int status = -1;
  std::string out, err;
};

struct CliTest : ::testing::Test {
  TempDir dir;

  // Inside single quotes the shell takes all but the quote itself literally, so that one closes
  // the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  static std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
  }

  // The shell empties both files at each call, so a second Run in one test sees only its own
  // output. They lie in `dir` beside src, where a check of src does not meet them.
  CliRun Run(const std::vector<std::string>& words) {
    std::string command = Quote(LARKSPIRE_CLI);
    for (const std::string& word : words) command += " " + Quote(word);
    command += " >" + Quote(dir / "stdout") + " 2>" + Quote(dir / "stderr") + " </dev/null";
    CliRun run;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadBytes(dir / "stdout");
    run.err = ReadBytes(dir / "stderr");
    return run;
  }

  // CSV lines decoded from cp932, the line breaks dropped.
  static std::vector<std::string> Lines(const std::string& csv) {
    std::vector<std::string> lines;
    for (const UString& line : SplitLines(DecodeCp932(csv))) lines.push_back(ToUtf8(line));
    return lines;
  }
};

const std::string kHeader =
    "\"実行\",\"チェック\",\"ファイル名\",\"開始行\",\"終了行\",\"開始位置\",\"終了位置\",\"内容\",\"コメント記号\","
    "\"文字コード\",\"改行コード\",\"EOFコード\",\"更新日時\",\"ファイルサイズ\",";
const std::string kEmptyRow = R"("","","","","","","","","","","","","","",)";

// The fields of a data line that do not depend on the clock.
std::string Stable(const std::string& line) {
  // Copies the line without field 12, counted from 0, which is 更新日時. Every field must end in a
  // quote and a comma, the last one too, and none may hold that pair inside, since the pair is
  // what splits the line.
  std::string out;
  std::size_t field = 0, pos = 0;
  while (pos < line.size()) {
    const std::size_t end = line.find("\",", pos);
    if (field != 12) out += line.substr(pos, end + 2 - pos);
    pos = end + 2;
    ++field;
  }
  return out;
}

TEST_F(CliTest, CheckWritesTheListToStandardOutput) {
  WriteBytes(dir / "src/a.c", "int a; // one\n/* two\n three */\n");
  WriteBytes(dir / "src/sub/b.h", "plain\n");
  WriteBytes(dir / "src/c.jpg", "// no\n");
  const CliRun run = Run({"check", dir / "src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string a = dir / "src/a.c", b = dir / "src/sub/b.h";
  const std::vector<std::string> lines = Lines(run.out);
  // The header, two comments of a.c, one row for b.h and the empty row; c.jpg gives none although
  // it holds a comment.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], kHeader);
  // Lines count from 0 and positions from 1: seven characters come before the "//", so it starts
  // at 8, and the line ends at 13. The size is 14 + 7 + 10 = 31 bytes.
  EXPECT_EQ(Stable(lines[1]), "\"\",\"1\",\"" + a + "\",\"0\",\"0\",\"8\",\"13\",\"int a; // one\",\"//\",\"\",\"LF\",\"LF\",\"31\",");
  EXPECT_EQ(Stable(lines[2]), "\"\",\"1\",\"" + a + "\",\"1\",\"2\",\"1\",\"8\",\"/* two\",\"/* */\",\"\",\"LF\",\"LF\",\"31\",");
  // A file without comments still gets a row, with コメントなし in the marker's field.
  EXPECT_EQ(Stable(lines[3]), "\"\",\"1\",\"" + b + "\",\"0\",\"\",\"0\",\"\",\"0\",\"コメントなし\",\"\",\"LF\",\"LF\",\"6\",");
  EXPECT_EQ(lines[4], kEmptyRow);
  // Lines drops the line breaks, so the CRLF is checked on the raw bytes.
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
}

TEST_F(CliTest, OptionsShapeTheRun) {
  WriteBytes(dir / "src/a.c", "// KEEP\n");
  WriteBytes(dir / "src/b.sh", "echo # note\n");
  WriteBytes(dir / "src/sub/c.c", "// c\n");
  // The INI as the window writes it, in cp932.
  const std::string ini = EncodeCp932(
      u"[WORDS]\r\nLIST[0]=KEEP\r\n[LNGTYP0]\r\nCHECK=1\r\nEXT=sh\r\nLANGUAGE=Shell\r\nMLSTWD=\r\nMLEDWD=\r\n"
      u"SGLWD=#\r\n[LNGTYP1]\r\nCHECK=1\r\nEXT=c\r\nLANGUAGE=C\r\nMLSTWD=/*\r\nMLEDWD=*/\r\nSGLWD=//\r\n");
  WriteBytes(dir / "settings.ini", ini);
  ::chmod((dir / "settings.ini").c_str(), 0444);
  const CliRun run = Run({"check", "--no-subfolders", dir / "src", "--settings", dir / "settings.ini", "--csv",
                          dir / "list.csv", "--verbose"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(dir / "src/a.c" + "  検索中..."), std::string::npos);
  EXPECT_NE(run.err.find("2行見つかりました。"), std::string::npos);
  const std::vector<std::string> lines = Lines(ReadBytes(dir / "list.csv"));
  // The header, a.c, b.sh and the empty row: --no-subfolders leaves out sub/c.c.
  ASSERT_EQ(lines.size(), 4u);
  // Eight characters cover the two empty fields, the next opening quote and the slash of the
  // absolute path.
  EXPECT_EQ(lines[1].substr(0, 8), "\"\",\"\",\"/");  // excluded: mark empty
  EXPECT_NE(lines[2].find("\"echo # note\",\"#\""), std::string::npos);
  // The settings file is only read.
  EXPECT_EQ(ReadBytes(dir / "settings.ini"), ini);
}

TEST_F(CliTest, AnEmptyListStillGivesTheHeaderAndTheEmptyRow) {
  std::filesystem::create_directories(dir / "src");
  WriteBytes(dir / "src/empty.c", "");
  const CliRun run = Run({"check", dir / "src"});
  // A file passed over does not make the run fail.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{kHeader, kEmptyRow}));
  // The message box of the empty file goes to standard error, naming it,
  // and the summary says a file was passed over.
  EXPECT_EQ(run.err, "Larkspire: ファイルが読み込めませんでした。\n" + (dir / "src/empty.c") +
                         "\n空のファイルです\nlarkspire-cli: 1 file or folder passed over (see the lines above)\n");
}

TEST_F(CliTest, UpdatedOnlyComparesWithTheDestination) {
  WriteBytes(dir / "src/a.c", "// a\n");
  WriteBytes(dir / "src/b.c", "// b\n");
  WriteBytes(dir / "dst/b.c", "// b\n");
  // An hour ahead makes the copy of b.c clearly newer than its source, whatever the file system's
  // time resolution. a.c has no copy at all, so it is the one row left.
  const timespec later[2] = {{std::time(nullptr) + 3600, 0}, {std::time(nullptr) + 3600, 0}};
  ::utimensat(AT_FDCWD, (dir / "dst/b.c").c_str(), later, 0);
  const CliRun run = Run({"check", dir / "src", "--updated-only", "--dest", dir / "dst"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find(dir / "src/a.c"), std::string::npos);
}

TEST_F(CliTest, BadUsageExitsWith2) {
  std::filesystem::create_directories(dir / "src");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"check"},
      {"check", dir / "src", dir / "src"},
      {"check", dir / "missing"},
      {"check", dir / "src", "--bogus"},
      {"check", dir / "src", "--csv"},
      {"check", dir / "src", "--updated-only"},
      {"check", dir / "src", "--settings", dir / "missing.ini"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const CliRun run = Run(words);
    // Status 2 covers a missing folder or settings file as well as wrong words; a write that fails
    // later gives 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST_F(CliTest, AFailedWriteExitsWith1) {
  WriteBytes(dir / "src/a.c", "// a\n");
  // A folder in the list's place stops the write even for a user whom file permissions do not
  // stop.
  std::filesystem::create_directories(dir / "taken.csv");
  const CliRun run = Run({"check", dir / "src", "--csv", dir / "taken.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("taken.csv"), std::string::npos);
}

TEST_F(CliTest, HelpAndVersion) {
  CliRun run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("larkspire-cli check SRC"), std::string::npos);
  // Help is given although SRC is missing, which alone would be bad usage.
  run = Run({"check", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--updated-only"), std::string::npos);
  // Options are told by what they do, never by the window's designer
  // names, and each text starts in its column.
  for (const char* command : {"check", "convert"}) {
    SCOPED_TRACE(command);
    run = Run({command, "--help"});
    EXPECT_EQ(run.out.find("CheckBox"), std::string::npos) << run.out;
    for (std::size_t at = run.out.find("\n  --"); at != std::string::npos; at = run.out.find("\n  --", at + 1)) {
      const std::size_t end = run.out.find('\n', at + 1);
      const std::string line = run.out.substr(at + 1, end - at - 1);
      // The search starts just after "  --". No space from there on means the name fills the line
      // and its text follows below, indented by 21. An option that shows a value has a space, so
      // its text must start on the same line.
      if (line.find(' ', 4) == std::string::npos) {
        EXPECT_EQ(run.out.substr(end + 1, 21), std::string(21, ' ')) << line;  // the text on the next line
      } else {
        EXPECT_TRUE(line.size() > 21 && line[20] == ' ' && line[21] != ' ') << line;
      }
    }
  }
  run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("larkspire-cli ") + LARKSPIRE_VERSION_TEXT + "\n");
}

}  // namespace
}  // namespace larkspire
