#pragma once
// larkspire-cli run as a program: standard output and error caught in
// files of a temporary folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace larkspire::clitest {

struct Result {
  int status = -1;  // the exit status; -1 when ended by a signal
  std::string out, err;
};

// Starts larkspire-cli with `args` (standard input empty); 0 on failure.
// Standard error goes to `stderrFd` when one is given (a terminal), which
// the program then holds alone, as it does `otherFd` not at all.
inline pid_t SpawnCli(const testsupport::TempDir& dir, const std::vector<std::string>& args, int stderrFd = -1,
                      int otherFd = -1) {
  const std::string outPath = dir / "cli.out", errPath = dir / "cli.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (stderrFd < 0) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, stderrFd);
  }
  if (otherFd >= 0) posix_spawn_file_actions_addclose(&actions, otherFd);
  std::vector<std::string> words = {LARKSPIRE_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a program started by SpawnCli and collects what it wrote.
inline Result WaitCli(const testsupport::TempDir& dir, pid_t pid) {
  Result result;
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  result.out = testsupport::ReadBytes(dir / "cli.out");
  result.err = testsupport::ReadBytes(dir / "cli.err");
  return result;
}

inline Result RunCli(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  return WaitCli(dir, SpawnCli(dir, args));
}

}  // namespace larkspire::clitest
