#include "convert/convert_job.h"

#include <algorithm>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
#include "convert/writer.h"
#include "text/encodings.h"

namespace larkspire {

TCutOptions CutOptionsOf(const TForm1Controls& form) { return {RemovalOptionsOf(form), form.JoinLines()}; }

TReading ReadingFor(const TForm1Controls& form, UStringView path) {
  return {LanguageLookupFor(form, path), form.listSafeLexing ? SafeLexingFor(form, path) : TLexing{}};
}

int TConvertJob::Copies() const {
  if (!WriterProducesEncoding(encoding)) return static_cast<int>(rows.size());
  // The marker is the one thing that differs from row to row.
  const auto none = std::ranges::find(markers, UStringView(kNoComment));
  if (none == markers.end()) return 0;
  const auto index = static_cast<std::uint32_t>(none - markers.begin());
  return static_cast<int>(std::ranges::count_if(rows, [index](const TRow& row) { return row.marker == index; }));
}

bool TConvertJob::operator==(const TConvertJob& other) const {
  return path == other.path && encoding == other.encoding && lineBreak == other.lineBreak && eof == other.eof &&
         modified == other.modified && size == other.size && markers == other.markers && rows == other.rows;
}

void TJobList::Add(const TListedRow& row, int gridRow) {
  if (m_jobs.empty() || !SameText(row.path, m_jobs.back().path)) {
    TConvertJob& job = m_jobs.emplace_back();
    job.path.assign(row.path);
    job.encoding.assign(row.encoding);
    job.lineBreak.assign(row.lineBreak);
    job.eof.assign(row.eof);
    job.modified.assign(row.modified);
    job.size.assign(row.size);
    job.gridRow = gridRow;
  }
  TConvertJob& job = m_jobs.back();
  auto known = std::ranges::find(job.markers, row.marker);
  if (known == job.markers.end()) known = job.markers.insert(known, UString(row.marker));
  job.rows.push_back({row.startLine, row.endLine, row.startPos, row.endPos,
                      static_cast<std::uint32_t>(known - job.markers.begin())});
}

std::vector<TConvertJob> JobsOfGrid(const TStringGrid& grid) {
  TJobList jobs;
  UStringView cell[kCheckListColumns];
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (!grid.CellEquals(colCheck, row, u"1") || grid.CellIsEmpty(colFile, row)) continue;
    for (std::size_t col = grid.RowViews(row, cell, kCheckListColumns); col < kCheckListColumns; ++col) cell[col] = {};
    jobs.Add(ListedRowOf(cell), row);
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
  removal.Load(reading.markers, std::shared_ptr<const UString>(loaded, &loaded->text), lines, reading.lexing,
               std::move(lexed));
  for (const TConvertJob::TRow& row : job.rows) removal.HandleRow(job.Removal(row));
  removal.PassRest(false);
  if (!keepGoing()) return cut;
  const std::string_view rawBytes = loaded->rawBytes;
  cut.bytes = BuildConvertedBytes(removal.Output(), job.encoding, job.lineBreak, WrittenEofName(rawBytes, job.eof),
                                  options.joinLines, keepGoing, TSourceText{rawBytes, removal.Text()});
  cut.stoppedEncoding = !cut.bytes;
  return cut;
}

}  // namespace larkspire
