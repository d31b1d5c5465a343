// larkspire-cli's progress line on standard error: drawn on a terminal (a
// pseudo-terminal here), never into a file or pipe, never with --quiet, and
// never in the way of the messages.
#include <pty.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "cli_run.h"

namespace larkspire::clitest {
namespace {

using testsupport::TempDir;

// Standard error on a terminal `columns` wide; standard output to a file.
Result RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args, int columns) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  Result result;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  const pid_t pid = SpawnCli(dir, args, slave, master);
  ::close(slave);
  // Read while it runs (a full terminal would stop it), until the last
  // writer is gone.
  std::string sent;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) sent.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  ::close(master);
  result = WaitCli(dir, pid);
  result.err = std::move(sent);
  return result;
}

// Many files of many lines, and an empty one whose box comes mid-run.
void WriteTree(const std::string& src) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "int v" + std::to_string(i) + "; // c" + std::to_string(i) + "\n";
  for (int i = 0; i < 40; ++i) testsupport::WriteBytes(src + "/f" + std::to_string(100 + i) + ".c", text);
  testsupport::WriteBytes(src + "/f120_empty.c", "");
}

constexpr char kClear[] = "\r\x1b[K";

// What a terminal was sent: the progress drawings (each from a clearing to
// the next carriage return that ends no line) and the rest, with the
// terminal's CR LF read as LF.
struct Drawn {
  std::vector<std::string> drawings;
  std::string messages;
};
Drawn Split(const std::string& sent) {
  Drawn out;
  std::size_t pos = 0;
  while (pos < sent.size()) {
    if (sent.compare(pos, 4, kClear) == 0) {
      pos += 4;
      const std::size_t next = sent.find('\r', pos);
      if (next == std::string::npos || sent.compare(next, 2, "\r\n") != 0) {
        const std::size_t end = next == std::string::npos ? sent.size() : next;
        if (end > pos) out.drawings.push_back(sent.substr(pos, end - pos));
        pos = end;
      }
      continue;
    }
    if (sent.compare(pos, 2, "\r\n") == 0) {
      out.messages += '\n';
      pos += 2;
      continue;
    }
    out.messages += sent[pos++];
  }
  return out;
}

TEST(ProgressLine, OnATerminalOnlyAndNeverAcrossAMessage) {
  TempDir dir;
  WriteTree(dir / "src");
  const std::string csv = dir / "list.csv";
  const std::vector<std::vector<std::string>> commands = {
      {"check", dir / "src", "--csv", csv},
      {"convert", dir / "src", dir / "dst", "--csv", csv},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    // Into a file: the same bytes with and without --quiet, and no
    // terminal control at all.
    std::vector<std::string> quiet = command;
    quiet.push_back("--quiet");
    const Result plain = RunCli(dir, command);
    const Result plainQuiet = RunCli(dir, quiet);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, plainQuiet.err);
    EXPECT_EQ(plain.err.find_first_of("\r\x1b"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("f120_empty.c"), std::string::npos) << plain.err;

    const int columns = 50;
    const Result shown = RunOnTerminal(dir, command, columns);
    EXPECT_EQ(shown.status, 0);
    ASSERT_NE(shown.err.find(kClear), std::string::npos) << shown.err;
    // How far it got at each drawing depends on the clock.
    EXPECT_NE(shown.err.find(" files  "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" rows"), std::string::npos) << shown.err;
    // Each drawing fits in the width; every message line starts at the left
    // edge (after a clearing or a line break), and with the drawings taken
    // out the terminal holds what the file held.
    const Drawn split = Split(shown.err);
    ASSERT_FALSE(split.drawings.empty());
    for (const std::string& drawing : split.drawings)
      EXPECT_LE(static_cast<int>(drawing.size()), columns - 1) << drawing;  // ASCII names: a byte a column
    for (const std::string message : {"Larkspire: ", "larkspire-cli: "}) {
      for (std::size_t at = shown.err.find(message); at != std::string::npos; at = shown.err.find(message, at + 1)) {
        const std::string before = shown.err.substr(at >= 4 ? at - 4 : 0, std::min<std::size_t>(at, 4));
        EXPECT_TRUE(at == 0 || before == kClear || before.back() == '\n') << shown.err.substr(0, at + 40);
      }
    }
    EXPECT_EQ(split.messages, plain.err);

    const Result silent = RunOnTerminal(dir, quiet, columns);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err.find('\x1b'), std::string::npos) << silent.err;
    EXPECT_NE(silent.err.find("f120_empty.c"), std::string::npos) << silent.err;
  }
}

}  // namespace
}  // namespace larkspire::clitest
