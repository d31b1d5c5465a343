#include "cli/cli_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "analysis/check_list_csv.h"
#include "cli/commands.h"
#include "platform/files.h"

namespace larkspire::cli {

namespace {

bool Readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return FileExists(path);
}

bool WriteStream(const TStringGrid& grid, std::FILE* out) {
  const bool ok = WriteCheckListCsv(grid, [out](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
  return ok && std::fflush(out) == 0 && !std::ferror(out);
}

// The mode a new file gets from the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool WriteFileReplacing(const TStringGrid& grid, const std::string& path, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat old {};
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
  std::FILE* out = ::fdopen(fd, "wb");
  bool ok = out && WriteStream(grid, out);
  const int savedErrno = errno;
  if (out) ok = (std::fclose(out) == 0) && ok;
  else ::close(fd);
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = path + ": " + std::strerror(savedErrno ? savedErrno : errno);
    ::unlink(temp.c_str());
  }
  return ok;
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
  if (!ListDirectory(options.source, entries)) {
    error = "cannot read the folder " + options.source;
    return false;
  }
  if (const std::string* settings = args.Value(kOptSettings.name)) {
    if (!Readable(*settings)) {
      error = "cannot read the settings file " + *settings;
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
  options.yes = args.Flag(kOptYes.name);
  if (const std::string* csv = args.Value(kOptCsv.name)) {
    if (csv->empty()) {
      error = "--csv needs a file name";
      return false;
    }
    options.csv = *csv;
  }
  return true;
}

TCliSession::TCliSession(const TCommonOptions& options)
    : m_host({options.yes, options.verbose, ::isatty(STDERR_FILENO) == 1}, stderr),
      // No settings file unless one was named: the built-in table and no
      // exclusions. The file named is only read, never written.
      m_forms(CreateForms(m_host, options.settings.value_or(std::string()))) {
  TForm1& form = m_forms->form1;
  form.Edit1.SetText(PathToText(options.source));
  form.Edit2.SetText(PathToText(options.dest));
  form.CheckBox5.SetChecked(options.subfolders);
  form.CheckBox6.SetChecked(options.updatedOnly);
  m_host.Watch(&form);
}

TCliSession::~TCliSession() { m_host.Watch(nullptr); }

bool TCliSession::Run(void (TForm1::*handler)()) {
  TForm1& form = m_forms->form1;
  const bool ok = RunHandler(m_host, [&form, handler] { (form.*handler)(); });
  m_host.Finish();
  return ok;
}

bool WriteCsvOutput(const TStringGrid& grid, const std::optional<std::string>& file, std::string& error) {
  if (file) return WriteFileReplacing(grid, *file, error);
  if (!WriteStream(grid, stdout)) {
    error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace larkspire::cli
