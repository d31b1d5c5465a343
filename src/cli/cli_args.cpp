/*
 * Turns the words after a command name into operands, flags and option values, and prints usage
 * errors. ParseArgs makes one pass over the words, looks each option name up in the command's
 * specs and stops at the first word it can't accept. What was stored before that stays in the
 * result, so a caller must go by the return value.
 */
#include "cli/cli_args.h"

#include "cli/terminal_host.h"

#include <cstdio>

namespace larkspire::cli {

namespace {

const TOptionSpec* FindSpec(std::span<const TOptionSpec* const> specs, std::string_view name) {
  for (const TOptionSpec* spec : specs)
    if (spec->name == name) return spec;
  return nullptr;
}

}  // namespace

const std::string* TParsedArgs::Value(std::string_view name) const {
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

bool ParseArgs(std::span<const std::string> words, std::span<const TOptionSpec* const> specs, TParsedArgs& out,
               std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Words shorter than two characters, the empty one included, are operands, while -x is refused
    // as an unknown option.
    if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      // A lone "-" is an operand too (a folder named so).
      if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        error = "unknown option " + word;
        return false;
      }
      out.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    // The first equals sign splits the word: --csv=a=b gives the name csv and the value a=b.
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const TOptionSpec* spec = FindSpec(specs, name);
    if (!spec) {
      error = "unknown option --" + name;
      return false;
    }
    if (out.Flag(name) || out.Value(name)) {
      error = "option --" + name + " given twice";
      return false;
    }
    if (spec->valueName.empty()) {
      if (equals != std::string::npos) {
        error = "option --" + name + " takes no value";
        return false;
      }
      out.flags.insert(name);
      continue;
    }
    if (equals != std::string::npos) {
      out.values[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, so --csv --quiet stores --quiet as the file
      // name; the increment keeps it from being parsed again.
      out.values[name] = words[++i];
    } else {
      error = "option --" + name + " needs " + std::string(spec->valueName);
      return false;
    }
  }
  return true;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "larkspire-cli: %s\nTry 'larkspire-cli --help' for more information.\n",
               ForTerminal(PathToText(message)).c_str());
  return kExitUsage;
}

}  // namespace larkspire::cli
