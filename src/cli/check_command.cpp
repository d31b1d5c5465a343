// larkspire-cli check SRC: the check run, then the check list as CSV or as
// JSON lines.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "analysis/check_list_csv.h"
#include "analysis/check_list_json.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "convert/write_gate.h"
#include "platform/files.h"

namespace larkspire::cli {

namespace {

// Where the list goes, in which form.
struct TListOutput {
  bool jsonLines = false;
  std::optional<std::string> file;  // standard output when absent
};

bool ReadListOutput(const TParsedArgs& args, TCommonOptions& options, TListOutput& output, std::string& error) {
  const std::string* format = args.Value(kOptFormat.name);
  if (format && *format != "csv" && *format != "jsonl") {
    error = "--format must be csv or jsonl, not " + *format;
    return false;
  }
  output.jsonLines = format && *format == "jsonl";
  const std::string* file = args.Value(kOptOutput.name);
  if (file && file->empty()) {
    error = "--output needs a file name";
    return false;
  }
  if (file) output.file = *file;
  if (!output.jsonLines && output.file) {
    // The CSV has one place only.
    if (options.csv) {
      error = "--csv and --output both name the CSV file";
      return false;
    }
    options.csv = output.file;
  }
  return true;
}

bool WriteJsonLines(const TForm1& form, const std::optional<std::string>& file, std::string& error) {
  const UString source = form.Edit1.Text();
  if (file) {
    TIoError failure;
    const bool ok = WriteUserFile(
        *file, [&](const TByteSink& sink) { return WriteCheckListJsonLines(form.StringGrid1, source, sink); },
        &failure);
    if (!ok) error = "cannot write the JSON lines: " + failure.Text();
    return ok;
  }
  const bool ok = WriteCheckListJsonLines(form.StringGrid1, source, [](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  });
  if (!ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// The check run with its CSV written as the rows come. The file is
// replaced only once the run has ended whole and the list may go there; a
// stopped or failed run leaves it as it was.
int RunCheckStreamed(TCliSession& session, const TCommonOptions& options) {
  TForm1& form = session.Form();
  bool ran = false;
  bool refused = false;
  std::string error;
  TIoError failure;
  const bool written = WriteUserFile(
      *options.csv,
      [&](const TByteSink& sink) {
        TCheckListCsvStream stream(form.StringGrid1, sink);
        ran = session.RunCheck(stream);
        // A part of a list looks whole (it ends in the empty row): it never
        // takes the place of the list there was.
        if (!ran || form.abortFlag != 0 || session.Host().ErrorCount() > 0) return false;
        // The last bytes still go to the temporary file; the rules then
        // see every listed file.
        if (!stream.Close()) return false;
        refused = !CsvTargetAllowed(form, options.csv, error, &stream.ListedFiles());
        return !refused;
      },
      &failure);
  if (!ran || form.abortFlag != 0 || session.Host().ErrorCount() > 0) return FinishRun(session, options, false);
  if (!written) {
    FinishRun(session, options, false);
    return RunError(refused ? error : "cannot write the check list: " + failure.Text());
  }
  return FinishRun(session, options, true);
}

}  // namespace

int RunCheckCommand(const TParsedArgs& args) {
  if (args.operands.size() != 1)
    return UsageError(args.operands.empty() ? "check needs SRC" : "check takes one SRC");
  TCommonOptions options;
  TListOutput output;
  std::string error;
  if (!ValidateCommonOptions(args, 0, options, error)) return UsageError(error);
  if (!ReadListOutput(args, options, output, error)) return UsageError(error);

  TCliSession session(options);
  if (!output.jsonLines && CsvStreams(options)) return RunCheckStreamed(session, options);
  if (!session.Run(&TForm1::BitBtn3Click)) return FinishRun(session, options, false);
  TForm1& form = session.Form();
  // A stopped or failed run still hands over the rows it found on standard
  // output; a part of a list never replaces a list file (it would look
  // whole, ending in the empty row).
  const bool aborted = form.abortFlag != 0 || session.Host().ErrorCount() > 0;
  const auto mayWrite = [aborted](const std::optional<std::string>& file) { return !aborted || !file; };
  bool written = CsvTargetAllowed(form, options.csv, error);
  if (written && output.jsonLines) {
    if (mayWrite(output.file))
      written = CsvTargetAllowed(form, output.file, error) && WriteJsonLines(form, output.file, error);
    // With JSON lines the CSV is written only when a file is named for it.
    if (written && options.csv && !aborted) written = WriteCsvOutput(form.StringGrid1, options.csv, error);
  } else if (written && mayWrite(options.csv)) {
    written = WriteCsvOutput(form.StringGrid1, options.csv, error);
  }
  if (!written) {
    FinishRun(session, options, false);
    return RunError(error);
  }
  return FinishRun(session, options, !aborted && session.Host().ErrorCount() == 0);
}

}  // namespace larkspire::cli
