#pragma once
// The file scan: one source file becomes check-list rows in the main
// window's grid (StringGrid1), one row per comment, or one
// file-without-comments row when it holds none.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/check_sink.h"
#include "analysis/lexer.h"
#include "analysis/line_ops.h"
#include "platform/files.h"
#include "forms/main_form.h"
#include "text/text_load.h"

namespace larkspire {

// Largest file the scan reads; a larger one is refused with a log line.
inline constexpr std::int64_t kMaxScanBytes = 1048576;
// Most characters of its line a row's content cell shows (then "…").
inline constexpr std::size_t kContentChars = 1024;

// Scans the file at native `path`. Appends rows to form.StringGrid1 (the
// open last row is filled and committed), logs refusals in Memo1, shows the
// text read in the file's own encoding in Memo2 and Memo3, the path in
// StatusBar1. No row for a file that is too large, cannot be opened, is
// not a regular file (a fifo or socket is never opened), or holds no text;
// a missing or empty file shows the "cannot be read" message box with its
// path and reason. Every file passed over gets a line naming it and the
// reason through form.LogSkipped. Stops
// before the next line when form.abortFlag is set or form.runningFlag is
// clear (a block comment still open is then ended at that line with end
// position "0").
void FileScan(TForm1Controls& form, const std::string& path);

// One thing the line walk does to the check list: the walk notes them, and
// the run's thread puts them into the grid (ApplyRowSteps), so a walk may
// run ahead on a worker.
struct TRowStep {
  enum class Kind : std::uint8_t {
    Write,          // the open row's start, text and marker (and end when endLine >= 0)
    Finish,         // the open row's end; excluded: its mark is taken off
    NoComment,      // the open row becomes the file-without-comments row
    Commit,         // the open row is done: a new empty row follows
    Scroll,         // the last row is brought into view
    ScrollPastEnd,  // the same, one row further
  };
  enum class Marker : std::uint8_t { Pair, Single };
  explicit TRowStep(Kind k) : kind(k) {}
  Kind kind;
  bool excluded = false;  // Write: the line holds an excluded string
  Marker marker = Marker::Pair;
  int line = 0, pos = 0, endLine = 0, endPos = 0;
  UStringView text;  // Write: the line, in the file's loaded text
};

// What the scan reads of a file before walking its lines. Gathering touches
// only the file system, the decoders and the markers given, so it may run
// on another thread, ahead of the scan.
struct TScanInput {
  std::string path;
  FileStamp stamp;            // taken first; the scan re-checks it
  std::string modified;       // last-write time as listed
  std::shared_ptr<TLoadResult> loaded;  // read when regular and not too large
  std::uint64_t contentHash = 0;        // of loaded->rawBytes
  int error = 0;                        // errno of a failed stat or read
  bool danglingLink = false;            // a link whose target is missing
  // With markers: the lines of loaded->text and FindMarkers of each, or
  // with a lexing the comments the lexer finds in them instead.
  std::optional<TMarkerSet> markers;
  TLexing lexing;
  std::vector<UStringView> lines;
  std::vector<TMarkerPositions> found;
  std::vector<TCommentSpan> spans;
  std::vector<TLineRange> literalLines;  // with a lexing: the lines inside literals
  // With excluded strings as well: the whole walk of the lines, done ahead
  // with those strings.
  std::shared_ptr<const std::vector<UString>> exclusions;
  std::vector<TRowStep> steps;
  // What a sink's Ahead made of the file (see TCheckSink).
  std::shared_ptr<void> followed;
};

// The rows that the walk done ahead (input.steps) puts into an empty list,
// each handed to `row` as numbers and names. False when the walk left its
// last row unfinished: then the rows are not all there.
// With `keepWorkingOf`, the working comments of that language are left
// unticked and kept, as the check keeps them.
bool RowsOfWalk(const TScanInput& input, const std::function<void(const TListedRow&)>& row,
                const TLexicalProfile* keepWorkingOf = nullptr);

TScanInput GatherScanInput(const std::string& path, const TMarkerSet* markers = nullptr, TLexing lexing = {},
                           std::shared_ptr<const std::vector<UString>> exclusions = nullptr,
                           const TCheckSink* sink = nullptr);

// The scan of a file whose input was gathered ahead. When the file no
// longer has the stamp it had then, its input is gathered again first.
// With a `sink`, the rows go there instead of the grid (see TCheckSink).
void FileScan(TForm1Controls& form, TScanInput input, TCheckSink* sink = nullptr);

}  // namespace larkspire
