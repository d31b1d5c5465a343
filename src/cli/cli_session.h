#pragma once
// What the run commands share: the validated common options, the program's
// windows built headless around a terminal host, and the check list
// written as CSV.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "cli/cli_args.h"
#include "cli/terminal_host.h"

namespace larkspire::cli {

struct TCommonOptions {
  std::string source;                   // SRC as typed
  std::optional<std::string> settings;  // --settings INI
  bool subfolders = true;               // CheckBox5
  bool updatedOnly = false;             // CheckBox6
  std::string dest;                     // --dest DST
  bool verbose = false;
  bool quiet = false;                   // --quiet: no progress line
  bool yes = false;
  bool strict = false;                  // --strict: files passed over give kExitSkipped
  bool safeLexing = true;               // CheckBox12
  bool keepWorking = true;              // CheckBox14
  std::optional<int> jobs;              // --jobs N (1 to 64); else the settings file's, else the default count
  std::optional<std::string> csv;       // --csv FILE; standard output when absent
};

// Reads the common options of `args` and checks them: SRC an existing
// folder (`sourceIndex` is its operand), --updated-only only with --dest,
// the --settings file readable. False with `error` set otherwise.
bool ValidateCommonOptions(const TParsedArgs& args, std::size_t sourceIndex, TCommonOptions& options,
                           std::string& error);

// The windows of the program around a terminal host, the settings taken
// from --settings (never written back) or none, Edit1 = SRC, Edit2 = DST,
// CheckBox5, CheckBox6 and CheckBox12 from the options (a box stored in
// the settings file does not count); the worker count from --jobs when
// given, else from the settings file.
class TCliSession {
 public:
  explicit TCliSession(const TCommonOptions& options);
  ~TCliSession();
  TCliSession(const TCliSession&) = delete;
  TCliSession& operator=(const TCliSession&) = delete;

  TerminalHost& Host() { return m_host; }
  TForm1& Form() { return m_forms->form1; }
  // Runs a handler as the application does (an escaping exception is shown
  // as an error); false when one escaped.
  bool Run(void (TForm1::*handler)());
  // The check run with its rows handed to `sink`, run the same way.
  bool RunCheck(TCheckSink& sink);

 private:
  TerminalHost m_host;
  std::unique_ptr<TApplicationForms> m_forms;
};

// Writes the check list as the CSV export does: to `file` (see
// WriteUserFile: a regular file replaced whole, a link, fifo or terminal
// written through) or to standard output. False with `error` set when a
// write fails.
bool WriteCsvOutput(const TStringGrid& grid, const std::optional<std::string>& file, std::string& error);

// Whether the --csv file can be written while the check goes on, the rows
// never held: a file replaced whole (absent or regular, links followed) in
// an existing folder outside the source folder, where its temporary file
// is not searched.
bool CsvStreams(const TCommonOptions& options);

// Whether the check list may go to `file` after a run over the form's
// folders and list: never over a listed source file or a destination copy,
// never into a folder or a block device. Checked before the run's first
// write. False with `error` set otherwise. The listed files are those of
// the form's grid unless `listedFiles` names them.
bool CsvTargetAllowed(const TForm1& form, const std::optional<std::string>& file, std::string& error,
                      const std::vector<UString>* listedFiles = nullptr);

// Prints the errors of `error` ("larkspire-cli: ...") and returns
// kExitFailure.
int RunError(const std::string& error);

// The exit status of a run that ended with `ok`: a summary line when files
// were passed over, and kExitSkipped for them with --strict.
int FinishRun(TCliSession& session, const TCommonOptions& options, bool ok);

}  // namespace larkspire::cli
