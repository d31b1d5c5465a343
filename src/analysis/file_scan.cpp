#include "analysis/file_scan.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
#include "analysis/working_comments.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "text/text_load.h"

namespace larkspire {

namespace msg = messages;

namespace {

// What every row of one file carries besides its comment.
struct TFileFacts {
  UString path;
  UString encoding, lineBreak, eof;
  UString modified;
  UString size;
};

// True when `line` holds "://", "//w3c", "//W3C" or "//DTD" (addresses and
// document-type declarations), or "-->" when `arrowCounts`: such a line is
// never listed as a single-line comment. One pass over the line.
bool HoldsAddressOrDeclaration(UStringView line, bool arrowCounts) {
  const std::size_t n = line.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    i = SkipToAny(line.data(), i, n - 1, u'/', u'/', u'-', u'-');
    if (i + 1 >= n) break;
    const char16_t ch = line[i];
    if (ch == u'/' && line[i + 1] == u'/') {
      if (i > 0 && line[i - 1] == u':') return true;
      const UStringView after = line.substr(i + 2, 3);
      if (after == u"w3c" || after == u"W3C" || after == u"DTD") return true;
    } else if (ch == u'-' && arrowCounts && line.substr(i, 3) == u"-->") {
      return true;
    }
  }
  return false;
}

// The line walk: a small state machine over the lines of one file.
//   inBlock   - the code-part extraction says the previous line ended
//               inside a block comment;
//   blockOpen - the block start rule began a row that is not finished;
//   untick    - a line inside the current block holds an excluded string;
//   anyRow    - a row was started for this file;
//   rowOpen   - the grid's last row holds a started, uncommitted row.
// The open row is always the grid's last row, so rows come out in the
// order of their start lines even though a block row is committed on its
// end line. The walk writes no cell itself: it notes its writes as steps
// (ApplyRowSteps puts them into the grid), so it may run ahead on a worker.
class TLineWalk {
 public:
  // On the run's thread (`form` given) the walk pumps events once per line,
  // stops when the run is aborted or stopped, reads the excluded strings as
  // they are now and leaves each line's code in form.codePartText. Ahead
  // (no form) it walks every line, with the excluded strings given.
  TLineWalk(TForm1Controls* form, std::span<const UString> exclusions, const TMarkerSet& markers,
            std::vector<TRowStep>& steps)
      : m_form(form), m_exclusions(exclusions), m_markers(markers), m_steps(steps),
        m_codePart(form ? form->codePartText : m_ownCodePart) {}

  // `found` holds FindMarkers of each line.
  void Run(const std::vector<UStringView>& lines, const std::vector<TMarkerPositions>& found);
  // The same walk over the comments the lexer found: one row each.
  void RunSpans(const std::vector<UStringView>& lines, const std::vector<TCommentSpan>& spans);

 private:
  bool Stopped() const {
    if (!m_form) return false;
    m_form->host.ProcessMessages();
    return m_form->abortFlag || !m_form->runningFlag;
  }
  bool Excluded(UStringView line) const {
    return m_form ? ExclusionTest(*m_form, line) : ExclusionTest(m_exclusions, line);
  }
  void WalkLine(int n, UStringView line, const TMarkerPositions& found);
  void SpanRows(int n, const std::vector<UStringView>& lines, const TCommentSpan& span);
  void EndWalk(int n);
  void BlockStart(int n, UStringView line, int s, int e, bool closesOnLine, bool wasOpen);
  void SingleLine(int n, UStringView line, int p);
  int EndAfter(UStringView line, int s) const;

  void WriteRow(int n, int pos, int endLine, int endPos, UStringView line, TRowStep::Marker marker);
  void StartRow(int n, int pos, UStringView line) { WriteRow(n, pos, -1, 0, line, TRowStep::Marker::Pair); }
  void FinishRow(int endLine, int endPos);
  void Commit();
  void Scroll() { m_steps.emplace_back(TRowStep::Kind::Scroll); }
  void NoCommentRow();

  TForm1Controls* m_form;
  std::span<const UString> m_exclusions;
  const TMarkerSet& m_markers;
  std::vector<TRowStep>& m_steps;
  UString m_ownCodePart;
  UString& m_codePart;
  bool m_inBlock = false;
  bool m_blockOpen = false;
  bool m_untick = false;
  bool m_anyRow = false;
  bool m_rowOpen = false;
  int m_openEndPos = 0;  // RunSpans: end position of the open block row
};

void TLineWalk::Run(const std::vector<UStringView>& lines, const std::vector<TMarkerPositions>& found) {
  const int count = static_cast<int>(lines.size());
  int n = 0;
  for (; n < count; ++n) {
    if (Stopped()) break;
    WalkLine(n, lines[static_cast<std::size_t>(n)], found[static_cast<std::size_t>(n)]);
  }
  EndWalk(n);
}

void TLineWalk::EndWalk(int n) {
  if (m_blockOpen || m_inBlock) {
    // Never closed (n is the line count) or stopped inside the comment.
    if (m_rowOpen) {
      FinishRow(n, 0);
      Commit();
    }
    m_steps.emplace_back(TRowStep::Kind::ScrollPastEnd);
  }
  if (!m_anyRow) NoCommentRow();
}

void TLineWalk::RunSpans(const std::vector<UStringView>& lines, const std::vector<TCommentSpan>& spans) {
  const int count = static_cast<int>(lines.size());
  std::size_t next = 0;
  int openEnd = -1;  // end line of the open block row
  int n = 0;
  for (; n < count; ++n) {
    if (Stopped()) break;
    const UStringView line = lines[static_cast<std::size_t>(n)];
    if (m_blockOpen && n == openEnd) {
      FinishRow(n, m_openEndPos);
      Commit();
      Scroll();
      m_blockOpen = m_untick = false;
    } else if (m_blockOpen && Excluded(line)) {
      m_untick = true;
    }
    for (; next < spans.size() && spans[next].startLine == n; ++next) {
      SpanRows(n, lines, spans[next]);
      if (m_blockOpen) openEnd = spans[next].endLine;
    }
  }
  EndWalk(n);
}

void TLineWalk::SpanRows(int n, const std::vector<UStringView>& lines, const TCommentSpan& span) {
  const UStringView line = lines[static_cast<std::size_t>(n)];
  m_anyRow = true;
  if (!span.block) {
    // A line comment carried on over lines ends on the last of them.
    const UStringView last = lines[static_cast<std::size_t>(span.endLine)];
    WriteRow(n, span.startCol + 1, span.endLine, static_cast<int>(Cp932Length(last)), line, TRowStep::Marker::Single);
    Commit();
    Scroll();
    return;
  }
  if (span.endLine == n) {
    WriteRow(n, span.startCol + 1, n, span.endCol + 1, line, TRowStep::Marker::Pair);
    Commit();
    Scroll();
    return;
  }
  StartRow(n, span.startCol + 1, line);
  m_untick = false;
  m_blockOpen = true;
  m_openEndPos = span.endCol + 1;
}

void TLineWalk::WalkLine(int n, UStringView line, const TMarkerPositions& found) {
  const int s = found.blockStart, e = found.blockEnd, p = found.singleLine;
  // The line's code stays in the form until the next line; Run has pumped
  // events for this line already.
  m_codePart.clear();
  bool endsOutside = !m_inBlock;
  if (s == 0 && e == 0 && p == 0) {
    // What the extraction gives for a line without markers, without its
    // three searches: the whole line is code.
    m_codePart.assign(line);
  } else {
    endsOutside = CodePartExtraction(line, m_markers, m_inBlock, found, m_codePart);
  }
  const bool wasOpen = m_inBlock || m_blockOpen;
  if (m_inBlock) {
    if (endsOutside) {
      m_inBlock = false;
      m_blockOpen = true;
    }
  } else if (!endsOutside) {
    m_inBlock = true;
    m_blockOpen = true;
  }

  if (s > 0 && (p == 0 || s < p)) {
    BlockStart(n, line, s, e, endsOutside, wasOpen);
    return;
  }
  if (e > 0 && (p == 0 || e < p || (p < e && m_blockOpen)) && (m_blockOpen || m_inBlock)) {
    FinishRow(n, e);
    Commit();
    Scroll();
    m_blockOpen = m_inBlock = m_untick = false;
    return;
  }
  if (m_blockOpen || m_inBlock) {
    if (Excluded(line)) m_untick = true;
    return;
  }
  SingleLine(n, line, p);
}

void TLineWalk::BlockStart(int n, UStringView line, int s, int e, bool closesOnLine, bool wasOpen) {
  m_blockOpen = true;
  if (e == 0) {
    StartRow(n, s, line);
    m_anyRow = true;
    m_untick = false;
    return;
  }
  if (e <= s) {
    // The end marker in front closes the comment that was open when the
    // line began (a stray one closes nothing and writes no row).
    if (wasOpen && m_rowOpen) {
      FinishRow(n, e);
      Commit();
      m_inBlock = false;
    }
    Scroll();
    m_anyRow = true;
    m_untick = false;
    StartRow(n, s, line);
    // A new comment that also ends on this line is complete: left open it
    // would run on to some later end marker, or to the end of the file.
    const int end = closesOnLine ? EndAfter(line, s) : 0;
    if (end > 0) {
      FinishRow(n, end);
      Commit();
      Scroll();
      m_blockOpen = m_inBlock = false;
    }
    return;
  }
  m_blockOpen = false;
  m_anyRow = true;
  WriteRow(n, s, n, e, line, TRowStep::Marker::Pair);
  if (!m_inBlock) {
    Commit();
    Scroll();
  }
}

int TLineWalk::EndAfter(UStringView line, int s) const {
  const auto after = static_cast<std::size_t>(s - 1) + m_markers.blockStart.size();
  if (after >= line.size()) return 0;
  const int found = MarkerSearch(line.substr(after), m_markers.blockEnd);
  return found > 0 ? static_cast<int>(after) + found : 0;
}

void TLineWalk::SingleLine(int n, UStringView line, int p) {
  if (p == 0 || HoldsAddressOrDeclaration(line, m_markers.blockEnd != u"-->")) return;
  m_anyRow = true;
  WriteRow(n, p, n, static_cast<int>(Cp932Length(line)), line, TRowStep::Marker::Single);
  Commit();
  Scroll();
}

void TLineWalk::WriteRow(int n, int pos, int endLine, int endPos, UStringView line, TRowStep::Marker marker) {
  TRowStep step{TRowStep::Kind::Write};
  step.excluded = Excluded(line);
  step.marker = marker;
  step.line = n;
  step.pos = pos;
  step.endLine = endLine;
  step.endPos = endPos;
  step.text = line;
  m_steps.push_back(step);
  m_rowOpen = true;
}

void TLineWalk::FinishRow(int endLine, int endPos) {
  if (!m_rowOpen) return;
  TRowStep step{TRowStep::Kind::Finish};
  step.excluded = m_untick;
  step.endLine = endLine;
  step.endPos = endPos;
  m_steps.push_back(step);
}

void TLineWalk::Commit() {
  if (!m_rowOpen) return;
  m_steps.emplace_back(TRowStep::Kind::Commit);
  m_rowOpen = false;
}

void TLineWalk::NoCommentRow() {
  m_steps.emplace_back(TRowStep::Kind::NoComment);
  m_rowOpen = true;
  Commit();
  Scroll();
}

// The line as a row shows it: at most kContentChars characters, then "…"
// where it was cut, so that a long line with many comments (minified
// code) does not repeat itself whole in every row. `room` holds a cut
// line.
UStringView ContentCell(UStringView line, UString& room) {
  if (line.size() <= kContentChars) return line;
  std::size_t keep = kContentChars;
  // Never half of a surrogate pair.
  if (line[keep - 1] >= 0xD800 && line[keep - 1] <= 0xDBFF) --keep;
  room.assign(line.substr(0, keep));
  room += u'…';
  return room;
}

// The open row's cells as the steps left them: each write names some
// cells and leaves the others as they are, so only the cells some step
// named are put into the grid, in one write.
class TOpenRow {
 public:
  // With `sink`, each committed row goes there instead of the grid.
  using TRowSink = std::function<void(std::span<const TCellValue>, const TListedRow&)>;
  // With `keepRows` as well, the grid keeps each row it hands over.
  // Without `cells`, a row begun in an empty grid row goes to the sink as
  // numbers and names only.
  TOpenRow(TStringGrid& grid, const TFileFacts& facts, const TMarkerSet& markers, const TRowSink* sink,
           bool keepRows = false, bool cells = true)
      : m_grid(grid), m_facts(facts), m_pair(markers.BlockPair()), m_single(markers.singleLine),
        m_sink(sink && *sink ? sink : nullptr), m_keepRows(keepRows), m_cells(cells) {}

  void Apply(const TRowStep& step) {
    switch (step.kind) {
      case TRowStep::Kind::Write:
        m_written = true;
        m_noComment = false;
        if (!step.excluded) m_check = TCheck::On;
        m_line = step.line;
        m_pos = step.pos;
        if (step.endLine >= 0) {
          m_hasEnd = true;
          m_endLine = step.endLine;
          m_endPos = step.endPos;
        }
        m_text = step.text;
        m_marker = step.marker;
        break;
      case TRowStep::Kind::Finish:
        if (step.excluded) m_check = TCheck::Off;
        m_hasEnd = true;
        m_endLine = step.endLine;
        m_endPos = step.endPos;
        break;
      case TRowStep::Kind::NoComment:
        m_written = m_noComment = true;
        m_check = TCheck::On;
        break;
      case TRowStep::Kind::Commit:
        if (m_lines && m_written && !m_noComment && m_check == TCheck::On) KeepIfWorking();
        Flush(true);
        m_grid.SetRowCount(m_grid.RowCount() + 1);
        break;
      case TRowStep::Kind::Scroll:
        m_grid.SetTopRow(std::max(1, m_grid.RowCount() - m_grid.VisibleRowCount()));
        break;
      case TRowStep::Kind::ScrollPastEnd:
        m_grid.SetTopRow(std::max(1, m_grid.RowCount() - m_grid.VisibleRowCount() + 1));
        break;
    }
  }

  // Comments that do work are left unticked: `lines` are the file's,
  // `profile` its language's (null: none).
  void KeepWorking(const std::vector<UStringView>& lines, const TLexicalProfile* profile, UStringView blockEnd) {
    m_lines = &lines;
    m_profile = profile;
    m_blockEnd = blockEnd;
  }
  // How many rows each working form kept, by form.
  const std::array<int, kWorkingForms>& Kept() const { return m_kept; }

  // Puts the cells the steps named into the grid's last row; with a sink,
  // a committed row goes there instead.
  void Flush(bool commit = false) {
    if (!m_written && !m_hasEnd && m_check == TCheck::Unset) return;
    const int row = m_grid.RowCount() - 1;
    if (commit && m_sink && !m_cells && !m_keepRows && m_written && m_grid.RowIsBlank(row)) {
      (*m_sink)({}, Facts());
      m_written = m_noComment = m_hasEnd = false;
      m_check = TCheck::Unset;
      m_working = TWorkingForm::None;
      return;
    }
    const TIntText rowText(row), startLine(m_line), startPos(m_pos), endLine(m_endLine), endPos(m_endPos);
    TCellValue cells[kCheckListColumns];
    std::size_t count = 0;
    if (m_written) cells[count++] = {colNo, rowText.View()};
    // Why a row is left unticked: shown by the window and JSON lines, never
    // written to the CSV.
    if (m_working != TWorkingForm::None) cells[count++] = {colRun, WorkingReason(m_working)};
    if (m_check != TCheck::Unset) cells[count++] = {colCheck, m_check == TCheck::On ? u"1" : u""};
    if (m_written) {
      cells[count++] = {colFile, m_facts.path};
      cells[count++] = {colStartLine, m_noComment ? UStringView(u"0") : startLine.View()};
    }
    if (m_hasEnd) cells[count++] = {colEndLine, endLine.View()};
    if (m_written) cells[count++] = {colStartPos, m_noComment ? UStringView(u"0") : startPos.View()};
    if (m_hasEnd) cells[count++] = {colEndPos, endPos.View()};
    // An EUC-JP code of another form is shown as its character; the file
    // itself is rewritten from its bytes, never from this column.
    UString shown, cut;
    if (m_written) {
      if (m_noComment) {
        cells[count++] = {colContent, u"0"};
      } else {
        if (m_facts.encoding == u"EUC" && std::ranges::any_of(m_text, IsByteEscape)) shown = ShowEucOtherForms(m_text);
        cells[count++] = {colContent, ContentCell(shown.empty() ? m_text : UStringView(shown), cut)};
      }
      cells[count++] = {colMarker, m_noComment                           ? UStringView(kNoComment)
                                   : m_marker == TRowStep::Marker::Pair ? UStringView(m_pair)
                                                                        : UStringView(m_single)};
      cells[count++] = {colEncoding, m_facts.encoding};
      cells[count++] = {colLineBreak, m_facts.lineBreak};
      cells[count++] = {colEof, m_facts.eof};
      cells[count++] = {colModified, m_facts.modified};
      cells[count++] = {colSize, m_facts.size};
    }
    const std::span<const TCellValue> named(cells, count);
    if (commit && m_sink) {
      Hand(row, named);
    } else {
      m_grid.SetCells(row, named, kFileCells);
    }
    m_written = m_noComment = m_hasEnd = false;
    m_check = TCheck::Unset;
    m_working = TWorkingForm::None;
  }

 private:
  enum class TCheck : std::uint8_t { Unset, On, Off };

  // The open comment row's text from its marker on, through its end
  // marker (a block on one line) or its end line.
  UString CommentText() const {
    const std::vector<UStringView>& lines = *m_lines;
    const auto at = [&](int n) { return lines[static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(lines.size()) - 1))]; };
    if (lines.empty()) return {};
    const UStringView first = at(m_line);
    UString text(first.substr(std::min<std::size_t>(static_cast<std::size_t>(std::max(0, m_pos - 1)), first.size())));
    if (m_marker == TRowStep::Marker::Pair && m_hasEnd && m_endLine == m_line) {
      const std::size_t end = static_cast<std::size_t>(std::max(0, m_endPos - m_pos)) + m_blockEnd.size();
      if (end < text.size()) text.resize(end);
      return text;
    }
    // The whole comment: a docblock may name its licence after a hundred
    // lines of prose.
    for (int n = m_line + 1; m_hasEnd && n <= m_endLine; ++n) (text += u'\n') += at(n);
    return text;
  }
  void KeepIfWorking() {
    if (m_firstCode < 0) {
      // The first line that is neither blank nor a line comment.
      const std::vector<UStringView>& lines = *m_lines;
      m_firstCode = static_cast<int>(lines.size());
      for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t start = lines[n].find_first_not_of(u" \t");
        if (start == UStringView::npos) continue;
        if (!m_single.empty() && lines[n].substr(start).starts_with(m_single)) continue;
        m_firstCode = static_cast<int>(n);
        break;
      }
    }
    const TWorkingForm form = WorkingFormOf(m_profile, CommentText(), m_line < m_firstCode);
    if (form == TWorkingForm::None) return;
    m_check = TCheck::Off;
    m_working = form;
    ++m_kept[static_cast<std::size_t>(form)];
  }
  // The cells every row of a file repeats.
  static constexpr std::uint64_t kFileCells =
      std::uint64_t{1} << colCheck | std::uint64_t{1} << colFile | std::uint64_t{1} << colMarker |
      std::uint64_t{1} << colEncoding | std::uint64_t{1} << colLineBreak | std::uint64_t{1} << colEof |
      std::uint64_t{1} << colModified | std::uint64_t{1} << colSize;

  // The row the cells make in a blank grid row (a cell not named stays
  // empty, which reads as 0), as numbers.
  TListedRow Facts() const {
    TListedRow row;
    row.path = m_facts.path;
    row.encoding = m_facts.encoding;
    row.lineBreak = m_facts.lineBreak;
    row.eof = m_facts.eof;
    row.modified = m_facts.modified;
    row.size = m_facts.size;
    row.marker = m_noComment                           ? UStringView(kNoComment)
                 : m_marker == TRowStep::Marker::Pair ? UStringView(m_pair)
                                                      : UStringView(m_single);
    row.ticked = m_check == TCheck::On && !m_facts.path.empty();
    if (m_working != TWorkingForm::None && !m_facts.path.empty()) row.kept = WorkingReason(m_working);
    row.startLine = m_noComment ? 0 : std::max(0, m_line);
    row.startPos = m_noComment ? 0 : std::max(0, m_pos);
    row.endLine = m_hasEnd ? std::max(0, m_endLine) : 0;
    row.endPos = m_hasEnd ? std::max(0, m_endPos) : 0;
    return row;
  }

  // Hands a committed row to the sink. A row begun before (an earlier,
  // stopped walk left it unfinished), or every row when the grid keeps
  // them, is put into the grid first, so the sink sees what the grid
  // holds; unless kept, it is emptied again.
  void Hand(int row, std::span<const TCellValue> named) {
    if (!m_keepRows && m_grid.RowIsBlank(row) && m_written) {
      (*m_sink)(named, Facts());
      return;
    }
    m_grid.SetCells(row, named, kFileCells);
    // The views hold until the row is emptied, after the sink took them.
    UStringView views[kCheckListColumns];
    const std::size_t held = m_grid.RowViews(row, views, kCheckListColumns);
    TCellValue whole[kCheckListColumns];
    for (std::size_t col = 0; col < held; ++col) whole[col] = {static_cast<int>(col), views[col]};
    const std::span<const TCellValue> cells(whole, held);
    (*m_sink)(cells, ListedRowOf(cells));
    if (!m_keepRows) m_grid.ClearCells(row, row + 1, 0);
  }

  TStringGrid& m_grid;
  const TFileFacts& m_facts;
  const UString m_pair;
  const UString& m_single;
  const TRowSink* m_sink;
  bool m_keepRows;
  bool m_cells;
  bool m_written = false, m_noComment = false, m_hasEnd = false;
  TCheck m_check = TCheck::Unset;
  int m_line = 0, m_pos = 0, m_endLine = 0, m_endPos = 0;
  UStringView m_text;
  TRowStep::Marker m_marker = TRowStep::Marker::Pair;
  // Keeping working comments: the file's lines (null: not kept).
  const std::vector<UStringView>* m_lines = nullptr;
  const TLexicalProfile* m_profile = nullptr;
  UStringView m_blockEnd;
  int m_firstCode = -1;
  std::array<int, kWorkingForms> m_kept{};
  TWorkingForm m_working = TWorkingForm::None;  // of the open row
};

}  // namespace

namespace {

// Splits the loaded text into lines and searches each for `markers`, or
// lexes them with `lexing`; with `exclusions`, walks them too.
void SearchLines(TScanInput& input, const TMarkerSet& markers, TLexing lexing,
                 std::shared_ptr<const std::vector<UString>> exclusions = nullptr) {
  input.markers = markers;
  input.lexing = lexing;
  // The text has its final place: the views stay valid.
  input.lines = SplitLineViews(input.loaded->text);
  input.found.clear();
  input.spans.clear();
  input.literalLines.clear();
  input.steps.clear();
  input.exclusions = std::move(exclusions);
  if (lexing) {
    input.spans = LexComments(lexing, markers, input.lines, &input.literalLines);
  } else {
    input.found.reserve(input.lines.size());
    for (const UStringView line : input.lines) input.found.push_back(FindMarkers(line, markers));
  }
  if (!input.exclusions) return;
  TLineWalk walk(nullptr, *input.exclusions, markers, input.steps);
  if (lexing) walk.RunSpans(input.lines, input.spans);
  else walk.Run(input.lines, input.found);
}

// Puts the walk's steps into the grid; with `pump`, events are pumped
// after each row.
void ApplyRowSteps(TForm1Controls& form, TCheckSink* sink, const TFileFacts& facts, const TMarkerSet& markers,
                   const std::vector<TRowStep>& steps, bool pump, const std::vector<UStringView>& lines,
                   const TLexicalProfile* profile) {
  const TOpenRow::TRowSink handRow = [sink](std::span<const TCellValue> cells, const TListedRow& row) {
    sink->Row(cells, row);
  };
  TOpenRow open(form.StringGrid1, facts, markers, sink ? &handRow : nullptr, sink && sink->LeavesRowsInGrid(),
                !sink || sink->TakesCells());
  if (form.KeepWorkingComments()) open.KeepWorking(lines, profile, markers.blockEnd);
  for (const TRowStep& step : steps) {
    open.Apply(step);
    if (pump && step.kind == TRowStep::Kind::Commit) form.host.ProcessMessages();
  }
  open.Flush();
  // One line per file names what was kept and why.
  int kept = 0;
  const UString reasons = WorkingSummary(open.Kept(), kept);
  if (kept > 0) form.Log(FormatMessage(msg::kWorkingKept, {facts.path, IntToStr(kept), reasons}));
}

// A file that cannot be read at all: a log line and a box (or a line of
// the run's closing box), both naming the file and the reason.
void CannotRead(TForm1Controls& form, const UString& pathText, const UString& reason) {
  const bool box = !form.skippedInOneBox;
  form.LogSkipped(pathText + msg::kLogCannotRead + u" (" + reason + u")", box);
  if (!box) return;
  form.host.MessageBox(UString(msg::kCannotRead) + u"\n" + pathText + u"\n" + reason, kApplicationTitle,
                       TMsgButtons::OK, TMsgIcon::None);
}

}  // namespace

namespace {

TFileFacts FactsOf(const UString& pathText, const TScanInput& input) {
  const TLoadResult& loaded = *input.loaded;
  return {pathText,          loaded.encodingName,      loaded.lineBreakName,
          loaded.eofName,    FromUtf8(input.modified), IntToStr(input.stamp.size)};
}

}  // namespace

bool RowsOfWalk(const TScanInput& input, const std::function<void(const TListedRow&)>& row,
                const TLexicalProfile* keepWorkingOf) {
  if (!input.loaded || !input.markers) return false;
  const TFileFacts facts = FactsOf(PathToText(input.path), input);
  // An empty list of the worker's own, kept from file to file.
  thread_local TStringGrid grid(u"", kCheckListColumns, 2);
  grid.SetRowCount(2);
  grid.ClearCells(1, 2, 0);
  const TOpenRow::TRowSink handRow = [&row](std::span<const TCellValue>, const TListedRow& listed) { row(listed); };
  TOpenRow open(grid, facts, *input.markers, &handRow, false, false);
  if (keepWorkingOf) open.KeepWorking(input.lines, keepWorkingOf, input.markers->blockEnd);
  for (const TRowStep& step : input.steps) open.Apply(step);
  open.Flush();
  return grid.RowIsBlank(grid.RowCount() - 1);
}

TScanInput GatherScanInput(const std::string& path, const TMarkerSet* markers, TLexing lexing,
                           std::shared_ptr<const std::vector<UString>> exclusions, const TCheckSink* sink) {
  // One stat answers existence, kind, size and time.
  TScanInput input;
  input.path = path;
  errno = 0;
  input.stamp = GetFileStamp(path);
  if (!input.stamp.exists) {
    input.error = errno != 0 ? errno : ENOENT;
    input.danglingLink = input.error == ENOENT && IsSymbolicLink(path);
    return input;
  }
  if (!input.stamp.regular || input.stamp.size > kMaxScanBytes) return input;
  input.modified = FileAgeText(input.stamp);
  errno = 0;
  std::optional<TLoadResult> loaded = LoadTextFile(path);
  if (!loaded) {
    input.error = errno != 0 ? errno : EIO;
    return input;
  }
  input.contentHash = ContentHash(loaded->rawBytes);
  input.loaded = std::make_shared<TLoadResult>(std::move(*loaded));
  if (markers) SearchLines(input, *markers, lexing, std::move(exclusions));
  if (sink && sink->WorksAhead() && input.exclusions) input.followed = sink->Ahead(input);
  return input;
}

void FileScan(TForm1Controls& form, const std::string& path) { FileScan(form, GatherScanInput(path)); }

void FileScan(TForm1Controls& form, TScanInput input, TCheckSink* sink) {
  const UString pathText = PathToText(input.path);
  const TMarkerSet markers = LanguageLookupFor(form, pathText);
  const TLexing fileLexing = SafeLexingFor(form, pathText);
  const TLexing lexing = form.listSafeLexing ? fileLexing : TLexing{};
  // The language is known with either reading: working comments are its.
  const TLexicalProfile* profile = fileLexing.profile;
  // Gathered ahead: the file must still be the one that was read, and its
  // lines must have been searched for this file's markers.
  if (GetFileStamp(input.path) != input.stamp) input = GatherScanInput(input.path, &markers, lexing);
  if (input.loaded && (!input.markers || *input.markers != markers || input.lexing != lexing)) {
    SearchLines(input, markers, lexing);
    input.followed.reset();
  }
  form.Memo2.Clear();
  if (!input.stamp.exists || input.stamp.directory) {
    form.Memo3.Clear();
    const UString reason = input.danglingLink ? UString(msg::kReasonDanglingLink)
                                              : FromUtf8(ErrnoText(input.stamp.directory ? EISDIR : input.error));
    CannotRead(form, pathText, reason);
    return;
  }
  // A fifo or a device would block or never end when opened.
  if (!input.stamp.regular) {
    form.LogSkipped(pathText + msg::kLogNotRegularFile);
    return;
  }
  form.StatusBar1.SetSimpleText(pathText);
  form.host.ProcessMessages();

  if (input.stamp.size > kMaxScanBytes) {
    form.LogSkipped(pathText + msg::kLogTooLarge);
    return;
  }
  const std::shared_ptr<TLoadResult>& loaded = input.loaded;
  if (!loaded) {
    form.LogSkipped(pathText + msg::kLogCannotOpen + u" (" + FromUtf8(ErrnoText(input.error)) + u")");
    return;
  }
  // The views decode and split their texts only when someone looks.
  const std::shared_ptr<const TLoadResult> shown = loaded;
  form.Memo2.SetTextSource([shown] { return shown->ShownText(); });
  form.Memo3.SetTextSource([shown] { return shown->ShownText(); });
  if (loaded->rawBytes.empty()) {
    CannotRead(form, pathText, msg::kReasonEmpty);
    return;
  }
  form.checkedFiles[pathText] = {input.stamp, input.contentHash};

  const TFileFacts facts = FactsOf(pathText, input);
  if (sink) sink->BeginFile(pathText);
  // A walk done ahead stands when it used the excluded strings there are
  // now; else the lines are walked here, pumping events line by line.
  const std::span<const UString> exclusions = ExclusionStrings(form);
  if (input.exclusions && std::ranges::equal(*input.exclusions, exclusions)) {
    ApplyRowSteps(form, sink, facts, markers, input.steps, true, input.lines, profile);
  } else {
    // Walked again here: what the follower made ahead is of the other walk.
    input.followed.reset();
    // Kept from file to file: a growing list of steps per file cost more
    // than the walk that fills it.
    thread_local std::vector<TRowStep> steps;
    steps.clear();
    TLineWalk walk(&form, {}, markers, steps);
    if (lexing) walk.RunSpans(input.lines, input.spans);
    else walk.Run(input.lines, input.found);
    ApplyRowSteps(form, sink, facts, markers, steps, false, input.lines, profile);
  }
  if (sink) sink->EndFile(pathText, input);
}

}  // namespace larkspire
