/*
 * Turns the rows of the check list into one job per file and cuts a loaded file by its job.
 * JobsOfGrid feeds the grid's rows to TJobList, which gathers them by path and keeps those it adds
 * in file order. CutFile relies on that order: it hands the rows to the comment removal one by
 * one, then encodes the output in memory. TListedStamp tells whether a file still has the time and
 * size its list shows.
 */
#include "convert/convert_job.h"

#include <algorithm>
#include <array>
#include <optional>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
#include "convert/writer.h"
#include "text/encodings.h"

namespace larkspire {

TCutOptions CutOptionsOf(const TForm1Controls& form) { return {RemovalOptionsOf(form), form.JoinLines()}; }

TReading ReadingFor(const TForm1Controls& form, UStringView path) {
  return ReadingFor(form, path, form.listSafeLexing);
}

TReading ReadingFor(const TForm1Controls& form, UStringView path, bool safeLexing) {
  return {LanguageLookupFor(form, path), safeLexing ? SafeLexingFor(form, path) : TLexing{}};
}

namespace {

// The numbers of a time as lists write it ("2026/12/18 06:08:00"), or as
// a spreadsheet saves it back ("2026/12/18 6:08", no seconds): year,
// month, day, hour, minute and, when given, second (else -1). Empty when
// the text is no such time.
std::optional<std::array<int, 6>> TimeFields(UStringView text) {
  // The last field stays -1 when the text ends after the minute: "2026/12/18 6:08" gives 2026, 12,
  // 18, 6, 8, -1.
  std::array<int, 6> fields{0, 0, 0, 0, 0, -1};
  std::size_t count = 0;
  const char16_t separators[] = {u'/', u'/', u' ', u':', u':'};
  std::size_t at = 0;
  while (count < fields.size()) {
    const std::size_t start = at;
    int value = 0;
    // Six digits at most keep the value below 1000000, so it cannot overflow; a seventh digit is
    // no separator and the text is refused.
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - start < 6)
      value = value * 10 + (text[at++] - u'0');
    if (at == start) return std::nullopt;
    fields[count++] = value;
    if (at == text.size()) break;
    if (count == fields.size() || text[at] != separators[count - 1]) return std::nullopt;
    ++at;
  }
  if (at != text.size() || count < 5) return std::nullopt;
  return fields;
}

// The list's time is the file's: the same text, or the same minute when
// the list has lost the seconds.
bool SameListedTime(UStringView listed, UStringView now) {
  if (listed == now) return true;
  const auto a = TimeFields(listed);
  const auto b = TimeFields(now);
  if (!a || !b) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if ((*a)[i] != (*b)[i]) return false;
  // Only the list may lack the seconds: a listed "6:08" matches 06:08:41 of the same day, a listed
  // "6:08:00" does not.
  return (*a)[5] < 0 || (*a)[5] == (*b)[5];
}

}  // namespace

TListedStamp::TListedStamp(const FileStamp& stamp)
    : time(stamp.exists ? FromUtf8(FileAgeText(stamp)) : UString()),
      size(stamp.exists ? IntToStr(stamp.size) : UString()) {}

bool TListedStamp::Shows(UStringView modified, UStringView listedSize) const {
  return listedSize == size && SameListedTime(modified, time);
}

// All rows count when the writer does not produce the encoding, otherwise only those marked
// kNoComment. The marker's text is looked up once and the rows are compared by its index.
int TConvertJob::Copies() const {
  if (!WriterProducesEncoding(encoding)) return static_cast<int>(rows.size());
  // The marker is the one thing that differs from row to row.
  const auto none = std::ranges::find(markers, UStringView(kNoComment));
  if (none == markers.end()) return 0;
  const auto index = static_cast<std::uint32_t>(none - markers.begin());
  return static_cast<int>(std::ranges::count_if(rows, [index](const TRow& row) { return row.marker == index; }));
}

// gridRow is left out, so the same job found at another grid row is equal.
bool TConvertJob::operator==(const TConvertJob& other) const {
  return path == other.path && encoding == other.encoding && lineBreak == other.lineBreak && eof == other.eof &&
         modified == other.modified && size == other.size && markers == other.markers && rows == other.rows;
}

TConvertJob& TJobList::JobFor(const TListedRow& row, int gridRow) {
  // Rows of one file mostly stand together: the last job is asked first.
  std::size_t at = m_jobs.size() - 1;
  if (m_jobs.empty() || !SameText(row.path, m_jobs.back().path)) {
    // The number stored is the place emplace_back fills next, so the index and the jobs must grow
    // together. The file's fields come from its first row; later rows change none of them.
    const auto [known, added] = m_index.try_emplace(UString(row.path), m_jobs.size());
    at = known->second;
    if (added) {
      TConvertJob& job = m_jobs.emplace_back();
      job.path.assign(row.path);
      job.encoding.assign(row.encoding);
      job.lineBreak.assign(row.lineBreak);
      job.eof.assign(row.eof);
      job.modified.assign(row.modified);
      job.size.assign(row.size);
      job.gridRow = gridRow;
    }
  }
  return m_jobs[at];
}

void TJobList::Add(const TListedRow& row, int gridRow) {
  TConvertJob& job = JobFor(row, gridRow);
  auto known = std::ranges::find(job.markers, row.marker);
  // A new marker goes at the end, so the indices already stored in the rows stay right.
  if (known == job.markers.end()) known = job.markers.insert(known, UString(row.marker));
  const TConvertJob::TRow added{row.startLine, row.endLine, row.startPos, row.endPos,
                                static_cast<std::uint32_t>(known - job.markers.begin())};
  // The cut walks the file once, front to back.
  const auto before = [](const TConvertJob::TRow& a, const TConvertJob::TRow& b) {
    return a.startLine != b.startLine ? a.startLine < b.startLine : a.startPos < b.startPos;
  };
  if (job.rows.empty() || !before(added, job.rows.back())) job.rows.push_back(added);
  else job.rows.insert(std::ranges::upper_bound(job.rows, added, before), added);
}

// Row 0 is not read. A row without a file is passed over, one with "1" in its check cell is added
// to be cut, and any other reaches Keep only when its run cell is filled.
std::vector<TConvertJob> JobsOfGrid(const TStringGrid& grid) {
  TJobList jobs;
  UStringView cell[kCheckListColumns];
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (grid.CellIsEmpty(colFile, row)) continue;
    if (grid.CellEquals(colCheck, row, u"1")) jobs.Add(ListedRowAt(grid, row, cell), row);
    else if (!grid.CellIsEmpty(colRun, row)) jobs.Keep(ListedRowAt(grid, row, cell), row);
  }
  return std::move(jobs.Jobs());
}

UStringView WrittenEofName(std::string_view rawBytes, UStringView eof) {
  // The list's EOF name also names a line break a few bytes before the end
  // ("...LF }" reads as "LF").
  const bool endsWithBreak = !rawBytes.empty() && (rawBytes.back() == '\r' || rawBytes.back() == '\n');
  return endsWithBreak ? eof : UStringView(u"NONE");
}

TCut CutFile(const TConvertJob& job, const std::shared_ptr<const TLoadResult>& loaded,
             std::span<const UStringView> lines, std::optional<TCommentRemoval::TLexed> lexed,
             const TReading& reading, const TCutOptions& options, const std::function<bool()>& keepGoing) {
  TCut cut;
  cut.removal = std::make_shared<TCommentRemoval>(options.removal, keepGoing);
  TCommentRemoval& removal = *cut.removal;
  // The pointer shares ownership of `loaded` but points at its text, so the text lives as long as
  // the pointer is held.
  removal.Load(reading.markers, std::shared_ptr<const UString>(loaded, &loaded->text), lines, reading.lexing,
               std::move(lexed));
  removal.SetEncodingName(loaded->encodingName);
  for (const TConvertJob::TRow& row : job.rows) removal.HandleRow(job.Removal(row));
  removal.PassRest(false);
  // A stop here returns the removal without bytes and leaves stoppedEncoding unset; that flag
  // marks a stop during the encoding below.
  if (!keepGoing()) return cut;
  const std::string_view rawBytes = loaded->rawBytes;
  cut.bytes = BuildConvertedBytes(removal.Output(), job.encoding, job.lineBreak, WrittenEofName(rawBytes, job.eof),
                                  options.joinLines, keepGoing, TSourceText{rawBytes, removal.Text()});
  cut.stoppedEncoding = !cut.bytes;
  return cut;
}

}  // namespace larkspire
