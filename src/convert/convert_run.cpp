#include "convert/convert_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/line_ops.h"
#include "convert/convert_staging.h"
#include "convert/copy_others.h"
#include "convert/removal.h"
#include "convert/write_rules.h"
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

// Both texts name the same folder: equal as typed, or one existing folder
// reached by two spellings ("src" and "src/", a link, "./src").
bool SameFolder(UStringView a, UStringView b) {
  if (a == b) return true;
  const std::string pa = TextToPath(a), pb = TextToPath(b);
  return DirectoryExists(pa) && DirectoryExists(pb) && SameFile(pa, pb);
}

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

std::string OutputFolderInsideSource(const TRunFolders& folders) {
  std::string source = Canonical(TextToPath(folders.source));
  std::string destination = Canonical(TextToPath(folders.destination));
  if (source.empty() || destination.empty() || source == destination) return {};
  if (!EndsWithDelimiter(source)) source += kPathDelim;
  if (!EndsWithDelimiter(destination)) destination += kPathDelim;
  return destination.starts_with(source) ? destination : std::string();
}

// A row's cells in place, read at once; empty past the cells it holds.
struct TRowCells {
  UStringView cell[kCheckListColumns];
  TRowCells(const TStringGrid& grid, int row) {
    for (std::size_t col = grid.RowViews(row, cell, kCheckListColumns); col < kCheckListColumns; ++col) cell[col] = {};
  }
  UStringView operator[](int col) const { return cell[static_cast<std::size_t>(col)]; }
  bool Ticked() const { return cell[colCheck] == u"1" && !cell[colFile].empty(); }
  // The comment the row names, as the cut takes it.
  TRemovalRow Removal() const {
    return {RemovalNumber(cell[colStartLine]), RemovalNumber(cell[colEndLine]), RemovalNumber(cell[colStartPos]),
            RemovalNumber(cell[colEndPos]), UString(cell[colMarker])};
  }
};

// The modified time and size a list shows for a file with `stamp` (empty
// when there is no such file).
struct TListedStamp {
  UString time, size;
  explicit TListedStamp(const FileStamp& stamp)
      : time(stamp.exists ? FromUtf8(FileAgeText(stamp)) : UString()),
        size(stamp.exists ? IntToStr(stamp.size) : UString()) {}
  bool Shows(UStringView modified, UStringView listedSize) const { return modified == time && listedSize == size; }
};

// A ticked row as the run handles it, from the grid or from a staged file.
struct TListedRow {
  UStringView path, encoding, lineBreak, eof, modified, size, marker;
  const TRowCells* cells = nullptr;
  TStagedFile* file = nullptr;
  const TStagedFile::TRow* staged = nullptr;

  explicit TListedRow(const TRowCells& row)
      : path(row[colFile]), encoding(row[colEncoding]), lineBreak(row[colLineBreak]), eof(row[colEof]),
        modified(row[colModified]), size(row[colSize]), marker(row[colMarker]), cells(&row) {}
  TListedRow(TStagedFile& staging, const TStagedFile::TRow& row)
      : path(staging.path), encoding(staging.encoding), lineBreak(staging.lineBreak), eof(staging.eof),
        modified(staging.modified), size(staging.size), marker(staging.markers[row.marker]), file(&staging),
        staged(&row) {}
  TRemovalRow Removal() const { return cells ? cells->Removal() : file->Removal(*staged); }
};

// A listed file as read ahead of its turn, with the stamp taken before the
// reading and the line-break name it was normalised by.
struct TConvertInput {
  FileStamp stamp;
  UString lineBreakName;
  std::optional<TLoadResult> loaded;  // only regular files are read ahead
  std::uint64_t contentHash = 0;      // of loaded->rawBytes
  // With a lexing: the comments of loaded->text, lexed with `markers`.
  TLexing lexing;
  TMarkerSet markers;
  TCommentRemoval::TLexed lexed;
  // With more than one worker: the file cut and encoded ahead (nullopt
  // when it was not, or was stopped).
  std::shared_ptr<TCommentRemoval> removal;
  std::optional<std::string> bytes;
};

// What a worker needs to cut and encode a file as the run would: the ticked
// rows of its group in list order, the names of the last one, the boxes.
struct TCutPlan {
  std::vector<TRemovalRow> rows;
  UString encoding, lineBreak, eof;
  TRemovalOptions options;
  bool joinLines = false;
};

TLoadOptions ConvertLoadOptions(UStringView lineBreakName) {
  TLoadOptions options;
  options.lineBreakName = UString(lineBreakName);
  options.computeEofName = false;
  return options;
}

// Cuts and encodes the file read ahead as HandleTickedRow and Flush would.
void CutAhead(TConvertInput& input, const TCutPlan& plan, const std::atomic<bool>& cancel) {
  const auto keepGoing = [&cancel] { return !cancel.load(std::memory_order_relaxed); };
  auto removal = std::make_shared<TCommentRemoval>(plan.options, keepGoing);
  removal->Load(input.markers, std::move(input.loaded->text), input.lexing,
                input.lexing ? std::optional(std::move(input.lexed)) : std::nullopt);
  for (const TRemovalRow& row : plan.rows) removal->HandleRow(row);
  input.bytes = FinishCut(*removal, input.loaded->rawBytes, plan.encoding, plan.lineBreak, plan.eof, plan.joinLines,
                          keepGoing);
  if (input.bytes) {
    input.removal = std::move(removal);
    return;
  }
  // Stopped: the text went into the cut, so the run reads the file again
  // should it still want it.
  input.loaded.reset();
  input.lexed = {};
}

// The cut of a file as the run's thread plans it, while the workers read.
using TPlanFuture = std::shared_future<std::optional<TCutPlan>>;

TConvertInput ReadAhead(const std::string& path, const UString& lineBreakName, const TMarkerSet& markers,
                        TLexing lexing, const TPlanFuture& plan, const std::atomic<bool>& cancel) {
  TConvertInput input{GetFileStamp(path), lineBreakName, std::nullopt, 0, lexing, markers, {}, nullptr, std::nullopt};
  // Anything else (a fifo could block for ever) is left to the run.
  if (input.stamp.regular) input.loaded = LoadTextFile(path, ConvertLoadOptions(lineBreakName));
  if (!input.loaded) return input;
  input.contentHash = ContentHash(input.loaded->rawBytes);
  if (lexing)
    input.lexed.comments =
        LexComments(lexing, markers, SplitLineViews(input.loaded->text), &input.lexed.literalLines);
  // Waits for the plan only once the file is read.
  if (plan.valid())
    if (const std::optional<TCutPlan>& cut = plan.get()) CutAhead(input, *cut, cancel);
  return input;
}

std::size_t Weight(const TConvertInput& input) {
  std::size_t bytes = sizeof input + input.lexed.comments.size() * sizeof(TCommentSpan) +
                      (input.loaded ? input.loaded->rawBytes.size() + input.loaded->text.size() * 2 : 0);
  // The cut keeps its own copy of the text and a view per output line.
  if (input.removal) bytes += input.removal->Text().size() * 2 + input.removal->Output().size() * sizeof(UStringView);
  if (input.bytes) bytes += input.bytes->size();
  return bytes;
}

bool SameMarkers(const TMarkerSet& a, const TMarkerSet& b) {
  return a.blockStart == b.blockStart && a.blockEnd == b.blockEnd && a.singleLine == b.singleLine;
}

class TConvertRun {
 public:
  // With `staging`, the run takes its files from there instead of the grid.
  TConvertRun(TForm1Controls& form, TRunFolders folders, bool inPlace, TConvertStaging* staging)
      : m_form(form), m_grid(form.StringGrid1), m_folders(std::move(folders)), m_inPlace(inPlace), m_removal(form),
        m_staging(staging) {
    m_outputFolder = OutputFolderInsideSource(m_folders);
  }
  // Workers still cutting stop at their next line.
  ~TConvertRun() { m_cancel = true; }

  // Every destination copy the run would write is allowed (see
  // write_rules.h); false after the refusal's message.
  bool TargetsAllowed();
  // With the rest of the tree (CheckBox13): the entries to copy after the
  // listed files, checked by the same rules before anything is written.
  // False after the refusal's message.
  bool OthersAllowed();
  // Nothing is listed.
  bool ListEmpty() const { return m_staging ? m_staging->Empty() : CheckListIsEmpty(m_grid); }
  TConvertResult Run();

 private:
  // The files whose destination copies the run writes, in list order, each
  // once per run of its rows, earlier output left out.
  template <typename Each>
  void ForEachTickedFile(Each each);
  // The refusal of `rules`, if any, as a log line and a box: false then.
  bool Allowed(const std::optional<TRefusal>& refusal);
  // The rules on the files of every listed row.
  TWriteRules WriteRules() const;
  // The read of a listed file ahead of its turn, cut too when `plan` is.
  TReadAhead<TConvertInput>::TRequest ReadRequest(UStringView path, UStringView lineBreak, TPlanFuture plan);
  // A failure of the file system, named with its file and reason.
  void ReportFailure(UStringView logFormat, UStringView path, const TIoError& error, bool boxShown);
  // The ticked rows in list order, each handed to HandleTickedRow; false
  // when the run has ended.
  bool HandleGridRows();
  bool HandleStagedRows();
  // The staged files from `first` on that fill one staging folder, put in
  // place with one move of that folder when their destination folder is
  // not there yet and every one of them is still what the check read: how
  // many, 0 when they go one by one, nullopt when the run has ended.
  std::optional<std::size_t> PlaceStagedFolder(std::size_t first);
  // The files the run will load, in order, read ahead on worker threads;
  // with more than one, also cut and encoded.
  void StartReadingAhead();
  // The same for the staged files that were not cut during the check.
  void StartReadingStagedAhead();
  void StartReader(std::vector<TReadAhead<TConvertInput>::TRequest> requests, unsigned workers);
  // The cut of the rows from `first` on that belong to its file: nullopt
  // when one of them is to be copied unchanged instead.
  std::optional<TCutPlan> PlanCut(int first, const TRemovalOptions& options, bool joinLines);
  // A listed file below the destination folder, when that folder lies
  // inside the source folder: the output of an earlier run that a later
  // check listed. It is passed over, so the run never converts its own
  // output (into a folder below itself) or overwrites it mid-run.
  bool IsEarlierOutput(UStringView path);
  // Each answers false when the run has ended.
  bool HandleTickedRow(const TListedRow& row);
  // Moves the run on to the next listed file: writes the previous one,
  // then loads this one when it is still what the check listed.
  bool FileChange(const TListedRow& row);
  // The listed file lies below the source folder and is a file; its stamp.
  bool ListedFilePresent(const UString& path, FileStamp& stamp);
  struct TListedFile {
    TLoadResult loaded;
    std::uint64_t contentHash = 0;
    std::optional<TCommentRemoval::TLexed> lexed;  // when read ahead with the same reading
    std::shared_ptr<TCommentRemoval> removal;      // cut ahead, with...
    std::optional<std::string> bytes;              // ...the file to write
    std::string staged;                            // or the file written, to move into place
  };
  // The file's text and the hash of its bytes: read ahead when the worker
  // read this very file, else read now. nullopt after the failure's message.
  std::optional<TListedFile> LoadListedFile(const TListedRow& row, const FileStamp& stamp, const TLexing& lexing,
                                            const TMarkerSet& markers);
  // The file as the check staged it, while it keeps the stamp it had then.
  std::optional<TListedFile> TakeStaged(const TListedRow& row, const FileStamp& stamp);
  // What the check saw of staged `file`, while the file keeps the stamp
  // it had then; else nullptr.
  const TCheckedFile* CheckedAsStaged(const TStagedFile& file, const FileStamp& stamp) const;
  bool ChangeCheck(const TListedRow& row, const FileStamp& stamp);
  // The content read now is what the check read (when the check run saw
  // the file in this session).
  bool ContentCheck(const UString& path, std::uint64_t contentHash);
  bool Flush(bool pump);
  bool FlushPrepared();
  TConvertResult AbortEnd();
  void Finish();

  TForm1Controls& m_form;
  TStringGrid& m_grid;
  TRunFolders m_folders;
  bool m_inPlace;
  TCommentRemoval m_removal;
  UString m_loadedPath;
  UString m_encoding, m_lineBreak, m_eof;
  bool m_copied = false;
  // The loaded file's bytes (line breaks normalised): the writer puts back
  // ISO-2022-JP lines as they were read.
  std::string m_rawBytes;
  // The canonical destination folder with a trailing "/" when it lies
  // strictly inside the source folder; empty otherwise.
  std::string m_outputFolder;
  UString m_checkedPath;
  bool m_checkedIsOutput = false;
  // Read by the workers: declared before the reader, which joins them.
  std::atomic<bool> m_cancel{false};
  std::unique_ptr<TReadAhead<TConvertInput>> m_reader;
  // Files the run has moved on to, the one in hand included.
  int m_filesStarted = 0;
  std::optional<TOtherFiles> m_others;
  // The loaded file as cut and encoded ahead; its rows are then not cut
  // again.
  std::shared_ptr<TCommentRemoval> m_preparedRemoval;
  std::optional<std::string> m_preparedBytes;
  // Or written during the check, to be moved into place.
  std::string m_preparedStaged;
  bool Prepared() const { return m_preparedBytes || !m_preparedStaged.empty(); }
  // How the run ended when a step answered false.
  TConvertResult m_ended = TConvertResult::Failed;
  TConvertStaging* m_staging;
};

TConvertResult TConvertRun::Run() {
  m_form.Memo2.Clear();
  m_form.Memo3.Clear();
  m_form.abortFlag = 0;
  try {
    if (!(m_staging ? HandleStagedRows() : HandleGridRows())) return m_ended;
    if (m_form.abortFlag != 0) return AbortEnd();
    if (!m_loadedPath.empty() && !m_copied && !Flush(false)) return m_ended;
    m_form.Progress.SetDone(m_filesStarted);
    if (m_others && !m_others->Copy()) return m_form.abortFlag != 0 ? AbortEnd() : TConvertResult::Failed;
    Finish();
    return TConvertResult::Finished;
  } catch (const std::exception&) {
    // Ends like a failure: what was written stays, nothing more is.
    return TConvertResult::Failed;
  }
}

template <typename Each>
void TConvertRun::ForEachTickedFile(Each each) {
  if (m_staging) {
    for (const TStagedFile& file : m_staging->Files())
      if (!IsEarlierOutput(file.path)) each(UStringView(file.path));
    return;
  }
  // Views into the grid, which nothing writes until the loop ends: the rows
  // of one file share their path's storage and compare at once.
  UStringView previous;
  for (int row = 1; row < m_grid.RowCount(); ++row) {
    if (!m_grid.CellEquals(colCheck, row, u"1") || m_grid.CellIsEmpty(colFile, row)) continue;
    if (m_grid.CellEquals(colFile, row, previous)) continue;
    const UStringView path = m_grid.CellView(colFile, row);
    if (IsEarlierOutput(path)) continue;
    previous = path;
    each(path);
  }
}

bool TConvertRun::Allowed(const std::optional<TRefusal>& refusal) {
  if (!refusal) return true;
  const UString text = RefusalText(*refusal);
  m_form.Log(text);
  m_form.host.MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

TWriteRules TConvertRun::WriteRules() const {
  return m_staging ? TWriteRules(m_folders, m_inPlace, m_staging->ListedFiles())
                   : TWriteRules(m_folders, m_inPlace, m_grid);
}

bool TConvertRun::TargetsAllowed() {
  TWriteRules rules = WriteRules();
  std::optional<TRefusal> refusal;
  ForEachTickedFile([&](UStringView path) {
    // Files outside the source folder are refused when their turn comes.
    if (!refusal && IsBelowFolder(path, m_folders.source)) refusal = rules.CheckTarget(path);
  });
  return Allowed(refusal);
}

bool TConvertRun::OthersAllowed() {
  std::unordered_set<UString> written;
  if (m_staging) {
    for (const TStagedFile& file : m_staging->Files()) written.insert(file.path);
  } else {
    for (int row = 1; row < m_grid.RowCount(); ++row)
      if (m_grid.CellEquals(colCheck, row, u"1") && !m_grid.CellIsEmpty(colFile, row))
        written.insert(m_grid.Cell(colFile, row));
  }
  m_others.emplace(m_form, m_folders, std::move(written));
  m_others->Collect();
  TWriteRules rules = WriteRules();
  return Allowed(m_others->FirstRefusal(rules));
}

bool TConvertRun::HandleGridRows() {
  StartReadingAhead();
  for (int row = 1; row < m_grid.RowCount(); ++row) {
    // Follows the row where it is shown (the user may have sorted the list).
    const int place = m_grid.PlaceOf(row);
    m_grid.SetTopRow(std::max(1, std::min(place, m_grid.RowCount() - m_grid.VisibleRowCount())));
    m_form.host.ProcessMessages();
    if (m_form.abortFlag != 0) {
      m_ended = AbortEnd();
      return false;
    }
    const TRowCells cells(m_grid, row);
    if (!cells.Ticked()) continue;
    if (IsEarlierOutput(cells[colFile])) continue;
    if (!HandleTickedRow(TListedRow(cells))) return false;
  }
  return true;
}

bool TConvertRun::HandleStagedRows() {
  StartReadingStagedAhead();
  std::vector<TStagedFile>& files = m_staging->Files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::optional<std::size_t> placed = PlaceStagedFolder(i);
    if (!placed) return false;
    if (*placed > 0) {
      i += *placed - 1;
      continue;
    }
    TStagedFile& file = files[i];
    for (const TStagedFile::TRow& row : file.rows) {
      m_form.host.ProcessMessages();
      if (m_form.abortFlag != 0) {
        m_ended = AbortEnd();
        return false;
      }
      if (IsEarlierOutput(file.path)) continue;
      if (!HandleTickedRow(TListedRow(file, row))) return false;
      // The file's later rows would change nothing: it was cut whole.
      if (Prepared()) break;
    }
  }
  return true;
}

std::optional<std::size_t> TConvertRun::PlaceStagedFolder(std::size_t first) {
  std::vector<TStagedFile>& files = m_staging->Files();
  const std::size_t folder = files[first].stagedFolder;
  if (folder == kNoStagedFolder) return 0;
  std::size_t end = first;
  while (end < files.size() && files[end].stagedFolder == folder && !files[end].staged.empty()) ++end;
  // The staging folder must hold these files and nothing else.
  if (end - first != m_staging->FilesStagedIn(folder)) return 0;
  m_form.host.ProcessMessages();
  if (m_form.abortFlag != 0) return 0;
  // Each file is checked as its own turn would check it; any doubt and
  // they go one by one, which says what is wrong.
  std::string target;
  for (std::size_t i = first; i < end; ++i) {
    const TStagedFile& file = files[i];
    if (file.rows.empty() || IsEarlierOutput(file.path) || !IsBelowFolder(file.path, m_folders.source)) return 0;
    const std::string copy = DestinationCopy(m_folders.source, m_folders.destination, file.path);
    const std::string copyFolder = ExtractFileDir(copy);
    if (i == first) target = copyFolder;
    if (copyFolder != target || ExtractFileName(copy) != ExtractFileName(file.staged)) return 0;
    const FileStamp stamp = GetFileStamp(TextToPath(file.path));
    if (!stamp.exists || stamp.directory || !CheckedAsStaged(file, stamp)) return 0;
    if (!TListedStamp(stamp).Shows(file.modified, file.size)) return 0;
  }
  // The file in hand is written first, as the next file's turn would; one
  // cut here takes long to write, and its turn would take the stamps again.
  if (!m_loadedPath.empty() && !m_copied) {
    if (!Prepared()) return 0;
    if (!Flush(true)) return std::nullopt;
  }
  m_loadedPath.clear();
  m_copied = false;
  const std::string parent = ExtractFileDir(target);
  if (target.empty() || (!parent.empty() && !DirectoryExists(parent) && !ForceDirectories(parent)) ||
      !MoveFolderInto(m_staging->StagedFolderName(folder), target))
    return 0;
  for (std::size_t i = first; i < end; ++i) {
    TStagedFile& file = files[i];
    m_form.Progress.SetFile(m_filesStarted++, file.path);
    m_form.Memo3.Clear();
    m_form.Log(FormatMessage(msg::kSaved, {file.path}));
    file.staged.clear();
    m_form.host.ProcessMessages();
  }
  return end - first;
}

void TConvertRun::ReportFailure(UStringView logFormat, UStringView path, const TIoError& error, bool boxShown) {
  const UString line = FormatMessage(logFormat, {path});
  m_form.Log(line);
  if (!boxShown && error) m_form.host.ShowMessage(line + u"\n" + PathToText(error.Text()));
}

void TConvertRun::StartReadingAhead() {
  // Rows of one file stand together; a file is loaded when its first
  // ticked row comes. The grid cannot change while the run is in progress.
  std::vector<TReadAhead<TConvertInput>::TRequest> requests;
  const unsigned workers = WorkerCount(m_form.jobs);
  // One worker only reads ahead; the cut stays on the run's thread, as
  // ever. The boxes are taken once, here, for the workers.
  const TRemovalOptions options = RemovalOptionsOf(m_form);
  const bool joinLines = m_form.JoinLines();
  // The cuts are planned once the workers have started reading; a plan
  // never set (an exception) fails the worker's item, which the run then
  // reads itself.
  std::vector<std::promise<std::optional<TCutPlan>>> plans;
  std::vector<int> firstRows;
  UStringView previous;
  for (int row = 1; row < m_grid.RowCount(); ++row) {
    if (!m_grid.CellEquals(colCheck, row, u"1") || m_grid.CellIsEmpty(colFile, row)) continue;
    const UStringView path = m_grid.CellView(colFile, row);
    if (IsEarlierOutput(path)) continue;
    if (SameText(path, previous)) continue;
    previous = path;
    TPlanFuture plan;
    if (workers > 1) {
      plan = plans.emplace_back().get_future().share();
      firstRows.push_back(row);
    }
    requests.push_back(ReadRequest(path, m_grid.CellView(colLineBreak, row), std::move(plan)));
  }
  m_form.Progress.Start(static_cast<int>(requests.size()));
  StartReader(std::move(requests), workers);
  for (std::size_t i = 0; i < plans.size(); ++i) plans[i].set_value(PlanCut(firstRows[i], options, joinLines));
}

TReadAhead<TConvertInput>::TRequest TConvertRun::ReadRequest(UStringView path, UStringView lineBreak,
                                                             TPlanFuture plan) {
  // The table is read here, on the run's thread; the lexing is done ahead.
  const TLexing lexing = m_form.listSafeLexing ? SafeLexingFor(m_form, path) : TLexing{};
  std::string native = TextToPath(path);
  return {native, [native, lineBreak = UString(lineBreak), markers = LanguageLookupFor(m_form, path), lexing,
                   plan = std::move(plan), &cancel = m_cancel] {
            return ReadAhead(native, lineBreak, markers, lexing, plan, cancel);
          }};
}

void TConvertRun::StartReader(std::vector<TReadAhead<TConvertInput>::TRequest> requests, unsigned workers) {
  m_reader = std::make_unique<TReadAhead<TConvertInput>>(
      std::move(requests), Weight, std::max<std::size_t>(16, 4 * std::size_t{workers}), 32u << 20, workers);
}

void TConvertRun::StartReadingStagedAhead() {
  std::vector<TReadAhead<TConvertInput>::TRequest> requests;
  const unsigned workers = WorkerCount(m_form.jobs);
  const TRemovalOptions options = RemovalOptionsOf(m_form);
  const bool joinLines = m_form.JoinLines();
  int files = 0;
  for (const TStagedFile& file : m_staging->Files()) {
    if (IsEarlierOutput(file.path)) continue;
    ++files;
    // Cut during the check: nothing to read unless the file has changed.
    if (file.bytes || !file.staged.empty()) continue;
    // The rows are at hand: with more than one worker the workers cut too.
    TPlanFuture plan;
    if (workers > 1 && !file.AnyCopies()) {
      TCutPlan cut{{}, file.encoding, file.lineBreak, file.eof, options, joinLines};
      cut.rows.reserve(file.rows.size());
      for (const TStagedFile::TRow& row : file.rows) cut.rows.push_back(file.Removal(row));
      std::promise<std::optional<TCutPlan>> promise;
      promise.set_value(std::move(cut));
      plan = promise.get_future().share();
    }
    requests.push_back(ReadRequest(file.path, file.lineBreak, std::move(plan)));
  }
  m_form.Progress.Start(files);
  StartReader(std::move(requests), workers);
}

std::optional<TCutPlan> TConvertRun::PlanCut(int first, const TRemovalOptions& options, bool joinLines) {
  const UStringView path = m_grid.CellView(colFile, first);
  TCutPlan plan;
  plan.options = options;
  plan.joinLines = joinLines;
  // The rows HandleTickedRow will see for this file: up to the next ticked
  // row of another file.
  for (int row = first; row < m_grid.RowCount(); ++row) {
    const TRowCells cells(m_grid, row);
    if (!cells.Ticked()) continue;
    if (!SameText(cells[colFile], path)) break;
    plan.encoding.assign(cells[colEncoding]);
    if (cells[colMarker] == kNoComment || !WriterProducesEncoding(plan.encoding)) return std::nullopt;
    plan.lineBreak.assign(cells[colLineBreak]);
    plan.eof.assign(cells[colEof]);
    plan.rows.push_back(cells.Removal());
  }
  return plan;
}

bool TConvertRun::IsEarlierOutput(UStringView path) {
  if (m_outputFolder.empty()) return false;
  if (path != m_checkedPath) {
    m_checkedPath.assign(path);
    const std::string canonical = Canonical(TextToPath(m_checkedPath));
    m_checkedIsOutput = !canonical.empty() && canonical.starts_with(m_outputFolder);
  }
  return m_checkedIsOutput;
}

bool TConvertRun::HandleTickedRow(const TListedRow& row) {
  const bool sameFile = !m_loadedPath.empty() && SameText(row.path, m_loadedPath);
  if (!sameFile && !FileChange(row)) return false;
  const UString& path = m_loadedPath;
  // Assigned in place: the same few names on every row.
  m_encoding.assign(row.encoding);
  m_lineBreak.assign(row.lineBreak);
  m_eof.assign(row.eof);
  if (row.marker == kNoComment || !WriterProducesEncoding(m_encoding)) {
    TIoError error;
    if (!CopyUnchangedFile(m_folders, path, &error)) {
      ReportFailure(msg::kCopyFailed, path, error, false);
      return false;
    }
    m_form.Log(FormatMessage(msg::kCopied, {path}));
    m_copied = true;
    return true;
  }
  // Cut ahead on a worker, row for row as here.
  if (Prepared()) return true;
  m_removal.HandleRow(row.Removal());
  return true;
}

bool TConvertRun::FileChange(const TListedRow& row) {
  const UString path(row.path);
  FileStamp stamp;
  if (!ListedFilePresent(path, stamp)) return false;
  // Only a previous file cut here, line by line, takes long to write: the
  // stamp is taken again after it.
  const bool quickFlush = m_loadedPath.empty() || m_copied || Prepared();
  if (!m_loadedPath.empty() && !m_copied && !Flush(true)) return false;
  m_form.Progress.SetFile(m_filesStarted++, path);
  if (!quickFlush) stamp = GetFileStamp(TextToPath(path));
  if (!ChangeCheck(row, stamp)) return false;
  TMarkerSet markers;
  TLexing lexing;
  std::optional<TListedFile> loaded = TakeStaged(row, stamp);
  if (!loaded) {
    markers = LanguageLookupFor(m_form, path);
    // Cut by the reading the rows were listed by.
    lexing = m_form.listSafeLexing ? SafeLexingFor(m_form, path) : TLexing{};
    loaded = LoadListedFile(row, stamp, lexing, markers);
  }
  if (!loaded || !ContentCheck(path, loaded->contentHash)) return false;
  m_form.Memo3.Clear();
  m_preparedRemoval = std::move(loaded->removal);
  m_preparedBytes = std::move(loaded->bytes);
  m_preparedStaged = std::move(loaded->staged);
  if (Prepared()) {
    if (m_preparedRemoval) m_form.Memo2.SetTextSource([text = m_preparedRemoval->SharedText()] { return *text; });
  } else {
    m_rawBytes = std::move(loaded->loaded.rawBytes);
    m_removal.Load(std::move(markers), std::move(loaded->loaded.text), lexing, std::move(loaded->lexed));
    // Split into lines only when someone looks.
    m_form.Memo2.SetTextSource([text = m_removal.SharedText()] { return *text; });
  }
  m_loadedPath = path;
  m_copied = false;
  return true;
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

std::optional<TConvertRun::TListedFile> TConvertRun::TakeStaged(const TListedRow& row, const FileStamp& stamp) {
  // Cut during the check from the text it read, which is what a read now
  // would give while the file keeps that stamp.
  TStagedFile* file = row.file;
  if (!file || !(file->bytes || !file->staged.empty())) return std::nullopt;
  const TCheckedFile* checked = CheckedAsStaged(*file, stamp);
  if (!checked) return std::nullopt;
  return TListedFile{{}, checked->contentHash, std::nullopt, nullptr, std::move(file->bytes),
                     std::exchange(file->staged, {})};
}

const TCheckedFile* TConvertRun::CheckedAsStaged(const TStagedFile& file, const FileStamp& stamp) const {
  if (file.stamp != stamp) return nullptr;
  const auto checked = m_form.checkedFiles.find(file.path);
  return checked != m_form.checkedFiles.end() && checked->second.stamp == stamp ? &checked->second : nullptr;
}

std::optional<TConvertRun::TListedFile> TConvertRun::LoadListedFile(const TListedRow& row, const FileStamp& stamp,
                                                                     const TLexing& lexing,
                                                                     const TMarkerSet& markers) {
  const UStringView path = row.path;
  const std::string nativePath = TextToPath(path);
  const UStringView lineBreak = row.lineBreak;
  // What was read ahead counts only while the file is still the one read.
  std::optional<TConvertInput> ahead = m_reader ? m_reader->Take(nativePath) : std::nullopt;
  if (ahead && ahead->loaded && ahead->stamp == stamp && ahead->lineBreakName == lineBreak) {
    TListedFile file{std::move(*ahead->loaded), ahead->contentHash, std::nullopt, nullptr, std::nullopt, {}};
    const bool sameReading = ahead->lexing == lexing && SameMarkers(ahead->markers, markers);
    if (lexing && sameReading) file.lexed = std::move(ahead->lexed);
    if (ahead->bytes && sameReading) {
      file.removal = std::move(ahead->removal);
      file.bytes = std::move(ahead->bytes);
    }
    return file;
  }
  TLoadOptions options = ConvertLoadOptions(lineBreak);
  options.pump = [this] { m_form.host.ProcessMessages(); };
  errno = 0;
  std::optional<TLoadResult> loaded = LoadTextFile(nativePath, options);
  if (!loaded) {
    const UString line = FormatMessage(msg::kConvertCannotRead, {path});
    m_form.Memo1.Add(line);
    m_form.host.ShowMessage(line + u"\n" + FromUtf8(ErrnoText(errno != 0 ? errno : EIO)));
    return std::nullopt;
  }
  const std::uint64_t hash = ContentHash(loaded->rawBytes);
  return TListedFile{std::move(*loaded), hash, std::nullopt, nullptr, std::nullopt, {}};
}

bool TConvertRun::ContentCheck(const UString& path, std::uint64_t contentHash) {
  const auto checked = m_form.checkedFiles.find(path);
  if (checked == m_form.checkedFiles.end() || checked->second.contentHash == contentHash) return true;
  const UString message = FormatMessage(msg::kContentChanged, {path});
  m_form.Log(message);
  m_form.host.MessageBox(message + msg::kAbortedSuffix, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

bool TConvertRun::ChangeCheck(const TListedRow& row, const FileStamp& stamp) {
  const TListedStamp now(stamp);
  if (now.Shows(row.modified, row.size)) return true;
  const UString message = FormatMessage(msg::kFileChanged, {row.path, now.time, now.size});
  m_form.Log(message);
  m_form.host.MessageBox(message + msg::kAbortedSuffix, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

bool TConvertRun::Flush(bool pump) {
  if (Prepared()) return FlushPrepared();
  m_removal.PassRest(pump);
  if (m_form.abortFlag != 0) {
    m_ended = AbortEnd();
    return false;
  }
  TIoError error;
  const TSourceText source{m_rawBytes, m_removal.Text()};
  if (!SaveConvertedLines(m_form, m_folders, m_loadedPath, m_removal.Output(), m_encoding, m_lineBreak,
                          WrittenEofName(m_rawBytes, m_eof), source, &error)) {
    // The writer has shown its box with the file and the reason.
    ReportFailure(msg::kSaveFailed, m_loadedPath, error, true);
    // Stopped between two lines: nothing of the file was written, and the
    // run ends as any abort does, saying so.
    if (!error && m_form.abortFlag != 0) m_ended = AbortEnd();
    return false;
  }
  m_form.Log(FormatMessage(msg::kSaved, {m_loadedPath}));
  m_removal.ClearOutput();
  return true;
}

bool TConvertRun::FlushPrepared() {
  if (m_preparedRemoval) m_preparedRemoval->ShowOutputIn(m_form.Memo3);
  if (m_form.abortFlag != 0) {
    m_ended = AbortEnd();
    return false;
  }
  TIoError error;
  const bool saved = m_preparedBytes ? SavePreparedBytes(m_form, m_folders, m_loadedPath, *m_preparedBytes, &error)
                                     : SaveStagedFile(m_form, m_folders, m_loadedPath, m_preparedStaged, &error);
  if (!saved) {
    ReportFailure(msg::kSaveFailed, m_loadedPath, error, true);
    return false;
  }
  m_form.Log(FormatMessage(msg::kSaved, {m_loadedPath}));
  m_preparedBytes.reset();
  m_preparedStaged.clear();
  m_preparedRemoval.reset();
  return true;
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
std::optional<TConvertResult> MakeDestination(TForm1Controls& form, const TRunFolders& folders, bool listEmpty) {
  const std::string destination = TextToPath(folders.destination);
  TIoError error;
  if (!DirectoryExists(destination) && !ForceDirectories(destination, &error)) {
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
  TConvertRun run(form, folders, inPlace, staging);
  form.copiedOthers.clear();
  // Refused before anything is written, the destination folder included.
  if (!run.TargetsAllowed()) return TConvertResult::Failed;
  // In place every file of the tree is already where it belongs.
  const bool others = form.CopyOtherFiles() && !inPlace;
  if (others && !run.OthersAllowed()) return TConvertResult::Failed;
  const auto ended = MakeDestination(form, folders, run.ListEmpty());
  // Made or found there: the folder stays, whatever the staging made.
  if (staging && ended != TConvertResult::NotStarted) staging->KeepDestination();
  if (ended && !(others && ended == TConvertResult::EmptyList)) return *ended;
  guard.ShowHourGlass();
  return run.Run();
}

}  // namespace

TConvertResult ConvertRun(TForm1Controls& form) { return RunConvert(form, nullptr); }

TConvertResult ConvertStaged(TForm1Controls& form, TConvertStaging& staging) { return RunConvert(form, &staging); }

void RequestAbort(TForm1Controls& form) { form.abortFlag = 1; }

}  // namespace larkspire
