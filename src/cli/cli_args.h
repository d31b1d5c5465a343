#pragma once
// Command-line words to options and operands, before any meaning is given
// to them (validation is each command's job).

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire::cli {

// Exit status of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the run ended with a failure or an abort
inline constexpr int kExitUsage = 2;    // bad usage
inline constexpr int kExitSkipped = 3;  // with --strict: done, but files were passed over

// One option a command accepts: "--name", or "--name VALUE" when valueName
// is not empty.
struct TOptionSpec {
  std::string_view name;       // without the dashes
  std::string_view valueName;  // "" for a flag
  std::string_view help;
};

struct TParsedArgs {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> flags;

  bool Flag(std::string_view name) const { return flags.find(name) != flags.end(); }
  // The value of an option that takes one; nullptr when not given.
  const std::string* Value(std::string_view name) const;
};

// Splits `words` (the words after the command name) by `specs`. Options
// may stand anywhere, as "--name VALUE" or "--name=VALUE"; after "--" every
// word is an operand. False with `error` set for an unknown option, a
// missing value, a value given to a flag, or an option given twice.
bool ParseArgs(std::span<const std::string> words, std::span<const TOptionSpec* const> specs, TParsedArgs& out,
               std::string& error);

// Prints "larkspire-cli: MESSAGE" (control characters escaped) and the usage hint on standard error and
// returns kExitUsage.
int UsageError(const std::string& message);

}  // namespace larkspire::cli
