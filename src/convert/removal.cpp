#include "convert/removal.h"

#include <algorithm>

#include "analysis/line_ops.h"
#include "convert/selection.h"

namespace larkspire {

namespace {

UStringView TrimLeadingBlanks(UStringView text) {
  const std::size_t first = text.find_first_not_of(u" \t");
  return first == UStringView::npos ? UStringView() : text.substr(first);
}

}  // namespace

UString LeadingBlankTrim(UStringView text) { return UString(TrimLeadingBlanks(text)); }

void TCommentRemoval::Load(TMarkerSet markers, UString text) {
  m_markers = std::move(markers);
  m_blockPair = m_markers.BlockPair();
  ClearOutput();
  m_text = std::make_shared<const UString>(std::move(text));
  m_lines = SplitLineViews(*m_text);
  m_next = 0;
  m_separatorToggle = false;
}

void TCommentRemoval::ClearOutput() {
  m_output.clear();
  // The view may still hold the old texts; they go when it lets them go.
  if (m_owned.use_count() > 1) m_owned = std::make_shared<std::deque<UString>>();
  else m_owned->clear();
}

void TCommentRemoval::Emit(UStringView text) {
  if (m_form.DeleteLeadingBlanks()) text = TrimLeadingBlanks(text);
  m_output.push_back(text);
}

void TCommentRemoval::PassThrough(UStringView line) {
  if (m_form.DeleteBlankLines() && BlankTest(line)) return;
  Emit(line);
}

void TCommentRemoval::EmitCut(UStringView text) {
  // What is left of a line that held only a comment goes, line break and all.
  if (BlankTest(text)) return;
  Emit(text);
}

void TCommentRemoval::EmitCut(UString text) {
  if (BlankTest(text)) return;
  m_owned->push_back(std::move(text));
  Emit(m_owned->back());
}

UString TCommentRemoval::CodePart(UStringView text) {
  // A line cut is a line handled: events are pumped for it as for a line
  // passed through, and a stopped run keeps nothing of it.
  m_form.host.ProcessMessages();
  UString code;
  if (m_form.abortFlag == 0) CodePartExtraction(text, m_markers, false, code);
  return code;
}

void TCommentRemoval::HandleRow(const TRemovalRow& row) {
  const int count = LineCount();
  const int s = std::max(row.startLine, 0);
  // An earlier row of this file already handled the start line (and with
  // the code-part extraction removed every comment on it).
  const bool startDone = s < m_next;
  while (m_next < s && m_next < count) {
    m_form.host.ProcessMessages();
    if (m_form.abortFlag != 0) return;
    PassThrough(m_lines[static_cast<std::size_t>(m_next)]);
    ++m_next;
  }
  m_next = std::max(m_next, s);
  if (s >= count) return;

  if (row.marker == m_blockPair) {
    HandleBlock(row, startDone);
    return;
  }
  if (startDone) return;
  EmitCut(KeepDecision(m_form, m_lines[static_cast<std::size_t>(s)], row.startPos, m_separatorToggle));
  m_next = s + 1;
}

void TCommentRemoval::HandleBlock(const TRemovalRow& row, bool startDone) {
  const int count = LineCount();
  const int s = std::max(row.startLine, 0);
  const int e = row.endLine;
  const bool neverClosed = row.endPos <= 0 && e >= count;
  const bool closed = row.endPos > 0 && e < count;
  // End position 0 inside the file: the check stopped inside this comment,
  // so where it ends is unknown. Its lines pass through untouched.
  if (!neverClosed && !closed) return;

  if (!startDone) EmitCut(CodePart(m_lines[static_cast<std::size_t>(s)]));
  if (neverClosed) {
    m_next = count;
    return;
  }
  if (e <= s) {
    m_next = std::max(m_next, s + 1);
    return;
  }
  if (e < m_next) return;
  // Lines s + 1 .. e - 1 lie inside the comment and are dropped. The code
  // after the end marker starts right behind the whole marker.
  const UStringView endLine = m_lines[static_cast<std::size_t>(e)];
  const std::size_t after = static_cast<std::size_t>(row.endPos - 1) + m_markers.blockEnd.size();
  EmitCut(CodePart(endLine.substr(std::min(after, endLine.size()))));
  m_next = e + 1;
}

void TCommentRemoval::PassRest(bool pump) {
  const int count = LineCount();
  while (m_next < count) {
    if (pump) m_form.host.ProcessMessages();
    if (m_form.abortFlag != 0) break;
    PassThrough(m_lines[static_cast<std::size_t>(m_next)]);
    ++m_next;
  }
  ShowOutput();
}

void TCommentRemoval::ShowOutput() {
  // Joined into one text only if someone looks: the lines are views into
  // texts the view keeps alive.
  m_form.Memo3.SetTextSource([text = m_text, owned = m_owned, lines = m_output] {
    static_cast<void>(text);
    static_cast<void>(owned);
    std::size_t size = 0;
    for (const UStringView line : lines) size += line.size() + 2;
    UString joined;
    joined.reserve(size);
    for (const UStringView line : lines) {
      joined += line;
      joined += u"\r\n";
    }
    return joined;
  });
}

}  // namespace larkspire
