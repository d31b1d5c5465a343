#pragma once
// The commands of larkspire-cli. A command is one function in a file of its
// own, registered by one row of the table in commands.cpp.

#include <span>
#include <string_view>

#include "cli/cli_args.h"

namespace larkspire::cli {

struct TCliCommand {
  std::string_view name;
  std::string_view synopsis;  // what follows the program name in the usage
  std::string_view summary;   // one line
  // Every option the command accepts, common ones included.
  std::span<const TOptionSpec* const> options;
  // Validates `args`, runs, and returns the exit status.
  int (*run)(const TParsedArgs& args);
};

// The registered commands, in the order the usage lists them.
std::span<const TCliCommand> CliCommands();

// What the program does, and what each exit status means: the usage and
// the man page both say it from here.
inline constexpr std::string_view kCliDescription =
    "Removes comments from source trees; the same engine as the Larkspire window.";
struct TExitStatus {
  int status;
  std::string_view meaning;
};
inline constexpr TExitStatus kExitStatuses[] = {
    {kExitOk, "done"},
    {kExitFailure, "the run failed or was aborted"},
    {kExitUsage, "bad usage"},
    {kExitSkipped, "done with --strict but files or folders were passed over"},
};

// The options shared by the run commands (see cli_session.h).
extern const TOptionSpec kOptSettings, kOptNoSubfolders, kOptUpdatedOnly, kOptDest, kOptVerbose, kOptCsv, kOptYes,
    kOptStrict, kOptSafeLexing, kOptPlainLexing, kOptRemoveWorking, kOptQuiet, kOptFormat, kOptOutput, kOptJobs;

// The commands.
int RunCheckCommand(const TParsedArgs& args);
int RunConvertCommand(const TParsedArgs& args);
// Every option of the convert command.
std::span<const TOptionSpec* const> ConvertCommandOptions();

}  // namespace larkspire::cli
