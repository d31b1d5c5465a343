#include "analysis/check_run.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "analysis/scan_prefetch.h"
#include "forms/messages.h"
#include "forms/run_guard.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace larkspire {

namespace msg = messages;

namespace {

// Extensions never scanned, whatever the language table says.
constexpr const char16_t* kSkippedExtensions[] = {u".ttf", u".jpg", u".gif", u".png"};

void ReportAbort(TForm1Controls& form) {
  form.host.MessageBox(msg::kAborted, kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
  form.StatusBar1.SetSimpleText(msg::kAborted);
  form.Memo1.Add(msg::kAborted);
  form.Memo1.Add(u" ");
}

// The destination folder when it lies strictly inside the source folder
// (real paths): a run's output there is not the source tree's. Empty
// otherwise.
struct TOutputFolder {
  std::string real, name;
};
TOutputFolder OutputFolderInside(const TForm1Controls& form) {
  const UString destination = form.Edit2.Text();
  if (destination.empty()) return {};
  std::error_code ec;
  const std::filesystem::path source = std::filesystem::canonical(TextToPath(form.Edit1.Text()), ec);
  if (ec) return {};
  const std::filesystem::path real = std::filesystem::weakly_canonical(TextToPath(destination), ec);
  if (ec) return {};
  const std::filesystem::path relative = real.lexically_relative(source);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return {};
  return {real.string(), real.filename().string()};
}

void SearchFolder(TForm1Controls& form, const std::string& folder, std::vector<std::string>& files, int depth,
                  const TOutputFolder& output) {
  std::vector<DirEntry> entries;
  errno = 0;
  if (!ListDirectory(folder, entries)) {
    const int code = errno != 0 ? errno : EIO;
    const UString reason = FromUtf8(ErrnoText(code));
    form.LogSkipped(PathToText(folder) + msg::kLogFolderUnreadable + u" (" + reason + u")", depth == 0);
    if (depth == 0) {
      // Nothing at all can be listed: the last run's count must not stay
      // on show as if it were this run's.
      form.StatusBar1.SetSimpleText(u"");
      form.host.MessageBox(UString(msg::kSourceFolderUnreadable) + u"\n" + PathToText(folder) + u"\n" + reason,
                           kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
    }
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
      if (!form.SearchSubfolders()) continue;
      std::error_code ec;
      if (!output.real.empty() && entry.name == output.name &&
          std::filesystem::canonical(path, ec).string() == output.real)
        continue;
      if (depth >= kMaxFolderDepth) {
        form.LogSkipped(PathToText(path) + msg::kLogTooDeep);
        continue;
      }
      SearchFolder(form, path, files, depth + 1, output);
    } else if (!form.UpdatedFilesOnly() || NewerThanCopy(form, path)) {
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

void ScanFiles(TForm1Controls& form, const std::vector<std::string>& files, TCheckSink* sink) {
  // The language table cannot change while a run is in progress, so the
  // selection is known up front and the files can be read ahead.
  std::vector<char> selected(files.size());
  std::vector<TScanRequest> toScan;
  // With more than one worker the workers walk the lines as well and the
  // run's thread only puts the rows into the list; then an abort or a stop
  // is noticed between files. With one (two cores) a lone worker doing it
  // all measured slower: it reads ahead and the lines are walked here,
  // line by line, as ever.
  const unsigned workers = WorkerCount(form.jobs);
  // A sink (a convert staged by the check) takes the rows ahead too.
  const bool walkAhead = workers > 1 || (sink && sink->WorksAhead());
  std::shared_ptr<const std::vector<UString>> exclusions;
  if (walkAhead) {
    const std::span<const UString> now = ExclusionStrings(form);
    exclusions = std::make_shared<const std::vector<UString>>(now.begin(), now.end());
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A tree of many thousand files takes a moment here.
    form.host.ProcessMessages();
    selected[i] = IsSelected(form, files[i]) ? 1 : 0;
    if (!selected[i]) continue;
    const UString path = PathToText(files[i]);
    TMarkerSet markers = LanguageLookupFor(form, path);
    const TLexing lexing = form.listSafeLexing ? SafeLexingFor(form, path) : TLexing{};
    toScan.push_back({files[i], std::move(markers), lexing, exclusions, sink});
  }
  if (sink) {
    std::vector<std::string> paths;
    paths.reserve(toScan.size());
    for (const TScanRequest& request : toScan) paths.push_back(request.path);
    sink->Listing(paths);
  }
  form.Progress.Start(static_cast<int>(toScan.size()));
  // Files are read, decoded and searched on the workers in any order; the
  // rows still go into the list one file after the other, in list order.
  TScanPrefetcher prefetcher(std::move(toScan), std::max<std::size_t>(16, 4 * std::size_t{workers}), workers);
  int done = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    form.host.ProcessMessages();
    if (form.abortFlag) {
      ReportAbort(form);
      break;
    }
    if (!form.runningFlag) break;
    if (!selected[i]) continue;
    const UString path = PathToText(files[i]);
    form.Progress.SetFile(done, path);
    form.Memo1.Add(path + msg::kLogSearching);
    FileScan(form, prefetcher.Take(files[i]), sink);
    form.Progress.SetDone(++done);
  }
}

// The files and folders the run passed over that no box has named yet,
// in one box: their log lines, the first kSkippedListed of them.
void ShowSkippedSummary(TForm1Controls& form) {
  std::vector<const UString*> lines;
  for (const auto& skipped : form.skippedFiles)
    if (!skipped.shownInBox) lines.push_back(&skipped.line);
  if (lines.empty()) return;
  const std::size_t listed = std::min<std::size_t>(lines.size(), msg::kSkippedListed);
  UString text = FormatMessage(msg::kSkippedSummary, {IntToStr(static_cast<int>(lines.size()))}) + u"\n";
  for (std::size_t i = 0; i < listed; ++i) text += u"\n" + *lines[i];
  if (listed < lines.size())
    text += u"\n" + FormatMessage(msg::kSkippedMore, {IntToStr(static_cast<int>(lines.size() - listed))});
  for (auto& skipped : form.skippedFiles) skipped.shownInBox = true;
  form.host.MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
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
  SearchFolder(form, folder, files, 0, OutputFolderInside(form));
}

void CheckRun(TForm1Controls& form, TCheckSink* sink) {
  if (form.runningFlag) {
    // Pressed again while the run pumps messages: a stop request.
    form.host.MessageBox(msg::kAborted, kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
    form.runningFlag = 0;
    return;
  }
  if (form.convertRunning) return;
  const UString source = form.Edit1.Text();
  if (source.empty()) return;
  {
    TRunGuard guard(form, TRunKind::Check);
    guard.ShowHourGlass();
    form.abortFlag = 0;
    form.Memo1.Clear();
    // The run empties the list: nothing of the last one stays on show, even
    // when this run lists nothing. What the folder search says comes after.
    form.ForgetShownList();
    form.skippedFiles.clear();
    form.checkedFiles.clear();
    // The rows are read, and later cut, the way the box says now.
    form.listSafeLexing = form.SafeLexing();
    // The files to scan are known once the folder search has ended.
    form.Progress.Start(0);
    std::vector<std::string> files;
    FolderSearch(form, TextToPath(source), files);
    ClearCheckList(form.StringGrid1);
    ScanFiles(form, files, sink);
    if (sink) sink->Finish(form.abortFlag == 0 && form.runningFlag != 0);
  }
  const int rows = form.StringGrid1.RowCount() - 2;
  if (rows > 0) {
    const UString text = IntToStr(rows) + msg::kRowsFoundSuffix;
    form.StatusBar1.SetSimpleText(text);
    form.Memo1.Add(text);
    form.Memo1.Add(u" ");
  }
  if (form.skippedInOneBox) ShowSkippedSummary(form);
}

}  // namespace larkspire
