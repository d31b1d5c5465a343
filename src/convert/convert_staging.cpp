#include "convert/convert_staging.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/line_ops.h"
#include "convert/writer.h"
#include "text/encodings.h"

namespace larkspire {

namespace {

// Cut files waiting for the writer thread, in bytes, before the check
// waits; the writer is woken once this many are waiting.
constexpr std::size_t kQueuedBytes = std::size_t{4} << 20;
constexpr std::size_t kWakeBytes = std::size_t{256} << 10;

std::string RealFolder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? std::string() : WithDelimiter(real.string());
}

}  // namespace

TConvertStaging::TConvertStaging(TForm1Controls& form, std::size_t byteBudget, std::size_t cutAheadLead)
    : m_form(form), m_options(RemovalOptionsOf(form)), m_joinLines(form.JoinLines()), m_budget(byteBudget),
      m_cutAheadLead(cutAheadLead) {}

TConvertStaging::~TConvertStaging() {
  m_form.listRowSink = nullptr;
  m_form.listRowFactsSink = nullptr;
  m_form.scanFollower = nullptr;
  FinishStaging();
  // What the run did not move into place goes, then the folders made for it.
  m_folder.reset();
  for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder) RemoveEmptyFolder(*folder);
}

void TConvertStaging::Attach(bool stageOnDisk) {
  m_form.listRowSink = [this](std::span<const TCellValue> cells) { Row(cells); };
  m_form.listRowFactsSink = [this](const TForm1Controls::TListedRow& row) { Row(row); };
  m_form.scanFollower = this;
  if (stageOnDisk && MayStageOnDisk()) {
    m_destination = TextToPath(m_form.Edit2.Text());
    m_writer = std::thread([this] { StageFiles(); });
  }
}

bool TConvertStaging::MayStageOnDisk() const {
  const UString source = m_form.Edit1.Text(), destination = m_form.Edit2.Text();
  if (source.empty() || destination.empty()) return false;
  const std::string realSource = RealFolder(TextToPath(source));
  const std::string realDestination = RealFolder(TextToPath(destination));
  // In place, or inside the source tree: the tree is never written before
  // the run has started.
  return !realSource.empty() && !realDestination.empty() && !realDestination.starts_with(realSource);
}

void TConvertStaging::StageFiles() {
  bool opened = false;
  for (;;) {
    TStageJob job;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_queuedBytes >= kWakeBytes || m_closing; });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    const std::size_t size = job.bytes.size();
    bool staged = false;
    try {
      if (!opened) {
        opened = true;
        OpenFolder();
      }
      // The permission bits the check saw, as a write now would copy them.
      staged = m_folder && m_folder->Ready() && m_folder->Write(job.folder, job.name, job.bytes, job.permissions);
    } catch (const std::exception&) {
      staged = false;
    }
    // Not staged: held in memory within the budget, else cut again at its
    // turn.
    std::optional<std::string> back;
    if (!staged && m_returnedBytes + size <= m_budget) {
      m_returnedBytes += size;
      back = std::move(job.bytes);
    }
    {
      std::lock_guard lock(m_mutex);
      m_queuedBytes -= size;
      m_results.push_back({job.file, job.folder, std::move(job.name), staged, std::move(back)});
    }
    m_changed.notify_all();
  }
}

void TConvertStaging::OpenFolder() {
  // The folders about to be made, outermost first, to be removed again.
  std::vector<std::string> missing;
  std::string folder = m_destination;
  while (folder.size() > 1 && folder.back() == kPathDelim) folder.pop_back();
  while (!folder.empty() && !DirectoryExists(folder)) {
    missing.push_back(folder);
    std::string parent = ExtractFileDir(folder);
    if (parent == folder) break;
    folder = std::move(parent);
  }
  if (!ForceDirectories(m_destination)) return;
  m_madeFolders.assign(missing.rbegin(), missing.rend());
  m_folder = std::make_unique<TStagingFolder>(m_destination);
}

void TConvertStaging::Stage(std::size_t index) {
  TStagedFile& file = m_files[index];
  const std::string target = DestinationCopy(m_form.Edit1.Text(), m_form.Edit2.Text(), file.path);
  std::string folder = ExtractFileDir(target);
  // A new staging folder for each run of files that follow each other in
  // the list and go into one folder.
  if (m_stagingFolder == kNoStagedFolder || folder != m_stagingFor || index != m_stagedLast + 1) {
    ++m_stagingFolder;
    m_stagingFor = std::move(folder);
  }
  m_stagedLast = index;
  TStageJob job{index, m_stagingFolder, ExtractFileName(target), file.stamp.permissions, std::move(*file.bytes)};
  file.bytes.reset();
  file.staging = true;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_queuedBytes < kQueuedBytes; });
  m_queuedBytes += job.bytes.size();
  m_jobs.push_back(std::move(job));
  // One wake-up for a batch of files, not one for each.
  const bool wake = m_queuedBytes >= kWakeBytes;
  lock.unlock();
  if (wake) m_changed.notify_all();
}

void TConvertStaging::FinishStaging() {
  if (!m_writer.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
  }
  m_changed.notify_all();
  m_writer.join();
  for (TStageResult& result : m_results) {
    TStagedFile& file = m_files[result.file];
    // Every file a staging folder holds, taken back or not.
    if (result.staged) {
      if (m_stagedInFolder.size() <= result.folder) m_stagedInFolder.resize(result.folder + 1);
      ++m_stagedInFolder[result.folder];
    }
    // A row that came later took the file back (it is cut again).
    if (!file.staging) continue;
    file.staging = false;
    if (result.staged) {
      file.staged = m_folder->FileName(result.folder, result.name);
      file.stagedFolder = result.folder;
    } else {
      file.bytes = std::move(result.bytes);
    }
  }
  m_results.clear();
}

namespace {

// A row's cells by column; those the row does not name are empty, as in a
// new grid row.
struct TRowCells {
  UStringView cell[kCheckListColumns];
  explicit TRowCells(std::span<const TCellValue> cells) {
    for (const TCellValue& value : cells) cell[value.col] = value.text;
  }
  UStringView operator[](int col) const { return cell[col]; }
  bool Ticked() const { return cell[colCheck] == u"1" && !cell[colFile].empty(); }
};

// A ticked row as the cut takes it, from cells or as made.
TForm1Controls::TListedRow ListedRowOf(const TRowCells& cells) {
  return {cells[colFile],      cells[colEncoding], cells[colLineBreak], cells[colEof],
          cells[colModified],  cells[colSize],     cells[colMarker],    cells.Ticked(),
          RemovalNumber(cells[colStartLine]), RemovalNumber(cells[colEndLine]),
          RemovalNumber(cells[colStartPos]), RemovalNumber(cells[colEndPos])};
}

// A ticked row added to the last file of `files`, or to a new one when it
// names another file.
void AddTickedRow(std::vector<TStagedFile>& files, const TForm1Controls::TListedRow& row) {
  if (files.empty() || !SameText(row.path, files.back().path)) {
    TStagedFile& file = files.emplace_back();
    file.path.assign(row.path);
    file.encoding.assign(row.encoding);
    file.lineBreak.assign(row.lineBreak);
    file.eof.assign(row.eof);
    file.modified.assign(row.modified);
    file.size.assign(row.size);
  }
  TStagedFile& file = files.back();
  auto known = std::ranges::find(file.markers, row.marker);
  if (known == file.markers.end()) known = file.markers.insert(known, UString(row.marker));
  file.rows.push_back({row.startLine, row.endLine, row.startPos, row.endPos,
                       static_cast<std::uint32_t>(known - file.markers.begin())});
}

// A file cut on a worker, with the rows it was cut by.
struct TAheadCut {
  TStagedFile file;
  std::string bytes;
};

}  // namespace

bool TStagedFile::AnyCopies() const {
  if (rows.empty()) return false;
  if (!WriterProducesEncoding(encoding)) return true;
  // The marker is the one thing that differs from row to row.
  const auto none = std::ranges::find(markers, UStringView(kNoComment));
  if (none == markers.end()) return false;
  const auto index = static_cast<std::uint32_t>(none - markers.begin());
  return std::ranges::any_of(rows, [index](const TRow& row) { return row.marker == index; });
}

bool TStagedFile::SameCut(const TStagedFile& other) const {
  return path == other.path && encoding == other.encoding && lineBreak == other.lineBreak && eof == other.eof &&
         markers == other.markers && rows == other.rows;
}

void TConvertStaging::Row(std::span<const TCellValue> values) { Row(ListedRowOf(TRowCells(values))); }

void TConvertStaging::Row(const TForm1Controls::TListedRow& row) {
  const UStringView path = row.path;
  if (path.empty()) return;
  if (m_listed.empty() || !SameText(path, m_listed.back())) m_listed.emplace_back(path);
  if (!row.ticked) return;
  if (!m_files.empty() && SameText(path, m_files.back().path)) {
    // A row after the file was cut: it is cut again, from its rows.
    TStagedFile& file = m_files.back();
    if (file.bytes) {
      m_held -= file.bytes->size();
      file.bytes.reset();
    }
    file.staging = false;
  }
  AddTickedRow(m_files, row);
}

bool TConvertStaging::RowOpen() const {
  const TStringGrid& grid = m_form.StringGrid1;
  return grid.RowCount() > 1 && !grid.RowIsBlank(grid.RowCount() - 1);
}

std::optional<std::string> TConvertStaging::Cut(const TStagedFile& file, const TScanInput& input,
                                                const TMarkerSet& markers, const std::function<bool()>& keepGoing) const {
  TCommentRemoval removal(m_options, keepGoing);
  // The check's own text: the convert run would read the same bytes and
  // normalise them by the same line-break name.
  const std::shared_ptr<const TLoadResult>& loaded = input.loaded;
  removal.Load(markers, std::shared_ptr<const UString>(loaded, &loaded->text), input.lines, input.lexing);
  for (const TStagedFile::TRow& row : file.rows) removal.HandleRow(file.Removal(row));
  return FinishCut(removal, loaded->rawBytes, file.encoding, file.lineBreak, file.eof, m_joinLines, keepGoing);
}

std::shared_ptr<void> TConvertStaging::Ahead(const TScanInput& input) const {
  // Cut here only while the worker is well ahead of the run's thread, which
  // then has the more to do; else the run's thread cuts it.
  const std::size_t lead = m_aheadFiles.fetch_add(1, std::memory_order_relaxed) -
                           m_listedFiles.load(std::memory_order_relaxed);
  if (lead < m_cutAheadLead || !input.loaded || !input.markers) return nullptr;
  std::vector<TStagedFile> files;
  const auto add = [&files](const TForm1Controls::TListedRow& row) {
    if (row.ticked) AddTickedRow(files, row);
  };
  const bool whole =
      RowsOfWalk(input, [&add](std::span<const TCellValue> values) { add(ListedRowOf(TRowCells(values))); }, add);
  if (!whole || files.size() != 1 || files[0].AnyCopies()) return nullptr;
  // Never stopped here: a stopped check takes nothing of it.
  std::optional<std::string> bytes = Cut(files[0], input, *input.markers, [] { return true; });
  if (!bytes) return nullptr;
  return std::make_shared<TAheadCut>(TAheadCut{std::move(files[0]), std::move(*bytes)});
}

void TConvertStaging::Listed(const UString& path, TScanInput& input) {
  m_listedFiles.fetch_add(1, std::memory_order_relaxed);
  if (m_files.empty() || !input.loaded) return;
  TStagedFile& file = m_files.back();
  // Only a file whose rows are all in: a row left open may still grow.
  if (file.bytes || file.staging || !SameText(file.path, path) || RowOpen() || file.AnyCopies()) return;
  const auto checked = m_form.checkedFiles.find(path);
  if (checked == m_form.checkedFiles.end()) return;
  if (const auto ahead = std::static_pointer_cast<TAheadCut>(std::move(input.followed));
      ahead && ahead->file.SameCut(file)) {
    file.bytes = std::move(ahead->bytes);
  } else {
    if (!m_writer.joinable() && m_held + input.loaded->rawBytes.size() > m_budget) return;
    // The scan's own markers: the file's, looked up when it began.
    file.bytes = Cut(file, input, input.markers ? *input.markers : LanguageLookupFor(m_form, path),
                     [this] { return m_form.abortFlag == 0; });
    if (!file.bytes) return;
  }
  file.stamp = checked->second.stamp;
  if (m_writer.joinable()) {
    Stage(m_files.size() - 1);
    return;
  }
  // Held in memory, within the budget.
  if (m_held + file.bytes->size() > m_budget) {
    file.bytes.reset();
    return;
  }
  m_held += file.bytes->size();
}

UStringView WrittenEofName(std::string_view rawBytes, UStringView eof) {
  // The list's EOF name also names a line break a few bytes before the end
  // ("...LF }" reads as "LF").
  const bool endsWithBreak = !rawBytes.empty() && (rawBytes.back() == '\r' || rawBytes.back() == '\n');
  return endsWithBreak ? eof : UStringView(u"NONE");
}

std::optional<std::string> FinishCut(TCommentRemoval& removal, std::string_view rawBytes, UStringView encoding,
                                     UStringView lineBreak, UStringView eof, bool joinLines,
                                     const std::function<bool()>& keepGoing) {
  removal.PassRest(false);
  if (!keepGoing()) return std::nullopt;
  return BuildConvertedBytes(removal.Output(), encoding, lineBreak, WrittenEofName(rawBytes, eof), joinLines,
                             keepGoing, TSourceText{rawBytes, removal.Text()});
}

}  // namespace larkspire
