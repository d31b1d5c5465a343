#pragma once
// The documents made from the command table (the man page and the shell
// completions), so none of them can say other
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

}  // namespace larkspire::cli
