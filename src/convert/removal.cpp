#include "convert/removal.h"

#include <algorithm>
#include <cstdint>

#include "analysis/line_ops.h"
#include "convert/selection.h"
#include "platform/codepage.h"
#include "text/encodings.h"

namespace larkspire {

namespace {

UStringView TrimLeadingBlanks(UStringView text) {
  const std::size_t first = text.find_first_not_of(u" \t");
  return first == UStringView::npos ? UStringView() : text.substr(first);
}

}  // namespace

UString LeadingBlankTrim(UStringView text) { return UString(TrimLeadingBlanks(text)); }

TRemovalOptions RemovalOptionsOf(const TForm1Controls& form) {
  return {form.DeleteBlankLines(), form.DeleteLeadingBlanks(), KeepOptionsOf(form)};
}

bool TCommentRemoval::KeepGoing() {
  if (m_form) {
    m_form->host.ProcessMessages();
    return m_form->abortFlag == 0;
  }
  if (!m_stopped && m_keepGoing && !m_keepGoing()) m_stopped = true;
  return !m_stopped;
}

bool TCommentRemoval::Stopped() const { return m_form ? m_form->abortFlag != 0 : m_stopped; }

UStringView TCommentRemoval::Keep(UStringView line, int startPos) {
  return m_form ? KeepDecision(*m_form, line, startPos, m_separatorToggle)
                : KeepDecision(m_options.keep, line, startPos, m_separatorToggle);
}

void TCommentRemoval::Load(TMarkerSet markers, UString text, TLexing lexing, std::optional<TLexed> lexed) {
  Load(std::move(markers), std::make_shared<const UString>(std::move(text)), {}, lexing, std::move(lexed));
}

void TCommentRemoval::Load(TMarkerSet markers, std::shared_ptr<const UString> text, std::span<const UStringView> lines,
                           TLexing lexing, std::optional<TLexed> lexed) {
  m_markers = std::move(markers);
  m_blockPair = m_markers.BlockPair();
  m_encodingName.clear();
  ClearOutput();
  m_text = std::move(text);
  if (lines.empty()) m_lines = SplitLineViews(*m_text);
  else m_lines.assign(lines.begin(), lines.end());
  m_next = 0;
  m_separatorToggle = false;
  m_lexing = lexing;
  m_comments.clear();
  m_literalLines.clear();
  if (lexing && lexed) {
    m_comments = std::move(lexed->comments);
    m_literalLines = std::move(lexed->literalLines);
  } else if (lexing) {
    m_comments = LexComments(lexing, m_markers, m_lines, &m_literalLines);
  }
  m_literalAt = 0;
  m_cuts.clear();
  m_cutsEnd = -1;
  m_findFrom = 0;
}

void TCommentRemoval::ClearOutput() {
  m_output.clear();
  // The view may still hold the old texts; they go when it lets them go.
  if (m_owned.use_count() > 1) m_owned = std::make_shared<std::deque<UString>>();
  else m_owned->clear();
}

void TCommentRemoval::Emit(UStringView text) {
  if (DeleteLeadingBlanks()) text = TrimLeadingBlanks(text);
  m_output.push_back(text);
}

void TCommentRemoval::PassThrough(UStringView line) {
  if (DeleteBlankLines() && BlankTest(line)) return;
  Emit(line);
}

bool TCommentRemoval::IsLiteralLine(int n) {
  if (m_literalAt > 0 && m_literalLines[m_literalAt - 1].last >= n) m_literalAt = 0;
  while (m_literalAt < m_literalLines.size() && m_literalLines[m_literalAt].last < n) ++m_literalAt;
  return m_literalAt < m_literalLines.size() && m_literalLines[m_literalAt].first <= n;
}

void TCommentRemoval::PassThroughLine(int n) {
  const UStringView line = m_lines[static_cast<std::size_t>(n)];
  // A literal's own text: its blank lines and blanks are part of it.
  if (m_lexing && IsLiteralLine(n)) m_output.push_back(line);
  else PassThrough(line);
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

void TCommentRemoval::EmitCodePart(UStringView text) {
  // A line cut is a line handled: events are pumped for it as for a line
  // passed through, and a stopped run keeps nothing of it.
  if (!KeepGoing()) return;
  // Most code parts are one piece of the line: kept as a view, no copy.
  UStringView code;
  UString joined;
  CodePartView(text, m_markers, false, code, joined);
  if (joined.empty()) EmitCut(code);
  else EmitCut(std::move(joined));
}

void TCommentRemoval::HandleRow(const TRemovalRow& row) {
  if (m_lexing) {
    HandleLexedRow(row);
    return;
  }
  const int count = LineCount();
  const int s = std::max(row.startLine, 0);
  // An earlier row of this file already handled the start line (and with
  // the code-part extraction removed every comment on it).
  const bool startDone = s < m_next;
  while (m_next < s && m_next < count) {
    if (!KeepGoing()) return;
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
  EmitCut(Keep(m_lines[static_cast<std::size_t>(s)], row.startPos));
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

  if (!startDone) EmitCodePart(m_lines[static_cast<std::size_t>(s)]);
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
  EmitCodePart(endLine.substr(std::min(after, endLine.size())));
  m_next = e + 1;
}

void TCommentRemoval::PassRest(bool pump) {
  if (m_cutsEnd >= 0 && !FlushCuts()) {
    ShowOutput();
    return;
  }
  const int count = LineCount();
  while (m_next < count) {
    if (m_form ? (pump && !KeepGoing()) || Stopped() : !KeepGoing()) break;
    PassThroughLine(m_next);
    ++m_next;
  }
  ShowOutput();
}

const TCommentSpan* TCommentRemoval::FindComment(const TRemovalRow& row) {
  const bool block = row.marker == m_blockPair;
  if (!block && row.marker != m_markers.singleLine) return nullptr;
  auto before = [&row](const TCommentSpan& span) {
    return span.startLine != row.startLine ? span.startLine < row.startLine : span.startCol + 1 < row.startPos;
  };
  // Rows arrive in the order of the comments: walk on from the last one.
  if (m_findFrom > m_comments.size() || (m_findFrom > 0 && !before(m_comments[m_findFrom - 1]))) m_findFrom = 0;
  while (m_findFrom < m_comments.size() && before(m_comments[m_findFrom])) ++m_findFrom;
  if (m_findFrom == m_comments.size()) return nullptr;
  const TCommentSpan& span = m_comments[m_findFrom];
  if (span.startLine != row.startLine || span.startCol + 1 != row.startPos || span.block != block) return nullptr;
  if (block && (span.endLine != row.endLine || span.endCol + 1 != row.endPos)) return nullptr;
  return &span;
}

void TCommentRemoval::HandleLexedRow(const TRemovalRow& row) {
  const TCommentSpan* span = FindComment(row);
  if (!span) return;
  // Cuts are written line by line once no later row can touch their lines.
  if (m_cutsEnd >= 0 && span->startLine > m_cutsEnd && !FlushCuts()) return;
  if (span->startLine < m_next) return;
  if (m_cutsEnd < 0) {
    while (m_next < span->startLine) {
      if (!KeepGoing()) return;
      PassThroughLine(m_next);
      ++m_next;
    }
  }
  if (!span->block) {
    // The keep rules see the line up to where the comment stops.
    const UStringView upTo = m_lines[static_cast<std::size_t>(span->startLine)].substr(
        0, static_cast<std::size_t>(span->endCol));
    if (Keep(upTo, row.startPos).size() == upTo.size()) return;
  }
  m_cuts.push_back(static_cast<std::size_t>(span - m_comments.data()));
  m_cutsEnd = std::max(m_cutsEnd, span->endLine);
}

bool TCommentRemoval::FlushCuts() {
  std::size_t first = 0;
  for (; m_next <= m_cutsEnd; ++m_next) {
    if (!KeepGoing()) return false;
    const int n = m_next;
    while (first < m_cuts.size() && m_comments[m_cuts[first]].endLine < n) ++first;
    const UStringView line = m_lines[static_cast<std::size_t>(n)];
    if (first == m_cuts.size() || m_comments[m_cuts[first]].startLine > n) {
      PassThroughLine(n);
      continue;
    }
    const TCommentSpan& span = m_comments[m_cuts[first]];
    // A line inside a comment over several lines goes whole.
    if (span.startLine < n && span.endLine > n) continue;
    EmitCutLine(n, line, first);
  }
  m_cuts.clear();
  m_cutsEnd = -1;
  return true;
}

void TCommentRemoval::EmitCutLine(int n, UStringView line, std::size_t first) {
  // Most cuts leave one piece of the line (the code before a comment that
  // runs to the end, or after one that began above): a view, no copy.
  std::size_t pieces = 0;
  std::size_t keptFrom = 0, keptTo = 0;
  std::size_t from = 0;
  for (std::size_t k = first; k < m_cuts.size(); ++k) {
    const TCommentSpan& span = m_comments[m_cuts[k]];
    if (span.startLine > n) break;
    const auto a = span.startLine == n ? static_cast<std::size_t>(span.startCol) : 0;
    if (a > from) {
      ++pieces;
      keptFrom = from;
      keptTo = a;
    }
    from = std::max(from, span.endLine == n ? static_cast<std::size_t>(span.resumeCol) : line.size());
  }
  if (from < line.size()) {
    ++pieces;
    keptFrom = from;
    keptTo = line.size();
  }
  const bool splice = KeepsSplice(n, line, first);
  if (pieces <= 1 && !splice) {
    EmitCutText(n, line.substr(keptFrom, keptTo - keptFrom), {});
    return;
  }
  auto closes = [](char16_t ch) { return UStringView(u"()[]{};,").find(ch) != UStringView::npos; };
  auto blank = [](char16_t ch) { return ch == u' ' || ch == u'\t'; };
  UString out;
  out.reserve(line.size() + 2);
  from = 0;
  bool guard = false;
  // Appends line[from, to); a space first where the cut would join two
  // tokens of code ("int/**/x" must not become "intx").
  auto piece = [&](std::size_t to) {
    if (to <= from) return;
    const char16_t after = line[from];
    if (guard && !out.empty() && !blank(out.back()) && !blank(after) && !closes(out.back()) && !closes(after))
      out += u' ';
    out.append(line.substr(from, to - from));
    guard = false;
  };
  for (std::size_t k = first; k < m_cuts.size(); ++k) {
    const TCommentSpan& span = m_comments[m_cuts[k]];
    if (span.startLine > n) break;
    piece(span.startLine == n ? static_cast<std::size_t>(span.startCol) : 0);
    from = std::max(from, span.endLine == n ? static_cast<std::size_t>(span.resumeCol) : line.size());
    guard = guard || span.inCode;
  }
  piece(line.size());
  // A cut line left blank goes as before, unless a line above is spliced onto it.
  if (splice && !EndsInSplice(out) && (!BlankTest(out) || IsLiteralLine(n)))
    out += out.empty() || blank(out.back()) ? u"\\" : u" \\";
  EmitCutText(n, {}, std::move(out));
}

bool TCommentRemoval::KeepsSplice(int n, UStringView line, std::size_t first) const {
  if ((m_lexing.profile->features & kSplicedLines) == 0 || !EndsInSplice(line)) return false;
  // The comment that takes the line's backslash: the last cut touching it,
  // going on below. The compiler reads the code after its end as part of
  // this line, so the cut line must still be spliced onto it.
  const TCommentSpan* last = nullptr;
  for (std::size_t k = first; k < m_cuts.size() && m_comments[m_cuts[k]].startLine <= n; ++k)
    last = &m_comments[m_cuts[k]];
  if (!last || last->endLine <= n) return false;
  const UStringView end = m_lines[static_cast<std::size_t>(last->endLine)];
  const auto resume = std::min(static_cast<std::size_t>(last->resumeCol), end.size());
  return end.find_first_not_of(u" \t", resume) != UStringView::npos;
}

void TCommentRemoval::EmitCutText(int n, UStringView text, UString owned) {
  if (!owned.empty()) {
    m_owned->push_back(std::move(owned));
    text = m_owned->back();
  }
  // What a literal begun above holds stays as it is.
  if (IsLiteralLine(n)) m_output.push_back(text);
  else EmitCut(text);
}

void TCommentRemoval::ShowOutput() {
  if (m_form) ShowOutputIn(m_form->Memo3);
}

void TCommentRemoval::ShowOutputIn(TMemo& memo) const {
  // Joined into one text only if someone looks: the lines are views into
  // texts the view keeps alive.
  memo.SetTextSource([text = m_text, owned = m_owned, lines = m_output, encoding = m_encodingName] {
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
    if (std::ranges::any_of(joined, IsByteEscape)) joined = ShowByEncodingName(joined, encoding);
    return joined;
  });
}

}  // namespace larkspire
