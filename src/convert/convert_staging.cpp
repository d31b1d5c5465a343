#include "convert/convert_staging.h"

#include <algorithm>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
#include "convert/writer.h"
#include "text/encodings.h"

namespace larkspire {

namespace {

// Cut files waiting for the writer thread, in bytes, before the check waits.
constexpr std::size_t kQueuedBytes = std::size_t{16} << 20;

std::string RealFolder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? std::string() : WithDelimiter(real.string());
}

}  // namespace

bool TStagedFile::Copies(const TRow& row) const {
  return markers[row.marker] == kNoComment || !WriterProducesEncoding(encoding);
}

TConvertStaging::TConvertStaging(TForm1Controls& form, std::size_t byteBudget)
    : m_form(form), m_options(RemovalOptionsOf(form)), m_joinLines(form.JoinLines()), m_budget(byteBudget) {}

TConvertStaging::~TConvertStaging() {
  m_form.listRowSink = nullptr;
  m_form.fileListed = nullptr;
  FinishStaging();
  // What the run did not move into place goes, then the folders made for it.
  m_folder.reset();
  for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder) RemoveEmptyFolder(*folder);
}

void TConvertStaging::Attach(bool stageOnDisk) {
  m_form.listRowSink = [this](std::span<const TCellValue> cells) { Row(cells); };
  m_form.fileListed = [this](const UString& path, const std::shared_ptr<const TLoadResult>& loaded,
                             std::span<const UStringView> lines) { FileListed(path, loaded, lines); };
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
      m_changed.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    if (!opened) {
      opened = true;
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
      if (ForceDirectories(m_destination)) {
        m_madeFolders.assign(missing.rbegin(), missing.rend());
        m_folder = std::make_unique<TStagingFolder>(m_destination);
      }
    }
    bool staged = false;
    if (m_folder && m_folder->Ready())
      if (const std::optional<unsigned> mode = FilePermissions(job.source))
        staged = m_folder->Write(job.file, job.bytes, *mode);
    {
      std::lock_guard lock(m_mutex);
      m_queuedBytes -= job.bytes.size();
      m_results.push_back({job.file, staged ? std::nullopt : std::optional(std::move(job.bytes))});
    }
    m_changed.notify_all();
  }
}

void TConvertStaging::Stage(std::size_t index) {
  TStagedFile& file = m_files[index];
  TStageJob job{index, TextToPath(file.path), std::move(*file.bytes)};
  file.bytes.reset();
  file.staging = true;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_queuedBytes < kQueuedBytes; });
  m_queuedBytes += job.bytes.size();
  m_jobs.push_back(std::move(job));
  lock.unlock();
  m_changed.notify_all();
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
    // A row that came later took the file back (it is cut again).
    if (!file.staging) continue;
    file.staging = false;
    if (result.bytes) file.bytes = std::move(result.bytes);
    else file.staged = m_folder->FileName(result.file);
  }
  m_results.clear();
}

void TConvertStaging::Row(std::span<const TCellValue> cells) {
  // Cells the row does not name are empty, as in a new grid row.
  UStringView cell[kCheckListColumns];
  for (const TCellValue& value : cells) cell[value.col] = value.text;
  const UStringView path = cell[colFile];
  if (path.empty()) return;
  if (m_listed.empty() || !SameText(path, m_listed.back())) m_listed.emplace_back(path);
  if (cell[colCheck] != u"1") return;
  if (m_files.empty() || !SameText(path, m_files.back().path)) {
    TStagedFile& file = m_files.emplace_back();
    file.path.assign(path);
    file.encoding.assign(cell[colEncoding]);
    file.lineBreak.assign(cell[colLineBreak]);
    file.eof.assign(cell[colEof]);
    file.modified.assign(cell[colModified]);
    file.size.assign(cell[colSize]);
  }
  TStagedFile& file = m_files.back();
  // A row after the file was cut: it is cut again, from its rows.
  if (file.bytes) {
    m_held -= file.bytes->size();
    file.bytes.reset();
  }
  file.staging = false;
  const UStringView marker = cell[colMarker];
  auto known = std::ranges::find(file.markers, marker);
  if (known == file.markers.end()) known = file.markers.insert(known, UString(marker));
  file.rows.push_back({RemovalNumber(cell[colStartLine]), RemovalNumber(cell[colEndLine]),
                       RemovalNumber(cell[colStartPos]), RemovalNumber(cell[colEndPos]),
                       static_cast<std::uint32_t>(known - file.markers.begin())});
}

bool TConvertStaging::RowOpen() const {
  const TStringGrid& grid = m_form.StringGrid1;
  UStringView first;
  return grid.RowCount() > 1 && grid.RowViews(grid.RowCount() - 1, &first, 1) != 0;
}

void TConvertStaging::FileListed(const UString& path, const std::shared_ptr<const TLoadResult>& loaded,
                                 std::span<const UStringView> lines) {
  if (m_files.empty() || !loaded) return;
  TStagedFile& file = m_files.back();
  // Only a file whose rows are all in: a row left open may still grow.
  if (file.bytes || file.staging || !SameText(file.path, path) || RowOpen()) return;
  if (std::ranges::any_of(file.rows, [&file](const TStagedFile::TRow& row) { return file.Copies(row); })) return;
  if (m_held + loaded->rawBytes.size() > m_budget) return;
  const auto checked = m_form.checkedFiles.find(path);
  if (checked == m_form.checkedFiles.end()) return;

  const auto keepGoing = [this] { return m_form.abortFlag == 0; };
  TCommentRemoval removal(m_options, keepGoing);
  const TLexing lexing = m_form.listSafeLexing ? SafeLexingFor(m_form, path) : TLexing{};
  // The check's own text: the convert run would read the same bytes and
  // normalise them by the same line-break name.
  removal.Load(LanguageLookupFor(m_form, path), std::shared_ptr<const UString>(loaded, &loaded->text), lines, lexing);
  for (const TStagedFile::TRow& row : file.rows) removal.HandleRow(file.Removal(row));
  file.bytes = FinishCut(removal, loaded->rawBytes, file.encoding, file.lineBreak, file.eof, m_joinLines, keepGoing);
  if (!file.bytes) return;
  file.stamp = checked->second.stamp;
  if (m_writer.joinable()) {
    Stage(m_files.size() - 1);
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
