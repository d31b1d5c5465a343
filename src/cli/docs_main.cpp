// larkspire-cli-docs: writes one document made from the command table, for
// the build and for the README check. Not installed.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_docs.h"

#ifndef LARKSPIRE_VERSION
#define LARKSPIRE_VERSION ""
#endif

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  std::string text;
  if (kind == "man") text = larkspire::cli::ManPage(LARKSPIRE_VERSION);
  else if (kind == "bash") text = larkspire::cli::BashCompletion();
  else if (kind == "zsh") text = larkspire::cli::ZshCompletion();
  else if (kind == "readme") text = larkspire::cli::ReadmeOptionsTable();
  // A missing or unknown kind leaves the text empty and ends here. OUT is opened only after this
  // test, so a wrong call does not empty an existing file.
  if (text.empty() || argc > 3) {
    std::fputs("usage: larkspire-cli-docs man|bash|zsh|readme [OUT]\n", stderr);
    return 2;
  }
  std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose comes first in the test so that the stream is closed after a short write too; it also
  // reports buffered data that could not be written.
  if (std::fclose(out) != 0 || !written) {
    std::perror(argc == 3 ? argv[2] : "stdout");
    return 1;
  }
  return 0;
}
