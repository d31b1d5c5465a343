#include "convert/convert_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/line_ops.h"
#include "convert/convert_job.h"
#include "convert/convert_staging.h"
#include "convert/copy_others.h"
#include "convert/removal.h"
#include "convert/write_gate.h"
#include "convert/writer.h"
#include "forms/messages.h"
#include "forms/run_guard.h"
#include "platform/files.h"
#include "platform/read_ahead.h"
#include "platform/string_list.h"
#include "text/encodings.h"
#include "text/text_load.h"

namespace larkspire {

namespace msg = messages;

namespace {

// `path` names something below `folder` (the path the check run built from
// that folder text).
bool IsBelowFolder(UStringView path, UStringView folder) {
  if (folder.empty() || path.size() <= folder.size() || !StartsWith(path, folder)) return false;
  return folder.back() == u'/' || path[folder.size()] == u'/';
}

// The canonical form of an existing path; empty when it cannot be had.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  std::string canonical = std::filesystem::canonical(path, ec).string();
  return ec ? std::string() : canonical;
}

// A listed file as read before its turn, with the stamp taken before the
// reading; with more than one worker also cut.
struct TReadFile {
  FileStamp stamp;
  std::shared_ptr<const TLoadResult> loaded;  // only regular files are read ahead
  std::uint64_t contentHash = 0;              // of loaded->rawBytes
  TReading reading;
  std::optional<TCommentRemoval::TLexed> lexed;  // with a lexing
  TPreparedCut cut;
};

TLoadOptions ConvertLoadOptions(UStringView lineBreakName) {
  TLoadOptions options;
  options.lineBreakName = UString(lineBreakName);
  options.computeEofName = false;
  return options;
}

// A worker's read of `job`'s file; with `options`, cut too (stopped when
// `cancel` is set).
TReadFile ReadAhead(const TConvertJob& job, const TReading& reading, const std::optional<TCutOptions>& options,
                    const std::atomic<bool>& cancel) {
  const std::string path = TextToPath(job.path);
  TReadFile read{GetFileStamp(path), nullptr, 0, reading, std::nullopt, {}};
  // Anything else (a fifo could block for ever) is left to the run.
  if (!read.stamp.regular) return read;
  std::optional<TLoadResult> loaded = LoadTextFile(path, ConvertLoadOptions(job.lineBreak));
  if (!loaded) return read;
  read.contentHash = ContentHash(loaded->rawBytes);
  read.loaded = std::make_shared<const TLoadResult>(std::move(*loaded));
  if (reading.lexing) {
    read.lexed.emplace();
    read.lexed->comments =
        LexComments(reading.lexing, reading.markers, SplitLineViews(read.loaded->text), &read.lexed->literalLines);
  }
  if (!options) return read;
  TCut cut = CutFile(job, read.loaded, {}, read.lexed, reading, *options,
                     [&cancel] { return !cancel.load(std::memory_order_relaxed); });
  if (cut.bytes) read.cut = {read.stamp, read.contentHash, reading, *options, std::move(cut.bytes), {},
                             kNoStagedFolder, std::move(cut.removal)};
  return read;
}

std::size_t Weight(const TReadFile& read) {
  std::size_t bytes = sizeof read;
  if (read.loaded) bytes += read.loaded->rawBytes.size() + read.loaded->text.size() * 2;
  if (read.lexed) bytes += read.lexed->comments.size() * sizeof(TCommentSpan);
  // The cut keeps a view per output line.
  if (read.cut.removal) bytes += read.cut.removal->Output().size() * sizeof(UStringView);
  if (read.cut.bytes) bytes += read.cut.bytes->size();
  return bytes;
}

// The convert pipeline after the jobs are made: read ahead (and cut) on
// workers, then each job delivered in list order on the run's thread.
class TConvertRun {
 public:
  // The jobs from the stream of `staging` when it took the rows (with what
  // the check made of them), else from the grid, with what `staging`, when
  // given, made of the jobs that are still the same.
  TConvertRun(TForm1Controls& form, const TRunLayout& layout, TConvertStaging* staging)
      : m_form(form), m_grid(form.StringGrid1), m_layout(layout), m_folders(m_layout.folders),
        m_stream(staging && !staging->LeavesRowsInGrid() ? staging : nullptr), m_staging(staging),
        m_jobs(m_stream ? staging->Jobs() : m_gridJobs), m_prepared(m_stream ? staging->Prepared() : m_gridPrepared) {
    if (!m_stream) {
      m_gridJobs = JobsOfGrid(m_grid);
      m_gridPrepared.resize(m_gridJobs.size());
      if (staging) TakePrepared(*staging);
    }
    // Resolved once: the rules, the readers and the delivery all ask.
    if (!m_layout.destinationInside) return;
    m_earlierOutput.reserve(m_jobs.size());
    for (const TConvertJob& job : m_jobs) {
      const std::string canonical = Canonical(TextToPath(job.path));
      m_earlierOutput.push_back(!canonical.empty() && canonical.starts_with(m_layout.destination) ? 1 : 0);
    }
  }
  // Workers still cutting stop at their next line.
  ~TConvertRun() { m_cancel = true; }

  // Every destination copy the run would write is allowed (see
  // write_gate.h); false after the refusal's message.
  bool TargetsAllowed();
  // With the rest of the tree (CheckBox13): the entries to copy after the
  // listed files, checked by the same rules before anything is written.
  // False after the refusal's message.
  bool OthersAllowed();
  // With the destination inside the source: every file the run may write
  // there is added to its written record first, so that a later run may
  // replace it. False after the failure's message.
  bool RecordTargets();
  // Nothing is listed.
  bool ListEmpty() const { return m_stream ? m_stream->Empty() : CheckListIsEmpty(m_grid); }
  TConvertResult Run();
  // The run's write gate, on the files of every listed row.
  TWriteGate& Gate();

 private:
  // The cuts `staging` made for jobs the grid still has, unchanged.
  void TakePrepared(TConvertStaging& staging);
  // The refusal, if any, as a log line and a box: false then.
  bool Allowed(const std::optional<TRefusal>& refusal);

  // A failure of the file system, named with its file and reason.
  void ReportFailure(UStringView logFormat, UStringView path, const TIoError& error, bool boxShown);
  // The jobs whose files the run will read, read in order on worker
  // threads; with more than one, also cut.
  void StartReadingAhead();
  // Job `index` names a file below the destination folder, when that
  // folder lies inside the source folder: the output of an earlier run
  // that a later check listed. It is passed over, so the run never
  // converts its own output (into a folder below itself) or overwrites it
  // mid-run.
  bool IsEarlierOutput(std::size_t index) const { return !m_earlierOutput.empty() && m_earlierOutput[index]; }
  // The job's turn: its file checked, read and cut (or copied), its bytes
  // then waiting to be put in place. False when the run has ended.
  bool Deliver(std::size_t index);
  // The staged jobs from `first` on that fill one staging folder, put in
  // place with one move of that folder when their destination folder is
  // not there yet and every one of them is still current: how many, 0
  // when they go one by one, nullopt when the run has ended.
  std::optional<std::size_t> PlaceStagedFolder(std::size_t first);
  // Puts the bytes waiting from the last job in place; false when the run
  // has ended.
  bool PlaceWaiting();
  // The freshness rule: `cut` was made from listed file `path` as it is
  // now (its stamp) and as the check read it (its content hash, when the
  // check ran in this session), by the reading and options of this run.
  bool Current(const UString& path, const TPreparedCut& cut, const FileStamp& now, const TReading& reading) const;
  // The listed file lies below the source folder and is a file; its stamp.
  bool ListedFilePresent(const UString& path, FileStamp& stamp);
  bool ChangeCheck(const TConvertJob& job, const FileStamp& stamp);
  // The content read now is what the check read (when the check run saw
  // the file in this session).
  bool ContentCheck(const UString& path, std::uint64_t contentHash);
  // The file's text: read ahead when the worker read this very file, else
  // read now. nullopt after the failure's message.
  std::optional<TReadFile> ReadListedFile(const TConvertJob& job, const FileStamp& stamp, const TReading& reading);
  // The log line of a job put in place, and which working comments it
  // kept.
  void LogSaved(const TConvertJob& job);
  // Copies the job's file unchanged, logged once per row that asks for it.
  bool CopyUnchanged(const TConvertJob& job);
  TConvertResult AbortEnd();
  void Finish();

  TForm1Controls& m_form;
  TStringGrid& m_grid;
  const TRunLayout m_layout;
  const TRunFolders& m_folders;
  // The staging that took the check's rows, or null; and the staging
  // whose cuts the run may take, or null.
  TConvertStaging* m_stream;
  TConvertStaging* m_staging;
  std::vector<TConvertJob> m_gridJobs;
  std::vector<TPreparedCut> m_gridPrepared;
  std::vector<TConvertJob>& m_jobs;
  std::vector<TPreparedCut>& m_prepared;  // one per job
  // Read from the boxes once, when the run starts.
  TCutOptions m_options;
  // Per job, when the destination lies inside the source: earlier output.
  std::vector<char> m_earlierOutput;
  // Read by the workers: declared before the reader, which joins them.
  std::atomic<bool> m_cancel{false};
  std::unique_ptr<TReadAhead<TReadFile>> m_reader;
  // Files the run has moved on to, the one in hand included.
  int m_filesStarted = 0;
  std::optional<TOtherFiles> m_others;
  std::optional<TWriteGate> m_gate;
  // What a killed run left in the destination's folders, removed by this
  // run: said once, in a box, when the run ends.
  UString m_leftovers;
  // The last job's bytes, put in place once the next job's file is found
  // (or the list has ended).
  std::optional<TPreparedCut> m_waiting;
  const TConvertJob* m_waitingJob = nullptr;
  // How the run ended when a step answered false.
  TConvertResult m_ended = TConvertResult::Failed;
};

TConvertResult TConvertRun::Run() {
  m_form.Memo2.Clear();
  m_form.Memo3.Clear();
  m_form.abortFlag = 0;
  m_options = CutOptionsOf(m_form);
  try {
    StartReadingAhead();
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
      if (IsEarlierOutput(i)) continue;
      const std::optional<std::size_t> placed = PlaceStagedFolder(i);
      if (!placed) return m_ended;
      if (*placed > 0) {
        i += *placed - 1;
        continue;
      }
      if (!Deliver(i)) return m_ended;
    }
    if (m_form.abortFlag != 0) return AbortEnd();
    if (!PlaceWaiting()) return m_ended;
    m_form.Progress.SetDone(m_filesStarted);
    if (m_others && !m_others->Copy(Gate())) return m_form.abortFlag != 0 ? AbortEnd() : TConvertResult::Failed;
    Finish();
    return TConvertResult::Finished;
  } catch (const std::exception&) {
    // Ends like a failure: what was written stays, nothing more is.
    return TConvertResult::Failed;
  }
}

bool TConvertRun::RecordTargets() {
  if (!m_layout.destinationInside) return true;
  TRealPaths real;
  std::vector<std::string> paths;
  const auto add = [&](const std::string& target) {
    const std::string path = real.Of(target);
    if (path.starts_with(m_layout.destination)) paths.push_back(path.substr(m_layout.destination.size()));
  };
  for (std::size_t i = 0; i < m_jobs.size(); ++i)
    if (!IsEarlierOutput(i)) add(DestinationCopy(m_folders.source, m_folders.destination, m_jobs[i].path));
  if (m_others)
    for (const TOtherEntry& entry : m_others->Entries())
      if (entry.kind != TOtherEntry::Kind::Folder) add(entry.target);
  TIoError error;
  if (Gate().AddToWrittenRecord(paths, &error)) return true;
  ReportFailure(msg::kSaveFailed, PathToText(m_layout.destination + kWrittenRecord), error, false);
  return false;
}

void TConvertRun::TakePrepared(TConvertStaging& staging) {
  std::unordered_map<UStringView, std::size_t> made;
  for (std::size_t i = 0; i < staging.Jobs().size(); ++i)
    if (staging.Prepared()[i].Made()) made.emplace(staging.Jobs()[i].path, i);
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    const auto found = made.find(m_jobs[i].path);
    if (found != made.end() && staging.Jobs()[found->second] == m_jobs[i])
      m_prepared[i] = std::move(staging.Prepared()[found->second]);
  }
}

bool TConvertRun::Allowed(const std::optional<TRefusal>& refusal) {
  if (!refusal) return true;
  const UString text = RefusalText(*refusal);
  m_form.Log(text);
  m_form.host.MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

TWriteGate& TConvertRun::Gate() {
  if (!m_gate) {
    if (m_stream) m_gate.emplace(m_layout, m_stream->ListedFiles());
    else m_gate.emplace(m_layout, m_grid);
    m_gate->OnLeftoverRemoved([this](const std::string& path) {
      const UString line = FormatMessage(msg::kLeftoverRemoved, {PathToText(path)});
      m_form.Log(line);
      m_leftovers += (m_leftovers.empty() ? u"" : u"\n") + line;
    });
  }
  return *m_gate;
}

bool TConvertRun::TargetsAllowed() {
  TWriteGate& gate = Gate();
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    const TConvertJob& job = m_jobs[i];
    // Files outside the source folder are refused when their turn comes.
    if (IsEarlierOutput(i) || !IsBelowFolder(job.path, m_folders.source)) continue;
    if (std::optional<TRefusal> refusal = gate.Decide(TWriteAim::CopyOf(job.path))) return Allowed(refusal);
  }
  return true;
}

bool TConvertRun::OthersAllowed() {
  std::unordered_set<UString> written;
  for (const TConvertJob& job : m_jobs) written.insert(job.path);
  m_others.emplace(m_form, m_layout, std::move(written));
  m_others->Collect();
  return Allowed(m_others->FirstRefusal(Gate()));
}

void TConvertRun::StartReadingAhead() {
  const unsigned workers = WorkerCount(m_form.jobs);
  std::vector<TReadAhead<TReadFile>::TRequest> requests;
  int files = 0;
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    if (IsEarlierOutput(i)) continue;
    const TConvertJob& job = m_jobs[i];
    ++files;
    // Cut during the check: nothing to read unless the file has changed.
    if (m_prepared[i].Made() && m_prepared[i].options == m_options) continue;
    // One worker only reads ahead and the cut stays on the run's thread;
    // more cut too. The table is read here, on the run's thread.
    std::optional<TCutOptions> cut;
    if (workers > 1 && job.Copies() == 0) cut = m_options;
    requests.push_back({TextToPath(job.path), [&job, reading = ReadingFor(m_form, job.path), cut, &cancel = m_cancel] {
                          return ReadAhead(job, reading, cut, cancel);
                        }});
  }
  m_form.Progress.Start(files);
  m_reader = std::make_unique<TReadAhead<TReadFile>>(
      std::move(requests), Weight, std::max<std::size_t>(16, 4 * std::size_t{workers}), 32u << 20, workers);
}

bool TConvertRun::Current(const UString& path, const TPreparedCut& cut, const FileStamp& now,
                          const TReading& reading) const {
  if (!cut.Made() || cut.stamp != now || cut.options != m_options || cut.reading != reading) return false;
  const auto checked = m_form.checkedFiles.find(path);
  return checked == m_form.checkedFiles.end() || checked->second.contentHash == cut.contentHash;
}

bool TConvertRun::Deliver(std::size_t index) {
  const TConvertJob& job = m_jobs[index];
  if (job.gridRow > 0) {
    // Follows the row where it is shown (the user may have sorted the list).
    const int place = m_grid.PlaceOf(job.gridRow);
    m_grid.SetTopRow(std::max(1, std::min(place, m_grid.RowCount() - m_grid.VisibleRowCount())));
  }
  m_form.host.ProcessMessages();
  if (m_form.abortFlag != 0) {
    m_ended = AbortEnd();
    return false;
  }
  const UString& path = job.path;
  FileStamp stamp;
  // A missing file ends the run before the file in hand is put in place.
  if (!ListedFilePresent(path, stamp) || !PlaceWaiting()) return false;
  m_form.Progress.SetFile(m_filesStarted++, path);
  if (!ChangeCheck(job, stamp)) return false;
  const TReading reading = ReadingFor(m_form, path);
  m_form.Memo3.Clear();
  TPreparedCut& prepared = m_prepared[index];
  if (Current(path, prepared, stamp, reading)) {
    m_waiting = std::move(prepared);
  } else {
    std::optional<TReadFile> read = ReadListedFile(job, stamp, reading);
    if (!read || !ContentCheck(path, read->contentHash)) return false;
    // Split into lines only when someone looks.
    m_form.Memo2.SetTextSource([loaded = read->loaded] { return loaded->ShownText(); });
    if (job.Copies() > 0) return CopyUnchanged(job);
    if (Current(path, read->cut, stamp, reading)) {
      m_waiting = std::move(read->cut);
    } else {
      TCut cut = CutFile(job, read->loaded, {}, std::move(read->lexed), reading, m_options, [this] {
        m_form.host.ProcessMessages();
        return m_form.abortFlag == 0;
      });
      if (!cut.bytes) {
        // Stopped while writing the lines: nothing of the file was written,
        // and the run ends as any abort does, saying so.
        if (cut.stoppedEncoding) ReportFailure(msg::kSaveFailed, path, {}, true);
        m_ended = AbortEnd();
        return false;
      }
      m_waiting = TPreparedCut{stamp, read->contentHash, reading, m_options, std::move(cut.bytes), {},
                               kNoStagedFolder, std::move(cut.removal)};
    }
  }
  m_waitingJob = &job;
  return true;
}

void TConvertRun::LogSaved(const TConvertJob& job) {
  m_form.Log(FormatMessage(msg::kSaved, {job.path}));
  int kept = 0;
  const UString reasons = WorkingSummary(job.kept, kept);
  if (kept > 0) m_form.Log(FormatMessage(msg::kWorkingLeft, {job.path, IntToStr(kept), reasons}));
}

bool TConvertRun::PlaceWaiting() {
  if (!m_waiting) return true;
  if (m_waiting->removal) m_waiting->removal->ShowOutputIn(m_form.Memo3);
  if (m_form.abortFlag != 0) {
    m_ended = AbortEnd();
    return false;
  }
  TIoError error;
  if (!SaveConvertedFile(m_form, Gate(), m_waitingJob->path, m_waiting->bytes, m_waiting->staged, &error)) {
    ReportFailure(msg::kSaveFailed, m_waitingJob->path, error, true);
    return false;
  }
  LogSaved(*m_waitingJob);
  m_waiting.reset();
  return true;
}

bool TConvertRun::CopyUnchanged(const TConvertJob& job) {
  TIoError error;
  if (!CopyUnchangedFile(Gate(), job.path, &error)) {
    ReportFailure(msg::kCopyFailed, job.path, error, false);
    return false;
  }
  const UString line = FormatMessage(msg::kCopied, {job.path});
  for (int i = job.Copies(); i > 0; --i) m_form.Log(line);
  return true;
}

std::optional<std::size_t> TConvertRun::PlaceStagedFolder(std::size_t first) {
  if (!m_staging) return 0;
  const std::size_t folder = m_prepared[first].stagedFolder;
  if (folder == kNoStagedFolder) return 0;
  std::size_t end = first;
  while (end < m_jobs.size() && m_prepared[end].stagedFolder == folder && !m_prepared[end].staged.empty()) ++end;
  // The staging folder must hold these files and nothing else.
  if (end - first != m_staging->FilesStagedIn(folder)) return 0;
  m_form.host.ProcessMessages();
  if (m_form.abortFlag != 0) return 0;
  // Each file is checked as its own turn would check it; any doubt and
  // they go one by one, which says what is wrong.
  std::string target;
  for (std::size_t i = first; i < end; ++i) {
    const TConvertJob& job = m_jobs[i];
    if (job.rows.empty() || IsEarlierOutput(i) || !IsBelowFolder(job.path, m_folders.source)) return 0;
    const std::string copy = DestinationCopy(m_folders.source, m_folders.destination, job.path);
    const std::string copyFolder = ExtractFileDir(copy);
    if (i == first) target = copyFolder;
    if (copyFolder != target || ExtractFileName(copy) != ExtractFileName(m_prepared[i].staged)) return 0;
    const FileStamp stamp = GetFileStamp(TextToPath(job.path));
    if (!stamp.exists || stamp.directory || !Current(job.path, m_prepared[i], stamp, ReadingFor(m_form, job.path)))
      return 0;
    if (!TListedStamp(stamp).Shows(job)) return 0;
  }
  // The file in hand is put in place first, as the next file's turn would.
  if (!PlaceWaiting()) return std::nullopt;
  // The source folder the staged folder stands for.
  const UString& firstPath = m_jobs[first].path;
  const UString sourceFolder = firstPath.substr(0, firstPath.rfind(u'/'));
  if (target.empty() || DirectoryExists(target) ||
      !Gate().MoveFolderToCopy(sourceFolder, m_staging->StagedFolderName(folder), nullptr))
    return 0;
  for (std::size_t i = first; i < end; ++i) {
    m_form.Progress.SetFile(m_filesStarted++, m_jobs[i].path);
    m_form.Memo3.Clear();
    LogSaved(m_jobs[i]);
    m_prepared[i].staged.clear();
    m_form.host.ProcessMessages();
  }
  return end - first;
}

void TConvertRun::ReportFailure(UStringView logFormat, UStringView path, const TIoError& error, bool boxShown) {
  const UString line = FormatMessage(logFormat, {path});
  m_form.Log(line);
  if (!boxShown && error) m_form.host.ShowMessage(line + u"\n" + PathToText(error.Text()));
}

bool TConvertRun::ListedFilePresent(const UString& path, FileStamp& stamp) {
  if (!IsBelowFolder(path, m_folders.source)) {
    m_form.host.MessageBox(FormatMessage(msg::kOutsideSource, {path}), kApplicationTitle, TMsgButtons::OK,
                           TMsgIcon::Warning);
    return false;
  }
  errno = 0;
  stamp = GetFileStamp(TextToPath(path));
  if (stamp.exists && !stamp.directory) return true;
  const int code = stamp.directory ? EISDIR : (errno != 0 ? errno : ENOENT);
  m_form.host.ShowMessage(FormatMessage(msg::kFileMissing, {path}) + u"\n" + FromUtf8(ErrnoText(code)));
  return false;
}

std::optional<TReadFile> TConvertRun::ReadListedFile(const TConvertJob& job, const FileStamp& stamp,
                                                    const TReading& reading) {
  const std::string nativePath = TextToPath(job.path);
  // What was read ahead counts only while the file is still the one read.
  std::optional<TReadFile> ahead = m_reader ? m_reader->Take(nativePath) : std::nullopt;
  if (ahead && ahead->loaded && ahead->stamp == stamp) {
    if (ahead->reading != reading) {
      ahead->lexed.reset();
      ahead->cut = {};
    }
    return ahead;
  }
  TLoadOptions options = ConvertLoadOptions(job.lineBreak);
  options.pump = [this] { m_form.host.ProcessMessages(); };
  errno = 0;
  std::optional<TLoadResult> loaded = LoadTextFile(nativePath, options);
  if (!loaded) {
    const UString line = FormatMessage(msg::kConvertCannotRead, {job.path});
    m_form.Memo1.Add(line);
    m_form.host.ShowMessage(line + u"\n" + FromUtf8(ErrnoText(errno != 0 ? errno : EIO)));
    return std::nullopt;
  }
  TReadFile read{stamp, nullptr, ContentHash(loaded->rawBytes), reading, std::nullopt, {}};
  read.loaded = std::make_shared<const TLoadResult>(std::move(*loaded));
  return read;
}

bool TConvertRun::ContentCheck(const UString& path, std::uint64_t contentHash) {
  const auto checked = m_form.checkedFiles.find(path);
  if (checked == m_form.checkedFiles.end() || checked->second.contentHash == contentHash) return true;
  const UString message = FormatMessage(msg::kContentChanged, {path});
  m_form.Log(message);
  m_form.host.MessageBox(message + msg::kAbortedSuffix, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

bool TConvertRun::ChangeCheck(const TConvertJob& job, const FileStamp& stamp) {
  const TListedStamp now(stamp);
  if (now.Shows(job)) return true;
  const UString message = FormatMessage(msg::kFileChanged, {job.path, now.time, now.size});
  m_form.Log(message);
  m_form.host.MessageBox(message + msg::kAbortedSuffix, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

TConvertResult TConvertRun::AbortEnd() {
  m_cancel = true;
  m_form.host.ShowMessage(msg::kAborted);
  m_form.Log(msg::kAborted);
  m_form.Memo1.Add(u" ");
  Finish();
  return TConvertResult::Aborted;
}

void TConvertRun::Finish() {
  if (!m_leftovers.empty())
    m_form.host.MessageBox(m_leftovers, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Information);
  m_leftovers.clear();
  m_form.Log(msg::kFinished);
  m_form.Memo1.Add(u" ");
}

// The start checks up to the question, each failure after its message:
// nullopt when the run may go on.
std::optional<TConvertResult> StartChecks(TForm1Controls& form, TRunFolders& folders) {
  folders = {form.Edit1.Text(), form.Edit2.Text()};
  if (folders.source.empty()) {
    form.host.ShowMessage(msg::kNoSourceFolder);
    return TConvertResult::NotStarted;
  }
  if (folders.destination.empty()) {
    form.host.ShowMessage(msg::kNoDestinationFolder);
    return TConvertResult::NotStarted;
  }
  if (SameFolder(folders.source, folders.destination) &&
      form.host.MessageBox(msg::kSameFolders, kApplicationTitle, TMsgButtons::YesNo, TMsgIcon::Question) !=
          TModalResult::Yes) {
    return TConvertResult::NotStarted;
  }
  return std::nullopt;
}

// The destination folder made, then the list's emptiness: nullopt when the
// run goes on, else how it ended (EmptyList when there is nothing to do).
std::optional<TConvertResult> MakeDestination(TForm1Controls& form, TWriteGate& gate, bool listEmpty) {
  TIoError error;
  if (!gate.MakeDestinationFolder(&error)) {
    form.host.ShowMessage(UString(msg::kDestinationNotCreated) + u"\n" + PathToText(error.Text()));
    return TConvertResult::NotStarted;
  }
  if (listEmpty) return TConvertResult::EmptyList;
  return std::nullopt;
}

TConvertResult RunConvert(TForm1Controls& form, TConvertStaging* staging) {
  if (form.RunInProgress()) return TConvertResult::NotStarted;
  if (staging) staging->FinishStaging();
  TRunGuard guard(form, TRunKind::Convert);
  TRunFolders folders;
  if (const auto ended = StartChecks(form, folders)) return *ended;
  // The folders are taken once: text typed into the fields while the run
  // pumps events must not redirect it (or turn it into an in-place run).
  const bool inPlace = SameFolder(folders.source, folders.destination);
  TRunLayout layout = RunLayoutOf(folders, inPlace);
  TRealPaths real;
  for (const std::string& list : form.runLists) {
    const std::string target = OutputTarget(list);
    layout.lists.push_back(real.Of(target.empty() ? list : target));
  }
  TConvertRun run(form, std::move(layout), staging);
  form.copiedOthers.clear();
  // Refused before anything is written, the destination folder included.
  if (!run.TargetsAllowed()) return TConvertResult::Failed;
  // In place every file of the tree is already where it belongs.
  const bool others = form.CopyOtherFiles() && !inPlace;
  if (others && !run.OthersAllowed()) return TConvertResult::Failed;
  const auto ended = MakeDestination(form, run.Gate(), run.ListEmpty());
  // Made or found there: the folder stays, whatever the staging made.
  if (staging && ended != TConvertResult::NotStarted) staging->KeepDestination();
  if (ended && !(others && ended == TConvertResult::EmptyList)) return *ended;
  guard.ShowHourGlass();
  // Held until the run has ended: one run at a time writes into a folder.
  const std::shared_ptr<TFolderLock> lock = TakeDestination(form, run.Gate(), TextToPath(folders.destination));
  if (!lock) return TConvertResult::Failed;
  if (!run.RecordTargets()) return TConvertResult::Failed;
  return run.Run();
}

}  // namespace

TConvertResult ConvertRun(TForm1Controls& form) { return RunConvert(form, nullptr); }

TConvertResult ConvertStaged(TForm1Controls& form, TConvertStaging& staging) { return RunConvert(form, &staging); }

void RequestAbort(TForm1Controls& form) { form.abortFlag = 1; }

}  // namespace larkspire
