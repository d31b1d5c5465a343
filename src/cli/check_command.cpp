// larkspire-cli check SRC: the check run, then the check list as CSV.
#include <cstdio>

#include "cli/cli_session.h"
#include "cli/commands.h"

namespace larkspire::cli {

int RunCheckCommand(const TParsedArgs& args) {
  if (args.operands.size() != 1)
    return UsageError(args.operands.empty() ? "check needs SRC" : "check takes one SRC");
  TCommonOptions options;
  std::string error;
  if (!ValidateCommonOptions(args, 0, options, error)) return UsageError(error);

  TCliSession session(options);
  if (!session.Run(&TForm1::BitBtn3Click)) return kExitFailure;
  TForm1& form = session.Form();
  // An interrupted run still hands over the rows it found.
  const bool aborted = form.abortFlag != 0;
  if (!WriteCsvOutput(form.StringGrid1, options.csv, error)) {
    std::fprintf(stderr, "larkspire-cli: %s\n", error.c_str());
    return kExitFailure;
  }
  return aborted || session.Host().ErrorCount() > 0 ? kExitFailure : kExitOk;
}

}  // namespace larkspire::cli
