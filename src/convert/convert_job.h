#pragma once
// The unit of a convert run: one job per listed file, carried whole from
// where the jobs come from (the grid, an edited list loaded into it, or the
// check's stream) to the one delivery that puts the file in place. See
// docs/design.md for the pipeline and its words.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/check_sink.h"
#include "analysis/lexer.h"
#include "analysis/working_comments.h"
#include "convert/removal.h"
#include "forms/main_form.h"
#include "platform/files.h"
#include "platform/ustring.h"
#include "tables/language_table.h"
#include "text/text_load.h"

namespace larkspire {

// The boxes that shape a cut, read once into one value.
struct TCutOptions {
  TRemovalOptions removal;
  bool joinLines = false;  // CheckBox9
  bool operator==(const TCutOptions&) const = default;
};
TCutOptions CutOptionsOf(const TForm1Controls& form);

// How a file's text is read for its comments: the markers of its language
// and, with safe lexing, its lexer. A cut is made by the reading its rows
// were listed by.
struct TReading {
  TMarkerSet markers;
  TLexing lexing;
  bool operator==(const TReading&) const = default;
};
TReading ReadingFor(const TForm1Controls& form, UStringView path);
// The same with safe lexing on or off (the list's reading is the box's).
TReading ReadingFor(const TForm1Controls& form, UStringView path, bool safeLexing);

// One listed file: its ticked rows, wherever they stand in the list, in
// the order of their places in the file, with the names its first ticked
// row gives it.
struct TConvertJob {
  struct TRow {
    int startLine = 0, endLine = 0, startPos = 0, endPos = 0;
    std::uint32_t marker = 0;  // index into markers
    bool operator==(const TRow&) const = default;
  };
  UString path, encoding, lineBreak, eof;
  // The listed stamp: the time and size the list shows.
  UString modified, size;
  std::vector<UString> markers;
  std::vector<TRow> rows;
  // The grid row of its first ticked row; -1 for a job from the check's
  // stream.
  int gridRow = -1;
  // How many unticked rows of each form it keeps as working comments (for
  // the log; the cut does not read them).
  std::array<int, kWorkingForms> kept{};

  TRemovalRow Removal(const TRow& row) const {
    return {row.startLine, row.endLine, row.startPos, row.endPos, markers[row.marker]};
  }
  // How many of its rows copy the file unchanged instead of cutting it: a
  // file-without-comments row, or every row of a file in an encoding the
  // writer does not produce. 0 when the file is cut.
  int Copies() const;
  // The same file with the same rows and names, so the same cut.
  bool operator==(const TConvertJob&) const;
};

// The modified time and size a list shows for a file with `stamp` (empty
// when there is no such file).
struct TListedStamp {
  UString time, size;
  explicit TListedStamp(const FileStamp& stamp);
  // A list shows these: the same size, and the same time, or the same
  // minute when the list has lost the seconds (a spreadsheet saving it
  // back writes "2026/12/18 6:08").
  bool Shows(UStringView modified, UStringView listedSize) const;
  bool Shows(const TConvertJob& job) const { return Shows(job.modified, job.size); }
};

// Jobs in the order their files first appear, from ticked rows in list
// order: one job per file, so a list sorted by another column (a
// spreadsheet's) still writes each file once, with all its cuts.
class TJobList {
 public:
  // `row` is taken as ticked, whatever it says.
  void Add(const TListedRow& row, int gridRow = -1);
  // `row`'s file has a job, though `row` is not cut: a file whose comments
  // all do work is written all the same (with the cut options applied).
  void Keep(const TListedRow& row, int gridRow = -1) {
    ++JobFor(row, gridRow).kept[static_cast<std::size_t>(WorkingFormOfReason(row.kept))];
  }
  std::vector<TConvertJob>& Jobs() { return m_jobs; }
  const std::vector<TConvertJob>& Jobs() const { return m_jobs; }

 private:
  TConvertJob& JobFor(const TListedRow& row, int gridRow);

  std::vector<TConvertJob> m_jobs;
  // Where each file's job is, for rows that come back to a file.
  std::unordered_map<UString, std::size_t> m_index;
};

// The jobs of the ticked rows of a check list in a grid.
std::vector<TConvertJob> JobsOfGrid(const TStringGrid& grid);

// The one cut: the job's ticked rows cut out of the text, the rest passed
// through, and the lines encoded by the job's names (the EOF name only when
// the file ended in a line break). `keepGoing` is asked as the lines go;
// the cut stops when it answers false.
struct TCut {
  std::optional<std::string> bytes;  // nullopt when stopped
  bool stoppedEncoding = false;      // stopped after the lines were cut
  // The lines as cut, to be shown.
  std::shared_ptr<TCommentRemoval> removal;
};
// `loaded` is the file as loaded for the job (line breaks normalised by
// its line-break name); `lines` its lines when split already, `lexed` its
// comments when lexed already by the reading's lexing.
TCut CutFile(const TConvertJob& job, const std::shared_ptr<const TLoadResult>& loaded,
             std::span<const UStringView> lines, std::optional<TCommentRemoval::TLexed> lexed,
             const TReading& reading, const TCutOptions& options, const std::function<bool()>& keepGoing);

// The EOF name the writer is given: a file that does not end in a line
// break must not gain one, whatever the list's EOF name says.
UStringView WrittenEofName(std::string_view rawBytes, UStringView eof);

inline constexpr std::size_t kNoStagedFolder = static_cast<std::size_t>(-1);

// A job's bytes made before its turn, with what they were made from: the
// delivery takes them only while all of that still holds.
struct TPreparedCut {
  FileStamp stamp;                 // of the file when its text was read
  std::uint64_t contentHash = 0;   // of the bytes read
  TReading reading;
  TCutOptions options;
  std::optional<std::string> bytes;  // held in memory...
  std::string staged;                // ...or written to the staging folder
  std::size_t stagedFolder = kNoStagedFolder;
  std::shared_ptr<TCommentRemoval> removal;  // the lines as cut, when kept
  bool Made() const { return bytes || !staged.empty(); }
};

}  // namespace larkspire
