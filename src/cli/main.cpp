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

// The help text starts at column 21, counted from 0: two spaces, the name padded to 18 and one
// space, or 21 spaces on a new line. "--csv FILE" has 10 characters and is padded;
// "--keep-japanese-line-start" has 26 and gets a line of its own.
void PrintOptions(std::FILE* out, std::span<const TOptionSpec* const> options) {
  for (const TOptionSpec* option : options) {
    std::string left("--");
    left.append(option->name);
    if (!option->valueName.empty()) left.append(" ").append(option->valueName);
    // A name too long for the column puts its text on a line of its own.
    if (left.size() > 18) std::fprintf(out, "  %s\n%21s", left.c_str(), "");
    else std::fprintf(out, "  %-18s ", left.c_str());
    // The help text is passed with its length, so it need not end in a null character.
    std::fprintf(out, "%.*s\n", static_cast<int>(option->help.size()), option->help.data());
  }
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Usage: larkspire-cli COMMAND ARGUMENTS [options]\n\n%.*s\n\nCommands:\n",
               static_cast<int>(kCliDescription.size()), kCliDescription.data());
  for (const TCliCommand& command : CliCommands()) {
    std::fprintf(out, "  larkspire-cli %.*s\n      %.*s\n", static_cast<int>(command.synopsis.size()),
                 command.synopsis.data(), static_cast<int>(command.summary.size()), command.summary.data());
  }
  std::fputs("\nRun 'larkspire-cli COMMAND --help' for the options of a command.\n"
             "  --help             show this text\n"
             "  --version          show the version\n",
             out);
  // "Exit status: 0 done, 1 ...", wrapped at 72 columns.
  std::string line = "\nExit status:";
  // The leading line feed takes no column: "\nExit status:" has 13 characters, so the count starts
  // at 12.
  std::size_t column = line.size() - 1;
  for (std::size_t i = 0; i < std::size(kExitStatuses); ++i) {
    const std::string entry = std::to_string(kExitStatuses[i].status) + " " +
                              std::string(kExitStatuses[i].meaning) + (i + 1 < std::size(kExitStatuses) ? "," : ".");
    // The 1 is the space before the entry. At column 60 an entry of 11 characters still fits,
    // ending at exactly 72; one of 12 starts a new line, where no space precedes it.
    if (column + 1 + entry.size() > 72) {
      line += "\n" + entry;
      column = entry.size();
    } else {
      line += " " + entry;
      column += 1 + entry.size();
    }
  }
  std::fprintf(out, "%s\n", line.c_str());
}

void PrintCommandHelp(const TCliCommand& command) {
  std::printf("Usage: larkspire-cli %.*s\n  %.*s\n\nOptions:\n", static_cast<int>(command.synopsis.size()),
              command.synopsis.data(), static_cast<int>(command.summary.size()), command.summary.data());
  PrintOptions(stdout, command.options);
  std::puts("  --help             show this text");
}

// Looks at the raw words before they are parsed, so help is given even when other options are
// wrong or operands are missing. Words after "--" do not count: "convert -- --help" is no request
// for help.
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

// Returns the exit status. Usage that was asked for goes to standard output with kExitOk; the same
// text for an empty command line goes to standard error with kExitUsage.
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

  // The command name is dropped, so ParseArgs sees only the words that follow it.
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
