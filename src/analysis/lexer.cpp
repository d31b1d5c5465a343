/*
 * Finds comments by walking lines with a stack of frames, whose top frame decides how the next
 * character is read. Line takes one line at a time: LineStart settles what the line's beginning
 * decides, Step moves along it, and LineEnd closes what may not outlive it. Frames stay open
 * between calls, so lines must come in file order, with Finish after the last. Finished comments
 * go straight into the caller's vector. LexComments drives all this, then sorts the spans, adds
 * spliced lines to the literal ranges and drops comments that carry a directive over several
 * lines.
 */
#include "analysis/lexer.h"

#include <algorithm>
#include <iterator>

#include "analysis/lexer_machine.h"

namespace larkspire {
namespace lexing {

TLexer::TLexer(const TLexing& lexing, const TMarkerSet& markers, std::vector<TCommentSpan>& out,
               std::vector<TLineRange>* literalLines)
    : m_out(out), m_literalLines(literalLines), m_blockStart(markers.blockStart), m_blockEnd(markers.blockEnd), m_single(markers.singleLine) {
  // Each dialect gets its default profile, since embedded code may switch dialect; the file's own
  // profile then replaces the default for its dialect.
  for (int d = 0; d < kDialects; ++d) m_profiles[d] = &ProfileFor(static_cast<TDialect>(d));
  const TLexicalProfile& profile = *lexing.profile;
  m_profiles[static_cast<int>(profile.dialect)] = &profile;
  m_markupTableComment = !m_blockStart.empty() && m_blockStart.front() == u'<' && !m_blockEnd.empty();
  m_texts.reserve(256);
  if (profile.markup == TMarkup::None) {
    Push(CodeFrame(profile.dialect, TGuest::None));
    return;
  }
  TFrame markup;
  markup.kind = TFrameKind::Markup;
  markup.dialect = profile.dialect;
  Push(markup);
  // Only HTML markup lets Boundary open PHP at "<?".
  m_phpHost = profile.markup == TMarkup::Html;
}

// Returns false when the stack is full. The callers here ignore that, because Line tests m_gaveUp
// before every step and before LineEnd.
bool TLexer::Push(const TFrame& frame) {
  if (m_depth == kMaxFrames) {
    // Deeper than any real code nests: stop listing rather than guess.
    m_gaveUp = true;
    return false;
  }
  m_frames[m_depth++] = frame;
  return true;
}

void TLexer::Pop() {
  const TFrame& top = Top();
  // Texts lie in m_texts in the order their frames were pushed, so the top frame's text is
  // normally the tail and can be trimmed off.
  if (top.textLength > 0 && top.textAt + top.textLength == m_texts.size()) m_texts.resize(top.textAt);
  --m_depth;
}

// Returns an offset, not a view, because m_texts may move when it grows.
std::uint32_t TLexer::Keep(UStringView text) {
  const auto at = static_cast<std::uint32_t>(m_texts.size());
  m_texts.append(text);
  return at;
}

TFrame TLexer::CodeFrame(TDialect dialect, TGuest guest) const {
  TFrame frame;
  frame.kind = TFrameKind::Code;
  frame.dialect = dialect;
  frame.guest = guest;
  return frame;
}

// The new frame inherits the guest, which is how Boundary later recognises everything opened
// inside one script or style block.
TFrame TLexer::Frame(TFrameKind kind, const TFrame& from, UStringView end) {
  TFrame frame;
  frame.kind = kind;
  frame.dialect = from.dialect;
  frame.guest = from.guest;
  if (!end.empty()) {
    frame.textAt = Keep(end);
    frame.textLength = static_cast<std::uint32_t>(end.size());
  }
  return frame;
}

// A comment with `cut` false is still tracked, so that quotes inside it open nothing, but Emit
// will not list it. The caller sets startCol; a line comment gets no end text.
TFrame TLexer::CommentFrame(const TFrame& from, bool block, bool cut, UStringView end) {
  TFrame frame = Frame(block ? TFrameKind::BlockComment : TFrameKind::LineComment, from, block ? end : UStringView());
  frame.cut = cut;
  frame.inCode = from.kind == TFrameKind::Code;
  frame.startLine = m_lineIndex;
  return frame;
}

TFrame TLexer::QuoteFrame(const TFrame& from, const TQuoteRule& rule) {
  TFrame frame = Frame(TFrameKind::Quote, from);
  frame.rule = rule;
  return frame;
}

bool TLexer::AtNoCase(std::size_t i, UStringView lowerText) const {
  // Needs i <= m_n, or the unsigned subtraction wraps. Only the line's side is lowered, so
  // lowerText must already be lower case.
  if (m_n - i < lowerText.size()) return false;
  for (std::size_t k = 0; k < lowerText.size(); ++k)
    if (Lower(m_t[i + k]) != lowerText[k]) return false;
  return true;
}

void TLexer::Emit(const TFrame& comment, int endLine, int endCol, int resumeCol) {
  if (!comment.cut || comment.tainted) return;
  m_out.push_back({comment.startLine, comment.startCol, endLine, endCol, resumeCol,
                   comment.kind == TFrameKind::BlockComment, comment.inCode});
}

void TLexer::Line(UStringView line) {
  m_line = line;
  m_t = line.data();
  m_n = line.size();
  if (m_literalLines && !m_gaveUp && m_depth > 0) {
    // Looked at before LineStart, which may pop the frame: the line that closes a heredoc also
    // began inside it and counts. Adjacent lines share a range, so 4, 5 and 6 give {4, 6}.
    const TFrameKind kind = Top().kind;
    if (kind == TFrameKind::Quote || kind == TFrameKind::RawString || kind == TFrameKind::Percent ||
        kind == TFrameKind::Heredoc || kind == TFrameKind::Regex || kind == TFrameKind::Opaque) {
      std::vector<TLineRange>& ranges = *m_literalLines;
      if (!ranges.empty() && ranges.back().last == m_lineIndex - 1) ranges.back().last = m_lineIndex;
      else ranges.push_back({m_lineIndex, m_lineIndex});
    }
  }
  if (!m_gaveUp && m_depth > 0) {
    // Step may return the same i when Boundary has closed frames at "</script"; the loop still
    // gets on, as another frame now reads that character.
    for (std::size_t i = LineStart(); i < m_n && !m_gaveUp;) i = Step(i);
    if (!m_gaveUp) LineEnd();
  }
  // Finish needs this length once the line itself is gone.
  m_lastLength = static_cast<int>(m_n);
  ++m_lineIndex;
}

// Call it once, after the last Line. m_lineIndex has by then moved past that line, hence the - 1.
void TLexer::Finish() {
  // A line comment carried on by a backslash on the last line ends there.
  // A block comment never closed is not listed: where it was meant to end
  // is a guess.
  if (!m_gaveUp && m_depth > 0 && Top().kind == TFrameKind::LineComment)
    Emit(Top(), m_lineIndex - 1, m_lastLength, m_lastLength);
}

// Returns the column where stepping begins, or m_n when the whole line is already settled.
std::size_t TLexer::LineStart() {
  TFrame& f = Top();
  const TLexicalProfile& profile = Profile(f.dialect);
  switch (f.kind) {
    case TFrameKind::Code: {
      // With nothing before it on the line, a slash may open a regex (see RegexAllowed).
      f.last = TLast::Start;
      // A shebang line is never a comment.
      if (m_lineIndex == 0 && m_depth == 1 && At(0, u"#!")) return m_n;
      // Nothing pops a Data frame, so the rest of the file is skipped.
      if ((profile.features & kEndOfCode) && m_depth == 1 && m_line == u"__END__") {
        TFrame data;
        data.kind = TFrameKind::Data;
        Push(data);
        return m_n;
      }
      // The word check keeps a longer word that merely begins with the marker from opening a
      // comment.
      if ((profile.features & kBlockMarkersAtLineStart) && At(0, m_blockStart) &&
          (m_n == m_blockStart.size() || !IsWordChar(m_t[m_blockStart.size()]))) {
        Push(CommentFrame(f, true, !m_blockEnd.empty(), m_blockEnd));
        return m_n;
      }
      return 0;
    }
    case TFrameKind::BlockComment:
      if (!(profile.features & kBlockMarkersAtLineStart) || !f.inCode) return 0;
      // "=end" closes only in column 1, and the rest of its line is comment.
      if (At(0, Text(f)) && (m_n == f.textLength || !IsWordChar(m_t[f.textLength]))) {
        // The end column is 0 and the code resumes at m_n, so the closing line belongs to the
        // comment as a whole.
        Emit(f, m_lineIndex, 0, static_cast<int>(m_n));
        Pop();
      }
      return m_n;
    case TFrameKind::Heredoc: {
      const UStringView id = Text(f);
      std::size_t k = 0;
      if (f.indentedEnd)
        while (k < m_n && IsBlank(m_t[k])) ++k;
      if (!At(k, id)) return m_n;
      std::size_t after = k + id.size();
      // Here code may follow the id on its line, as in "EOT;", and stepping goes on right after
      // it. A longer word such as "EOTX" does not close the body. Otherwise the id must stand
      // alone, trailing blanks aside.
      if (f.codeAfterEnd) {
        if (after < m_n && IsWordChar(m_t[after])) return m_n;
        Pop();
        return after;
      }
      while (after < m_n && IsBlank(m_t[after])) ++after;
      if (after == m_n) Pop();
      return m_n;
    }
    case TFrameKind::Data:
      return m_n;
    default:
      return 0;
  }
}

// Closes frames from the top until one may go on into the next line, then opens a waiting heredoc
// body.
void TLexer::LineEnd() {
  while (m_depth > 0) {
    TFrame& f = Top();
    if (f.kind == TFrameKind::LineComment) {
      if (Profile(f.dialect).features & kLineCommentContinues) {
        // A backslash at the end splices the next line on; the compiler
        // also takes one with blanks after it, which is not sure enough
        // to cut.
        std::size_t k = m_n;
        while (k > 0 && IsBlank(m_t[k - 1])) --k;
        if (k > 0 && m_t[k - 1] == u'\\') {
          // The comment stays open and hides the next line too, but being tainted it will not be
          // listed.
          if (k < m_n) f.tainted = true;
          return;
        }
      }
      Emit(f, m_lineIndex, static_cast<int>(m_n), static_cast<int>(m_n));
      Pop();
      continue;
    }
    if (f.kind == TFrameKind::Quote && !f.rule.spansLines) {
      // QuoteStep sets this when a backslash ends the line. It is good for one line end, so the
      // next line needs a backslash of its own.
      if (f.continued) {
        f.continued = false;
        break;
      }
      // Dropping an unclosed quote keeps a stray one from hiding the lines below.
      Pop();
      continue;
    }
    if (f.kind == TFrameKind::Regex && !(Profile(f.dialect).features & kRegexesSpanLines)) {
      Pop();
      continue;
    }
    break;
  }
  // A heredoc's body begins on the next line.
  if (!m_pending.empty() && (m_depth == 0 || Top().kind != TFrameKind::Heredoc)) {
    // One body opens at a time: for "f(<<A, <<B)" A's body starts on the next line, and B's once
    // the line closing A ends. The entry is copied because erase destroys the original.
    const TPendingHeredoc next = m_pending.front();
    m_pending.erase(m_pending.begin());
    TFrame body;
    body.kind = TFrameKind::Heredoc;
    body.guest = next.guest;
    body.dialect = m_depth > 0 ? Top().dialect : TDialect::Ruby;
    body.indentedEnd = next.indentedEnd;
    body.codeAfterEnd = next.codeAfterEnd;
    body.textAt = Keep(next.id);
    body.textLength = static_cast<std::uint32_t>(next.id.size());
    Push(body);
  }
}

std::size_t TLexer::Step(std::size_t i) {
  switch (Top().kind) {
    case TFrameKind::Code:
      return CodeStep(i);
    case TFrameKind::LineComment:
    case TFrameKind::BlockComment:
      return CommentStep(i);
    case TFrameKind::Quote:
      return QuoteStep(i);
    case TFrameKind::RawString: {
      const std::size_t end = m_line.find(Text(Top()), i);
      if (end == UStringView::npos) return m_n;
      // Read before Pop, after which Top() is a different frame.
      const std::size_t length = Top().textLength;
      Pop();
      return end + length;
    }
    case TFrameKind::Regex:
      return RegexStep(i);
    case TFrameKind::Percent:
      return PercentStep(i);
    case TFrameKind::Markup:
      return MarkupStep(i);
    case TFrameKind::Tag:
      return TagStep(i);
    case TFrameKind::Opaque:
      return OpaqueStep(i);
    case TFrameKind::Heredoc:
    case TFrameKind::Data:
      return m_n;
  }
  return m_n;
}

// Embedded code opening or ending at i ("<?php", "?>", "</script",
// "</style"). True when the frames changed; `i` is then where to go on.
bool TLexer::Boundary(std::size_t& i) {
  TFrame& f = Top();
  if (m_t[i] == u'?') {
    if (!QmMatters(f) || i + 1 >= m_n || m_t[i + 1] != u'>') return false;
    // "?>" ends PHP, and a line comment with it.
    if (f.kind == TFrameKind::LineComment) {
      Emit(f, m_lineIndex, static_cast<int>(i), static_cast<int>(i));
      Pop();
    }
    // Everything down to and including the frame that "<?php" pushed goes, with any interpolation
    // still open in it. The bottom frame always stays.
    while (m_depth > 1) {
      const bool root = Top().root;
      Pop();
      if (root) break;
    }
    i += 2;
    return true;
  }
  if (m_t[i] != u'<') return false;
  if (m_phpHost && f.guest != TGuest::Php && i + 1 < m_n && m_t[i + 1] == u'?') {
    std::size_t length = 0;
    // "<?php" and a bare "<?" need a blank or the line's end after them, so "<?xml" is not taken
    // for PHP; "<?=" needs nothing.
    if (AtNoCase(i, u"<?php") && (i + 5 == m_n || IsBlank(m_t[i + 5]))) length = 5;
    else if (At(i, u"<?=")) length = 3;
    else if (i + 2 == m_n || IsBlank(m_t[i + 2])) length = 2;
    if (length > 0) {
      // PHP runs first, wherever it stands: a comment around it is no
      // longer only a comment.
      f.tainted = true;
      TFrame php = CodeFrame(TDialect::Php, TGuest::Php);
      // Marks where the unwinding at "?>" has to stop.
      php.root = true;
      Push(php);
      i += length;
      return true;
    }
  }
  const TGuest guest = f.guest;
  if ((guest == TGuest::Script && AtNoCase(i, u"</script")) || (guest == TGuest::Style && AtNoCase(i, u"</style"))) {
    // The markup ends the embedded code whatever is open in it; the end
    // tag is then read as markup.
    while (m_depth > 1 && Top().guest == guest) {
      TFrame& g = Top();
      // A line comment ends properly here and is listed. An open block comment is popped without
      // being listed, as its end marker never came.
      if (g.kind == TFrameKind::LineComment) Emit(g, m_lineIndex, static_cast<int>(i), static_cast<int>(i));
      const bool root = g.root;
      Pop();
      if (root) break;
    }
    // `i` stays on the "<" so that the markup frame below reads the end tag.
    return true;
  }
  return false;
}

std::size_t TLexer::CommentStep(std::size_t i) {
  TFrame& f = Top();
  const bool lt = LtMatters(f), qm = QmMatters(f);
  if (f.kind == TFrameKind::LineComment) {
    // With no embedded code to watch for, the comment takes the rest of the line.
    if (!lt && !qm) return m_n;
    // SkipToAny takes four characters; unused places repeat one that is already wanted.
    const char16_t a = lt ? u'<' : u'?', b = qm ? u'?' : a;
    i = SkipToAny(m_t, i, m_n, a, b, a, b);
    if (i >= m_n) return m_n;
    return Boundary(i) ? i : i + 1;
  }
  // These comments close only in LineStart.
  if ((Profile(f.dialect).features & kBlockMarkersAtLineStart) && f.inCode) return m_n;
  const UStringView end = Text(f);
  // Without an end marker the comment runs on and is not listed.
  if (end.empty()) return m_n;
  const char16_t first = end.front(), other = lt ? u'<' : first;
  i = SkipToAny(m_t, i, m_n, first, other, first, other);
  if (i >= m_n) return m_n;
  if (m_t[i] == u'<' && Boundary(i)) return i;
  if (!At(i, end)) return i + 1;
  Emit(f, m_lineIndex, static_cast<int>(i), static_cast<int>(i + end.size()));
  Pop();
  return i + end.size();
}

std::size_t TLexer::QuoteStep(std::size_t i) {
  TFrame& f = Top();
  const TQuoteRule rule = f.rule;
  const char16_t quote = rule.quote;
  // Without backslash escapes the quote fills this place, adding no new stop.
  const char16_t escape = rule.escape == TEscape::Backslash ? u'\\' : quote;
  char16_t interp = quote, interp2 = quote;
  switch (rule.interpolation) {
    case TInterpolation::DollarBrace:
      interp = u'$';
      break;
    case TInterpolation::HashBrace:
      interp = u'#';
      break;
    case TInterpolation::PhpBrace:
      interp = u'{';
      interp2 = u'$';
      break;
    case TInterpolation::None:
      break;
  }
  if (LtMatters(f)) interp2 = u'<';
  i = SkipToAny(m_t, i, m_n, quote, escape, interp, interp2);
  if (i >= m_n) return m_n;
  const char16_t ch = m_t[i];
  if (ch == u'<') return Boundary(i) ? i : i + 1;
  if (ch == u'\\' && rule.escape == TEscape::Backslash) {
    if (i + 1 >= m_n) {
      // Tells LineEnd to keep the quote open for the next line, even if its rule does not span
      // lines.
      f.continued = true;
      return m_n;
    }
    return i + 2;
  }
  if (ch == quote) {
    // In 'it''s' the quote at 3 is followed by one at 4, so reading goes on at 5 and the quote at
    // 6 closes.
    if (rule.escape == TEscape::Doubled && i + 1 < m_n && m_t[i + 1] == quote) return i + 2;
    Pop();
    return i + 1;
  }
  const char16_t next = i + 1 < m_n ? m_t[i + 1] : 0;
  std::size_t codeAt = 0;
  // "${" and "#{" are skipped whole. For PHP's "{$" only the brace is, because the "$" already
  // belongs to the code.
  if ((ch == u'$' || ch == u'#') && next == u'{') codeAt = i + 2;
  else if (ch == u'{' && next == u'$' && rule.interpolation == TInterpolation::PhpBrace) codeAt = i + 1;
  if (codeAt == 0) return i + 1;
  TFrame code = CodeFrame(f.dialect, f.guest);
  // Makes CodeStep count braces: in "${ {a: 1}.a }" the inner pair raises and lowers the depth,
  // and the last brace pops back to this quote.
  code.interp = true;
  Push(code);
  return codeAt;
}

}  // namespace lexing

bool EndsInSplice(UStringView line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t')) --end;
  return end > 0 && line[end - 1] == u'\\';
}

namespace {

// A line spliced onto the one above is part of a macro or a statement:
// removing it, even when a cut leaves it blank or it was blank, would pull
// the next line into that macro. Such lines are kept as lines, like a
// literal's, and merged into `ranges` in order; not those that a comment
// begun above covers whole (a line comment carried on).
void AddSplicedLines(const std::vector<UStringView>& lines, const std::vector<TCommentSpan>& spans,
                     std::vector<TLineRange>& ranges) {
  std::vector<TLineRange> spliced;
  std::size_t at = 0;  // the first span that may still cover a later line
  // Stops one line early, as nothing follows the last line for a backslash to splice on.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!EndsInSplice(lines[i])) continue;
    const int next = static_cast<int>(i + 1);
    while (at < spans.size() && spans[at].endLine < next) ++at;
    // Covered means the comment began above and either runs past this line or leaves no code after
    // it here. If " + 1" follows the end marker, the line is kept. `at` only moves forward, so the
    // spans must be sorted.
    const bool covered = at < spans.size() && spans[at].startLine < next &&
                         (spans[at].endLine > next ||
                          static_cast<std::size_t>(spans[at].resumeCol) >= lines[i + 1].size());
    if (covered) continue;
    if (!spliced.empty() && spliced.back().last + 1 >= next) spliced.back().last = next;
    else spliced.push_back({next, next});
  }
  if (spliced.empty()) return;
  // std::merge may not write over its inputs, so the result is built apart and then folded back
  // into `ranges`.
  std::vector<TLineRange> merged;
  merged.reserve(ranges.size() + spliced.size());
  std::merge(ranges.begin(), ranges.end(), spliced.begin(), spliced.end(), std::back_inserter(merged),
             [](const TLineRange& a, const TLineRange& b) { return a.first < b.first; });
  ranges.clear();
  for (const TLineRange& range : merged) {
    // Touching ranges join: {2, 4} and {5, 5} become {2, 5}. The max matters when one lies inside
    // the other: {2, 6} and {3, 3} must stay {2, 6}.
    if (!ranges.empty() && range.first <= ranges.back().last + 1) ranges.back().last = std::max(ranges.back().last, range.last);
    else ranges.push_back(range);
  }
}

}  // namespace

std::vector<TCommentSpan> LexComments(const TLexing& lexing, const TMarkerSet& markers,
                                      const std::vector<UStringView>& lines, std::vector<TLineRange>* literalLines) {
  std::vector<TCommentSpan> spans;
  // Cleared before the profile check, so the caller's old ranges do not survive an early return.
  if (literalLines) literalLines->clear();
  if (!lexing.profile) return spans;
  lexing::TLexer lexer(lexing, markers, spans, literalLines);
  for (const UStringView line : lines) lexer.Line(line);
  lexer.Finish();
  // Comments never overlap, so the order they end in is the order they
  // begin in.
  auto before = [](const TCommentSpan& a, const TCommentSpan& b) {
    return a.startLine != b.startLine ? a.startLine < b.startLine : a.startCol < b.startCol;
  };
  if (!std::is_sorted(spans.begin(), spans.end(), before)) std::sort(spans.begin(), spans.end(), before);
  // Has to follow the sort, which AddSplicedLines relies on.
  if (literalLines && (lexing.profile->features & kSplicedLines) != 0) AddSplicedLines(lines, spans, *literalLines);
  if ((lexing.profile->features & kDirectiveLines) != 0) {
    // "#define X 1 /* one" + "plus */ + 2" is one directive to the
    // preprocessor: cut, " + 2" would stand on a line of its own.
    std::erase_if(spans, [&lines](const TCommentSpan& span) {
      // A comment within one line leaves the directive on its line, so it can stay listed.
      if (!span.block || span.endLine == span.startLine) return false;
      const UStringView line = lines[static_cast<std::size_t>(span.startLine)];
      const std::size_t first = line.find_first_not_of(u" \t");
      // The "#" must stand before the comment; at startCol it would be the comment's own marker.
      return first != UStringView::npos && line[first] == u'#' && first < static_cast<std::size_t>(span.startCol);
    });
  }
  return spans;
}

}  // namespace larkspire
