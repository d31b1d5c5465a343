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
  if (!session.Run(&TForm1::BitBtn3Click)) return FinishRun(session, options, false);
  TForm1& form = session.Form();
  // An interrupted run still hands over the rows it found.
  const bool aborted = form.abortFlag != 0;
  if (!CsvTargetAllowed(form, options.csv, error) || !WriteCsvOutput(form.StringGrid1, options.csv, error)) {
    FinishRun(session, options, false);
    return RunError(error);
  }
  return FinishRun(session, options, !aborted && session.Host().ErrorCount() == 0);
}

}  // namespace larkspire::cli
