// larkspire-cli: the command-line front end. It picks the command, answers
// --help and --version, and leaves everything else to the command.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/allocator.h"
#include "cli/commands.h"

#ifndef LARKSPIRE_VERSION
#define LARKSPIRE_VERSION ""
#endif

namespace larkspire::cli {

namespace {

void PrintOptions(std::FILE* out, std::span<const TOptionSpec* const> options) {
  for (const TOptionSpec* option : options) {
    std::string left("--");
    left.append(option->name);
    if (!option->valueName.empty()) left.append(" ").append(option->valueName);
    // A name too long for the column puts its text on a line of its own.
    if (left.size() > 18) std::fprintf(out, "  %s\n%21s", left.c_str(), "");
    else std::fprintf(out, "  %-18s ", left.c_str());
    std::fprintf(out, "%.*s\n", static_cast<int>(option->help.size()), option->help.data());
  }
}

void PrintUsage(std::FILE* out) {
  std::fputs("Usage: larkspire-cli COMMAND ARGUMENTS [options]\n\n"
             "Removes comments from source trees; the same engine as the Larkspire window.\n\n"
             "Commands:\n",
             out);
  for (const TCliCommand& command : CliCommands()) {
    std::fprintf(out, "  larkspire-cli %.*s\n      %.*s\n", static_cast<int>(command.synopsis.size()),
                 command.synopsis.data(), static_cast<int>(command.summary.size()), command.summary.data());
  }
  std::fputs("\nRun 'larkspire-cli COMMAND --help' for the options of a command.\n"
             "  --help             show this text\n"
             "  --version          show the version\n"
             "\nExit status: 0 done, 1 the run failed or was aborted, 2 bad usage,\n"
             "3 done with --strict but files or folders were passed over.\n",
             out);
}

void PrintCommandHelp(const TCliCommand& command) {
  std::printf("Usage: larkspire-cli %.*s\n  %.*s\n\nOptions:\n", static_cast<int>(command.synopsis.size()),
              command.synopsis.data(), static_cast<int>(command.summary.size()), command.summary.data());
  PrintOptions(stdout, command.options);
  std::puts("  --help             show this text");
}

bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

int Main(const std::vector<std::string>& words) {
  if (words.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& first = words.front();
  if (first == "--help" || first == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (first == "--version") {
    std::printf("larkspire-cli %s\n", LARKSPIRE_VERSION);
    return kExitOk;
  }
  const auto commands = CliCommands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&first](const TCliCommand& c) { return c.name == first; });
  if (command == commands.end()) return UsageError("unknown command " + first);

  const std::vector<std::string> rest(words.begin() + 1, words.end());
  if (AsksForHelp(rest)) {
    PrintCommandHelp(*command);
    return kExitOk;
  }
  TParsedArgs args;
  std::string error;
  if (!ParseArgs(rest, command->options, args, error)) return UsageError(error);
  return command->run(args);
}

}  // namespace

}  // namespace larkspire::cli

int main(int argc, char** argv) {
  larkspire::TuneAllocator();
  const std::vector<std::string> words(argv + 1, argv + argc);
  return larkspire::cli::Main(words);
}
