#pragma once
// The documents made from the command table (the man page, the shell
// completions, the README's options table), so none of them can say other
// than what --help prints and the parser accepts.

#include <string>
#include <string_view>

namespace larkspire::cli {

// roff for man(1), section 1.
std::string ManPage(std::string_view version);
// A bash completion file defining _larkspire_cli for larkspire-cli.
std::string BashCompletion();
// A zsh completion file (#compdef larkspire-cli).
std::string ZshCompletion();
// The Markdown table of every command's options: command, option, value,
// what it does.
std::string ReadmeOptionsTable();

}  // namespace larkspire::cli
