/*
 * Carries a run command from its parsed options to its exit status. ValidateCommonOptions fills
 * TCommonOptions, a TCliSession built from them puts the values into the form, and Run or RunCheck
 * starts the form's work under the terminal host. The form then holds what the later steps read:
 * the grid for the CSV, the two folder fields for the target rules, the abort flag and the skipped
 * files for the outcome. Callers ask CsvTargetAllowed before they let a list take its file's
 * place, and end with FinishRun, which gives the status.
 */
#include "cli/cli_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "analysis/check_list_csv.h"
#include "cli/commands.h"
#include "convert/write_gate.h"
#include "platform/files.h"

namespace larkspire::cli {

namespace {

// A regular file that can be opened for reading; a fifo would block.
bool Readable(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = ErrnoText(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "not a regular file";
    return false;
  }
  // The kind was checked on the path, not on this descriptor; O_NONBLOCK keeps the open from
  // waiting should a fifo have taken the file's place since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = ErrnoText(errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool WriteStream(const TStringGrid& grid, std::FILE* out) {
  const bool ok = WriteCheckListCsv(grid, [out](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
  // fwrite may only have filled the buffer, so a full disk can first show at the flush; the list
  // counts as written only after that succeeds.
  return ok && std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace

bool ValidateCommonOptions(const TParsedArgs& args, std::size_t sourceIndex, TCommonOptions& options,
                           std::string& error) {
  if (sourceIndex >= args.operands.size()) {
    error = "missing SRC";
    return false;
  }
  options.source = args.operands[sourceIndex];
  std::vector<DirEntry> entries;
  if (options.source.empty() || !DirectoryExists(options.source)) {
    error = "SRC is not a folder: " + options.source;
    return false;
  }
  // The entries are dropped: the listing only proves that the folder can be read, so that an
  // unreadable SRC ends here and not in the run.
  if (!ListDirectory(options.source, entries)) {
    error = "cannot read the folder " + options.source;
    return false;
  }
  if (const std::string* settings = args.Value(kOptSettings.name)) {
    std::string why;
    if (!Readable(*settings, why)) {
      error = "cannot read the settings file " + *settings + ": " + why;
      return false;
    }
    options.settings = *settings;
  }
  options.subfolders = !args.Flag(kOptNoSubfolders.name);
  options.updatedOnly = args.Flag(kOptUpdatedOnly.name);
  if (const std::string* dest = args.Value(kOptDest.name)) options.dest = *dest;
  if (options.updatedOnly && options.dest.empty()) {
    error = "--updated-only needs --dest DST";
    return false;
  }
  options.verbose = args.Flag(kOptVerbose.name);
  options.quiet = args.Flag(kOptQuiet.name);
  options.yes = args.Flag(kOptYes.name);
  options.strict = args.Flag(kOptStrict.name);
  // Safe unless asked otherwise; --safe-lexing stays for scripts.
  if (args.Flag(kOptSafeLexing.name) && args.Flag(kOptPlainLexing.name)) {
    error = "--safe-lexing and --plain-lexing do not go together";
    return false;
  }
  options.safeLexing = !args.Flag(kOptPlainLexing.name);
  options.keepWorking = !args.Flag(kOptRemoveWorking.name);
  if (const std::string* jobs = args.Value(kOptJobs.name)) {
    int value = 0;
    const char* end = jobs->data() + jobs->size();
    const auto [stop, failure] = std::from_chars(jobs->data(), end, value);
    // from_chars stops at the first character that isn't a digit, so 8x leaves stop short of the
    // end and is refused, as are +4, 0 and 65; a number too large for int sets failure.
    if (jobs->empty() || failure != std::errc() || stop != end || value < 1 || value > 64) {
      error = "--jobs needs a number from 1 to 64";
      return false;
    }
    options.jobs = value;
  }
  if (const std::string* csv = args.Value(kOptCsv.name)) {
    if (csv->empty()) {
      error = "--csv needs a file name";
      return false;
    }
    options.csv = *csv;
  }
  return true;
}

// m_host is declared ahead of m_forms, so it exists when CreateForms takes it and is destroyed
// after the forms.
TCliSession::TCliSession(const TCommonOptions& options)
    : m_host({options.yes, options.verbose, !options.quiet && ::isatty(STDERR_FILENO) == 1}, stderr),
      // No settings file unless one was named: the built-in table and no
      // exclusions. The file named is only read, never written.
      m_forms(CreateForms(m_host, options.settings.value_or(std::string()))) {
  TForm1& form = m_forms->form1;
  form.Edit1.SetText(PathToText(options.source));
  form.Edit2.SetText(PathToText(options.dest));
  form.CheckBox5.SetChecked(options.subfolders);
  form.CheckBox6.SetChecked(options.updatedOnly);
  form.CheckBox12.SetChecked(options.safeLexing);
  form.CheckBox14.SetChecked(options.keepWorking);
  if (options.jobs) form.jobs = *options.jobs;
  m_host.Watch(&form);
}

// Runs before the members are destroyed, so the host lets go of the form while it still exists.
TCliSession::~TCliSession() { m_host.Watch(nullptr); }

bool TCliSession::Run(void (TForm1::*handler)()) {
  TForm1& form = m_forms->form1;
  // The result tells only whether an exception escaped; a stopped run or a reported error can
  // still give true, so callers also look at abortFlag and ErrorCount.
  const bool ok = RunHandler(m_host, [&form, handler] { (form.*handler)(); });
  m_host.Finish();
  return ok;
}

bool TCliSession::RunCheck(TCheckSink& sink) {
  TForm1& form = m_forms->form1;
  const bool ok = RunHandler(m_host, [&form, &sink] { form.RunCheck(&sink); });
  m_host.Finish();
  return ok;
}

bool WriteCsvOutput(const TStringGrid& grid, const std::optional<std::string>& file, std::string& error) {
  if (file) {
    TIoError failure;
    // A signal stops the list between two pieces; its temporary file goes.
    const bool ok = WriteUserFile(
        *file,
        [&grid](const TByteSink& sink) {
          return WriteCheckListCsv(grid, [&sink](std::string_view bytes) {
            return !TerminalHost::Interrupted() && sink(bytes);
          });
        },
        &failure);
    // The sink above turns a signal into a failed write, so the signal is asked about first;
    // otherwise the stop would be reported as a write error.
    if (!ok && TerminalHost::Interrupted()) {
      error = "interrupted: the check list was not written";
      return false;
    }
    if (!ok) error = "cannot write the check list: " + failure.Text();
    return ok;
  }
  if (!WriteStream(grid, stdout)) {
    error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}


bool CsvStreams(const TCommonOptions& options) {
  if (!options.csv) return false;
  const std::string target = OutputTarget(*options.csv);
  if (target.empty() || !UserFileWritable(target)) return false;
  struct stat st {};
  // An existing target must be a regular file; of the stat failures only a missing file passes,
  // since it can still be created.
  if (::stat(target.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) return false;
  std::error_code ec;
  const std::string folder =
      std::filesystem::canonical(std::filesystem::absolute(target, ec).parent_path(), ec).string();
  if (ec) return false;
  if (!DirectoryExists(options.source)) return false;
  // The CSV's folder is put in the destination's place to borrow the layout's test for a folder
  // inside the source.
  const TRunLayout layout = RunLayoutOf({PathToText(options.source), PathToText(folder)}, false);
  return !layout.DestinationInSource();
}

bool CsvTargetAllowed(const TForm1& form, const std::optional<std::string>& file, std::string& error,
                      const std::vector<UString>* listedFiles) {
  if (!file) return true;
  TIoError failure;
  // The convert run may create the list's folder (DST) before it is written.
  if (!UserFileWritable(*file, &failure, !form.Edit2.Text().empty())) {
    error = "cannot write the check list: " + failure.Text();
    return false;
  }
  const TRunLayout layout = RunLayoutOf({form.Edit1.Text(), form.Edit2.Text()}, false);
  // A streamed check passes the files its stream listed, because its rows aren't kept in the grid.
  TWriteGate gate = listedFiles ? TWriteGate(layout, *listedFiles) : TWriteGate(layout, form.StringGrid1);
  if (const auto refusal = gate.Decide(TWriteAim::At(TWriteKind::CheckList, *file))) {
    error = "will not write the check list over " + *file +
            (refusal->kind == TRefusalKind::SavedOverTarget ? ": the convert run writes that file"
                                                         : ": it is a file of the source tree");
    return false;
  }
  return true;
}

int RunError(const std::string& error) {
  std::fprintf(stderr, "larkspire-cli: %s\n", ForTerminal(PathToText(error), true).c_str());
  return kExitFailure;
}

int FinishRun(TCliSession& session, const TCommonOptions& options, bool ok) {
  session.Host().Finish();
  // A signal ends the run with status 1 whatever phase it came in.
  if (TerminalHost::Interrupted()) ok = false;
  const std::size_t skipped = session.Form().skippedFiles.size();
  if (skipped > 0)
    std::fprintf(stderr, "larkspire-cli: %zu file%s or folder%s passed over (see the lines above)\n", skipped,
                 skipped == 1 ? "" : "s", skipped == 1 ? "" : "s");
  if (!ok) return kExitFailure;
  // With two files passed over, a good run gives 3 under --strict and 0 without it; a failed one
  // has already returned 1.
  return options.strict && skipped > 0 ? kExitSkipped : kExitOk;
}

}  // namespace larkspire::cli
