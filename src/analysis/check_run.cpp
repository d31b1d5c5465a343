#include "analysis/check_run.h"

#include <cerrno>

#include "analysis/analysis_texts.h"
#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "analysis/scan_prefetch.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace larkspire {

namespace {

void ReportAbort(TForm1Controls& form) {
  form.host.MessageBox(kAborted, kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
  form.StatusBar1.SetSimpleText(kAborted);
  form.Memo1.Add(kAborted);
  form.Memo1.Add(u" ");
}

void SearchFolder(TForm1Controls& form, const std::string& folder, std::vector<std::string>& files, int depth) {
  std::vector<DirEntry> entries;
  errno = 0;
  if (!ListDirectory(folder, entries)) {
    const int code = errno != 0 ? errno : EIO;
    form.LogSkipped(PathToText(folder) + kLogFolderUnreadable + u" (" + FromUtf8(ErrnoText(code)) + u")");
    return;
  }
  const std::string prefix = EndsWithDelimiter(folder) ? folder : folder + kPathDelim;
  for (const DirEntry& entry : entries) {
    form.host.ProcessMessages();
    if (form.abortFlag) {
      ReportAbort(form);
      return;
    }
    const std::string path = prefix + entry.name;
    if (entry.isDirectory) {
      if (!form.CheckBox5.Checked()) continue;
      if (depth >= kMaxFolderDepth) {
        form.LogSkipped(PathToText(path) + kLogTooDeep);
        continue;
      }
      SearchFolder(form, path, files, depth + 1);
    } else if (!form.CheckBox6.Checked() || NewerThanCopy(form, path)) {
      files.push_back(path);
    }
  }
}

// The language table decides, except for the picture and font files.
bool IsSelected(const TForm1Controls& form, const std::string& path) {
  const UString ext = AnsiLowerCase(PathToText(ExtractFileExt(path)));
  if (IsSkippedExtension(ext)) return false;
  return IsRegisteredExtension(LanguageTableFor(form), ext);
}

// Clears the running flag and puts the cursor back however the run ends.
class TRunScope {
 public:
  explicit TRunScope(TForm1Controls& form) : m_form(form), m_cursor(form.host.Cursor()) {
    m_form.host.SetCursor(TCursor::HourGlass);
    m_form.runningFlag = 1;
    m_form.abortFlag = 0;
  }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;
  ~TRunScope() {
    m_form.runningFlag = 0;
    m_form.host.SetCursor(m_cursor);
  }

 private:
  TForm1Controls& m_form;
  TCursor m_cursor;
};

void ScanFiles(TForm1Controls& form, const std::vector<std::string>& files) {
  // The language table cannot change while a run is in progress, so the
  // selection is known up front and the files can be read ahead.
  std::vector<char> selected(files.size());
  std::vector<TScanRequest> toScan;
  for (std::size_t i = 0; i < files.size(); ++i) {
    selected[i] = IsSelected(form, files[i]) ? 1 : 0;
    if (selected[i]) toScan.push_back({files[i], LanguageLookupFor(form, PathToText(files[i]))});
  }
  TScanPrefetcher prefetcher(std::move(toScan));
  for (std::size_t i = 0; i < files.size(); ++i) {
    form.host.ProcessMessages();
    if (form.abortFlag) {
      ReportAbort(form);
      break;
    }
    if (!form.runningFlag) break;
    if (!selected[i]) continue;
    form.Memo1.Add(PathToText(files[i]) + kLogSearching);
    FileScan(form, prefetcher.Take(files[i]));
  }
}

}  // namespace

bool IsSkippedExtension(UStringView lowerExt) {
  for (const char16_t* skipped : kSkippedExtensions)
    if (lowerExt == skipped) return true;
  return false;
}

bool NewerThanCopy(const TForm1Controls& form, const std::string& path) {
  const std::string copy = DestinationCopy(form.Edit1.Text(), form.Edit2.Text(), PathToText(path));
  return FilePackedStamp(path) > FilePackedStamp(copy);
}

void FolderSearch(TForm1Controls& form, const std::string& folder, std::vector<std::string>& files) {
  SearchFolder(form, folder, files, 0);
}

void CheckRun(TForm1Controls& form) {
  if (form.runningFlag) {
    // Pressed again while the run pumps messages: a stop request.
    form.host.MessageBox(kAborted, kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
    form.runningFlag = 0;
    return;
  }
  if (form.convertRunning) return;
  const UString source = form.Edit1.Text();
  if (source.empty()) return;
  {
    TRunScope scope(form);
    form.Memo1.Clear();
    form.skippedFiles.clear();
    form.checkedFiles.clear();
    std::vector<std::string> files;
    FolderSearch(form, TextToPath(source), files);
    ClearCheckList(form.StringGrid1);
    ScanFiles(form, files);
  }
  const int rows = form.StringGrid1.RowCount() - 2;
  if (rows > 0) {
    const UString text = IntToStr(rows) + kRowsFoundSuffix;
    form.StatusBar1.SetSimpleText(text);
    form.Memo1.Add(text);
    form.Memo1.Add(u" ");
  }
}

}  // namespace larkspire
