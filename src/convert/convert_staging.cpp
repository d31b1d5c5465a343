#include "convert/convert_staging.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "analysis/line_ops.h"
#include "convert/writer.h"
#include "convert/write_gate.h"
#include "text/encodings.h"

namespace larkspire {

namespace {

// Cut files waiting for the writer thread, in bytes, before the check
// waits; the writer is woken once this many are waiting.
constexpr std::size_t kQueuedBytes = std::size_t{4} << 20;
constexpr std::size_t kWakeBytes = std::size_t{256} << 10;

}  // namespace

TConvertStaging::TConvertStaging(TForm1Controls& form, std::size_t byteBudget, std::size_t cutAheadLead)
    : m_form(form), m_layout(RunLayoutOf({form.Edit1.Text(), form.Edit2.Text()}, false)),
      m_gate(m_layout, std::span<const UString>()), m_options(CutOptionsOf(form)), m_budget(byteBudget),
      m_cutAheadLead(cutAheadLead), m_keepWorking(form.KeepWorkingComments()) {}

TConvertStaging::~TConvertStaging() {
  FinishStaging();
  // What the run did not move into place goes, then the folders made for it.
  m_folder.reset();
  for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder) RemoveEmptyFolder(*folder);
}

void TConvertStaging::StageOnDisk() {
  if (!m_writer.joinable() && MayStageOnDisk()) {
    m_destination = TextToPath(m_layout.folders.destination);
    // A folder there is locked now (what a stopped run left is cleared);
    // one made for the staging is locked when made. Another run's folder
    // is not staged into (the run then says so).
    if (DirectoryExists(m_destination) && !(m_lock = TakeDestination(m_form, m_gate, m_destination, false))) return;
    m_writer = std::thread([this] { StageFiles(); });
  }
}

bool TConvertStaging::MayStageOnDisk() const {
  // In place, or inside the source tree: the tree is never written before
  // the run has started.
  return !m_layout.folders.source.empty() && !m_layout.folders.destination.empty() && !m_layout.DestinationInSource();
}

void TConvertStaging::StageFiles() {
  bool opened = false;
  for (;;) {
    TStageItem job;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_queuedBytes >= kWakeBytes || m_closing; });
      if (m_queue.empty()) return;
      job = std::move(m_queue.front());
      m_queue.pop_front();
    }
    const std::size_t size = job.bytes->size();
    bool staged = false;
    try {
      if (!opened) {
        opened = true;
        OpenFolder();
      }
      // The permission bits the check saw, as a write now would copy them.
      staged = m_folder && m_folder->Ready() && m_folder->Write(job.folder, job.name, *job.bytes, job.permissions);
    } catch (const std::exception&) {
      staged = false;
    }
    // Not staged: held in memory within the budget, else cut again at its
    // turn.
    job.staged = staged;
    if (!staged && m_returnedBytes + size <= m_budget) m_returnedBytes += size;
    else job.bytes.reset();
    {
      std::lock_guard lock(m_mutex);
      m_queuedBytes -= size;
      m_results.push_back(std::move(job));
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
  // On the writer thread, the gate's only user by now.
  if (!m_gate.MakeDestinationFolder(nullptr)) return;
  m_madeFolders.assign(missing.rbegin(), missing.rend());
  if (!m_lock) {
    bool fresh = false;
    m_lock = TFolderLock::Take(m_destination, fresh);
    if (!m_lock) return;
  }
  if (m_gate.Decide(TWriteAim::At(TWriteKind::RunFile, WithDelimiter(m_destination) + kStagingPrefix))) return;
  m_folder = std::make_unique<TStagingFolder>(m_destination);
}

void TConvertStaging::Stage(std::size_t index) {
  TPreparedCut& prepared = m_prepared[index];
  const std::string target =
      DestinationCopy(m_layout.folders.source, m_layout.folders.destination, Jobs()[index].path);
  std::string folder = ExtractFileDir(target);
  // A new staging folder for each run of files that follow each other in
  // the list and go into one folder.
  if (m_stagingFolder == kNoStagedFolder || folder != m_stagingFor || index != m_stagedLast + 1) {
    ++m_stagingFolder;
    m_stagingFor = std::move(folder);
  }
  m_stagedLast = index;
  TStageItem item{index, m_stagingFolder, ExtractFileName(target), prepared.stamp.permissions,
                  std::move(*prepared.bytes)};
  prepared.bytes.reset();
  m_staging[index] = 1;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_queuedBytes < kQueuedBytes; });
  m_queuedBytes += item.bytes->size();
  m_queue.push_back(std::move(item));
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
  for (TStageItem& result : m_results) {
    TPreparedCut& prepared = m_prepared[result.job];
    // Every file a staging folder holds, taken back or not.
    if (result.staged) {
      if (m_stagedInFolder.size() <= result.folder) m_stagedInFolder.resize(result.folder + 1);
      ++m_stagedInFolder[result.folder];
    }
    // A row that came later took the file back (it is cut again).
    if (!m_staging[result.job]) continue;
    m_staging[result.job] = 0;
    if (result.staged) {
      prepared.staged = m_folder->FileName(result.folder, result.name);
      prepared.stagedFolder = result.folder;
    } else {
      prepared.bytes = std::move(result.bytes);
    }
  }
  m_results.clear();
}

namespace {

// The comments the scan lexed, when it lexed: the cut then need not.
std::optional<TCommentRemoval::TLexed> LexedOf(const TScanInput& input) {
  if (!input.lexing || !input.markers) return std::nullopt;
  return TCommentRemoval::TLexed{input.spans, input.literalLines};
}

// A file cut on a worker, with the job it was cut for.
struct TAheadCut {
  TConvertJob job;
  std::string bytes;
};

}  // namespace

void TConvertStaging::BeginFile(const UString&) { m_listedFiles.fetch_add(1, std::memory_order_relaxed); }

void TConvertStaging::Row(std::span<const TCellValue>, const TListedRow& row) {
  const UStringView path = row.path;
  if (path.empty()) return;
  if (m_listed.empty() || !SameText(path, m_listed.back())) m_listed.emplace_back(path);
  std::vector<TConvertJob>& jobs = Jobs();
  if (!row.ticked) {
    if (row.kept.empty()) return;
    m_jobs.Keep(row);
    m_prepared.resize(jobs.size());
    m_staging.resize(jobs.size());
    return;
  }
  if (!jobs.empty() && SameText(path, jobs.back().path)) {
    // A row after the file was cut: it is cut again, from its rows.
    TPreparedCut& prepared = m_prepared.back();
    if (prepared.Made()) {
      if (prepared.bytes) m_held -= prepared.bytes->size();
      prepared = {};
    }
    m_staging.back() = 0;
  }
  m_jobs.Add(row);
  if (m_prepared.size() < jobs.size()) {
    m_prepared.resize(jobs.size());
    m_staging.resize(jobs.size());
  }
}

bool TConvertStaging::RowOpen() const {
  // Only a check run leaves a row unfinished in the grid; a list's scan
  // hands over whole rows and leaves the grid as it was.
  if (!m_form.RunInProgress()) return false;
  const TStringGrid& grid = m_form.StringGrid1;
  return grid.RowCount() > 1 && !grid.RowIsBlank(grid.RowCount() - 1);
}

std::shared_ptr<void> TConvertStaging::Ahead(const TScanInput& input) const {
  // Cut here only while the worker is well ahead of the run's thread, which
  // then has the more to do; else the run's thread cuts it.
  const std::size_t lead = m_aheadFiles.fetch_add(1, std::memory_order_relaxed) -
                           m_listedFiles.load(std::memory_order_relaxed);
  if (lead < m_cutAheadLead || !input.loaded || !input.markers) return nullptr;
  TJobList jobs;
  // The rows as the check ticks them, working comments kept (with the
  // language's profile, which only safe lexing hands the worker).
  const bool whole = RowsOfWalk(
      input,
      [&jobs](const TListedRow& row) {
        if (row.ticked) jobs.Add(row);
        else if (!row.kept.empty()) jobs.Keep(row);
      },
      m_keepWorking ? input.lexing.profile : nullptr);
  if (!whole || jobs.Jobs().size() != 1 || jobs.Jobs()[0].Copies() > 0) return nullptr;
  // Never stopped here: a stopped check takes nothing of it.
  // The check's own text: the convert run would read the same bytes and
  // normalise them by the same line-break name.
  TCut cut = CutFile(jobs.Jobs()[0], input.loaded, input.lines, LexedOf(input), {*input.markers, input.lexing},
                     m_options, [] { return true; });
  if (!cut.bytes) return nullptr;
  return std::make_shared<TAheadCut>(TAheadCut{std::move(jobs.Jobs()[0]), std::move(*cut.bytes)});
}

void TConvertStaging::EndFile(const UString& path, TScanInput& input) {
  if (Jobs().empty() || !input.loaded) return;
  const TConvertJob& job = Jobs().back();
  TPreparedCut& prepared = m_prepared.back();
  // Only a file whose rows are all in: a row left open may still grow.
  if (prepared.Made() || m_staging.back() || !SameText(job.path, path) || RowOpen() || job.Copies() > 0) return;
  // The scan's own markers: the file's, looked up when it began.
  const TReading reading{input.markers ? *input.markers : LanguageLookupFor(m_form, path), input.lexing};
  if (const auto ahead = std::static_pointer_cast<TAheadCut>(std::move(input.followed)); ahead && ahead->job == job) {
    prepared.bytes = std::move(ahead->bytes);
  } else {
    if (!m_writer.joinable() && m_held + input.loaded->rawBytes.size() > m_budget) return;
    prepared.bytes = CutFile(job, input.loaded, input.lines, LexedOf(input), reading, m_options,
                             [this] { return m_form.abortFlag == 0; })
                         .bytes;
    if (!prepared.bytes) return;
  }
  // What the check (or the list's scan) took the file for.
  prepared.stamp = input.stamp;
  prepared.contentHash = input.contentHash;
  prepared.reading = reading;
  prepared.options = m_options;
  if (m_writer.joinable()) {
    Stage(m_prepared.size() - 1);
    return;
  }
  // Held in memory, within the budget.
  if (m_held + prepared.bytes->size() > m_budget) {
    prepared.bytes.reset();
    return;
  }
  m_held += prepared.bytes->size();
}

void TConvertStaging::Finish(bool) { FinishStaging(); }

}  // namespace larkspire
