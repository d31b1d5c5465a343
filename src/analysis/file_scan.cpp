#include "analysis/file_scan.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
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
// end line.
class TLineWalk {
 public:
  TLineWalk(TForm1Controls& form, const TFileFacts& facts, const TMarkerSet& markers)
      : m_form(form), m_grid(form.StringGrid1), m_facts(facts), m_markers(markers), m_pair(markers.BlockPair()) {}

  // `found` holds FindMarkers of each line. Pumps events once per line.
  void Run(const std::vector<UStringView>& lines, const std::vector<TMarkerPositions>& found);
  // The same walk over the comments the lexer found: one row each.
  void RunSpans(const std::vector<UStringView>& lines, const std::vector<TCommentSpan>& spans);

 private:
  void WalkLine(int n, UStringView line, const TMarkerPositions& found);
  void SpanRows(int n, const std::vector<UStringView>& lines, const TCommentSpan& span);
  void EndWalk(int n);
  void BlockStart(int n, UStringView line, int s, int e, bool closesOnLine, bool wasOpen);
  void SingleLine(int n, UStringView line, int p);
  int EndAfter(UStringView line, int s) const;

  int OpenRow() const { return m_grid.RowCount() - 1; }
  void WriteRow(int n, int pos, int endLine, int endPos, UStringView line, UStringView marker);
  void StartRow(int n, int pos, UStringView line);
  void FillRow(int n, int pos, int endLine, int endPos, UStringView line, UStringView marker);
  void FinishRow(int endLine, int endPos);
  void Commit();
  void Scroll();
  void NoCommentRow();

  TForm1Controls& m_form;
  TStringGrid& m_grid;
  const TFileFacts& m_facts;
  const TMarkerSet& m_markers;
  const UString m_pair;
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
    m_form.host.ProcessMessages();
    if (m_form.abortFlag || !m_form.runningFlag) break;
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
    m_grid.SetTopRow(std::max(1, m_grid.RowCount() - m_grid.VisibleRowCount() + 1));
  }
  if (!m_anyRow) NoCommentRow();
}

void TLineWalk::RunSpans(const std::vector<UStringView>& lines, const std::vector<TCommentSpan>& spans) {
  const int count = static_cast<int>(lines.size());
  std::size_t next = 0;
  int openEnd = -1;  // end line of the open block row
  int n = 0;
  for (; n < count; ++n) {
    m_form.host.ProcessMessages();
    if (m_form.abortFlag || !m_form.runningFlag) break;
    const UStringView line = lines[static_cast<std::size_t>(n)];
    if (m_blockOpen && n == openEnd) {
      FinishRow(n, m_openEndPos);
      Commit();
      Scroll();
      m_blockOpen = m_untick = false;
    } else if (m_blockOpen && ExclusionTest(m_form, line)) {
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
    FillRow(n, span.startCol + 1, span.endLine, static_cast<int>(Cp932Length(last)), line, m_markers.singleLine);
    Commit();
    Scroll();
    return;
  }
  if (span.endLine == n) {
    FillRow(n, span.startCol + 1, n, span.endCol + 1, line, m_pair);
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
  m_form.codePartText.clear();
  bool endsOutside = !m_inBlock;
  if (s == 0 && e == 0 && p == 0) {
    // What the extraction gives for a line without markers, without its
    // three searches: the whole line is code.
    m_form.codePartText.assign(line);
  } else {
    endsOutside = CodePartExtraction(line, m_markers, m_inBlock, found, m_form.codePartText);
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
    if (ExclusionTest(m_form, line)) m_untick = true;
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
  FillRow(n, s, n, e, line, m_pair);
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
  FillRow(n, p, n, static_cast<int>(Cp932Length(line)), line, m_markers.singleLine);
  Commit();
  Scroll();
}

// The open row's cells in column order, each written once (a write
// rebuilds the row's storage). A started row (endLine < 0) leaves columns
// 5 and 7 as they are; an excluded line leaves column 2 as it is.
void TLineWalk::WriteRow(int n, int pos, int endLine, int endPos, UStringView line, UStringView marker) {
  const int row = OpenRow();
  const TIntText rowText(row), startLine(n), startPos(pos), endLineText(endLine), endPosText(endPos);
  TCellValue cells[kCheckListColumns];
  std::size_t count = 0;
  cells[count++] = {colNo, rowText.View()};
  if (!ExclusionTest(m_form, line)) cells[count++] = {colCheck, u"1"};
  cells[count++] = {colFile, m_facts.path};
  cells[count++] = {colStartLine, startLine.View()};
  if (endLine >= 0) cells[count++] = {colEndLine, endLineText.View()};
  cells[count++] = {colStartPos, startPos.View()};
  if (endLine >= 0) cells[count++] = {colEndPos, endPosText.View()};
  // An EUC-JP code of another form is shown as its character; the file
  // itself is rewritten from its bytes, never from this column.
  UString shown;
  if (m_facts.encoding == u"EUC" && std::ranges::any_of(line, IsByteEscape)) shown = ShowEucOtherForms(line);
  cells[count++] = {colContent, shown.empty() ? line : UStringView(shown)};
  cells[count++] = {colMarker, marker};
  cells[count++] = {colEncoding, m_facts.encoding};
  cells[count++] = {colLineBreak, m_facts.lineBreak};
  cells[count++] = {colEof, m_facts.eof};
  cells[count++] = {colModified, m_facts.modified};
  cells[count++] = {colSize, m_facts.size};
  m_grid.SetCells(row, std::span<const TCellValue>(cells, count));
  m_rowOpen = true;
}

void TLineWalk::StartRow(int n, int pos, UStringView line) { WriteRow(n, pos, -1, 0, line, m_pair); }

void TLineWalk::FillRow(int n, int pos, int endLine, int endPos, UStringView line, UStringView marker) {
  WriteRow(n, pos, endLine, endPos, line, marker);
}

void TLineWalk::FinishRow(int endLine, int endPos) {
  if (!m_rowOpen) return;
  const int row = OpenRow();
  const TIntText endLineText(endLine), endPosText(endPos);
  if (m_untick) {
    const TCellValue cells[] = {{colCheck, u""}, {colEndLine, endLineText.View()}, {colEndPos, endPosText.View()}};
    m_grid.SetCells(row, cells);
  } else {
    const TCellValue cells[] = {{colEndLine, endLineText.View()}, {colEndPos, endPosText.View()}};
    m_grid.SetCells(row, cells);
  }
}

void TLineWalk::Commit() {
  if (!m_rowOpen) return;
  m_grid.SetRowCount(m_grid.RowCount() + 1);
  m_rowOpen = false;
}

void TLineWalk::Scroll() { m_grid.SetTopRow(std::max(1, m_grid.RowCount() - m_grid.VisibleRowCount())); }

void TLineWalk::NoCommentRow() {
  const int row = OpenRow();
  const UString rowText = IntToStr(row);
  const TCellValue cells[] = {{colNo, rowText},         {colCheck, u"1"},          {colFile, m_facts.path},
                              {colStartLine, u"0"},     {colStartPos, u"0"},       {colContent, u"0"},
                              {colMarker, kNoComment},  {colEncoding, m_facts.encoding},
                              {colLineBreak, m_facts.lineBreak}, {colEof, m_facts.eof},
                              {colModified, m_facts.modified},   {colSize, m_facts.size}};
  m_grid.SetCells(row, cells);
  m_rowOpen = true;
  Commit();
  Scroll();
}

}  // namespace

namespace {

// Splits the loaded text into lines and searches each for `markers`, or
// lexes them with `lexing`.
void SearchLines(TScanInput& input, const TMarkerSet& markers, TLexing lexing) {
  input.markers = markers;
  input.lexing = lexing;
  // The text has its final place: the views stay valid.
  input.lines = SplitLineViews(input.loaded->text);
  input.found.clear();
  input.spans.clear();
  if (lexing) {
    input.spans = LexComments(lexing, markers, input.lines);
    return;
  }
  input.found.reserve(input.lines.size());
  for (const UStringView line : input.lines) input.found.push_back(FindMarkers(line, markers));
}

// A file that cannot be read at all: the box and a log line, both naming
// the file and the reason.
void CannotRead(TForm1Controls& form, const UString& pathText, const UString& reason) {
  form.LogSkipped(pathText + msg::kLogCannotRead + u" (" + reason + u")", true);
  form.host.MessageBox(UString(msg::kCannotRead) + u"\n" + pathText + u"\n" + reason, kApplicationTitle,
                       TMsgButtons::OK, TMsgIcon::None);
}

bool SameMarkers(const TMarkerSet& a, const TMarkerSet& b) {
  return a.blockStart == b.blockStart && a.blockEnd == b.blockEnd && a.singleLine == b.singleLine;
}

}  // namespace

TScanInput GatherScanInput(const std::string& path, const TMarkerSet* markers, TLexing lexing) {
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
  if (markers) SearchLines(input, *markers, lexing);
  return input;
}

void FileScan(TForm1Controls& form, const std::string& path) { FileScan(form, GatherScanInput(path)); }

void FileScan(TForm1Controls& form, TScanInput input) {
  const UString pathText = PathToText(input.path);
  const TMarkerSet markers = LanguageLookupFor(form, pathText);
  const TLexing lexing = form.listSafeLexing ? SafeLexingFor(form, pathText) : TLexing{};
  // Gathered ahead: the file must still be the one that was read, and its
  // lines must have been searched for this file's markers.
  if (GetFileStamp(input.path) != input.stamp) input = GatherScanInput(input.path, &markers, lexing);
  if (input.loaded && (!input.markers || !SameMarkers(*input.markers, markers) || input.lexing != lexing))
    SearchLines(input, markers, lexing);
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
  form.Memo2.SetTextSource([shown] { return DecodeCp932(shown->rawBytes); });
  form.Memo3.SetTextSource([shown] { return shown->text; });
  if (loaded->rawBytes.empty()) {
    CannotRead(form, pathText, msg::kReasonEmpty);
    return;
  }
  form.checkedFiles[pathText] = {input.stamp, input.contentHash};

  const TFileFacts facts{pathText,
                         loaded->encodingName,
                         loaded->lineBreakName,
                         loaded->eofName,
                         FromUtf8(input.modified),
                         IntToStr(input.stamp.size)};
  TLineWalk walk(form, facts, markers);
  if (lexing) walk.RunSpans(input.lines, input.spans);
  else walk.Run(input.lines, input.found);
}

}  // namespace larkspire
