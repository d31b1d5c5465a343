// Markup: text between tags, tags with their quoted values, declarations
// and their internal subset, and what a tag's end opens (script, style).
#include <algorithm>

#include "analysis/lexer_machine.h"

namespace larkspire::lexing {

// The top frame is text between tags or, with `declaration` set, a declaration's internal subset,
// where "]" counts too. The tests at "<" run from special to general: "<!--" and "<![CDATA[" also
// begin with "<!", so testing for a declaration first would open them as tags.
std::size_t TLexer::MarkupStep(std::size_t i) {
  TFrame& f = Top();
  const char16_t close = f.declaration ? u']' : u'<';
  i = SkipToAny(m_t, i, m_n, u'<', close, u'<', close);
  if (i >= m_n) return m_n;
  // Only a subset frame stops at "]"; popping it returns to the declaration's Tag frame, which
  // still waits for its ">".
  if (m_t[i] == u']') {
    Pop();
    return i + 1;
  }
  if (Boundary(i)) return i;
  // Tried before the fixed "<!--" below: when the table's marker is that same text, only this
  // branch makes a comment with `cut` set.
  if (m_markupTableComment && At(i, m_blockStart)) {
    TFrame comment = CommentFrame(f, true, true, m_blockEnd);
    comment.startCol = static_cast<int>(i);
    Push(comment);
    return i + m_blockStart.size();
  }
  if (At(i, u"<!--")) {
    TFrame comment = CommentFrame(f, true, false, u"-->");
    comment.startCol = static_cast<int>(i);
    Push(comment);
    return i + 4;
  }
  if (At(i, u"<![CDATA[")) {
    Push(Frame(TFrameKind::Opaque, f, u"]]>"));
    return i + 9;
  }
  if (At(i, u"<?")) {
    Push(Frame(TFrameKind::Opaque, f, u"?>"));
    return i + 2;
  }
  const bool declaration = At(i, u"<!");
  const bool closing = i + 1 < m_n && m_t[i + 1] == u'/';
  // A "<" before anything but a letter, "/" or "!" is plain text: in "a < b" the scan just moves
  // one past it.
  if (!declaration && !(i + 1 < m_n && (IsLetter(m_t[i + 1]) || closing))) return i + 1;
  TFrame tag = Frame(TFrameKind::Tag, f);
  tag.declaration = declaration;
  // Settled while the name is at hand and kept in the frame until TagStep meets the ">", which may
  // be lines later.
  if (!declaration && !closing && Profile(f.dialect).markup == TMarkup::Html) tag.body = TagBody(i + 1);
  Push(tag);
  return i + 1;
}

// What the tag whose name begins at `nameAt` opens: <script> holds
// JavaScript unless its type says otherwise, <style> CSS.
TTagBody TLexer::TagBody(std::size_t nameAt) const {
  // The name must end here, so "<scripts>" and "<script-x>" open nothing.
  auto endsName = [this](std::size_t k) { return k >= m_n || !(IsAlnum(m_t[k]) || m_t[k] == u'-'); };
  if (AtNoCase(nameAt, u"style") && endsName(nameAt + 5)) return TTagBody::Style;
  if (!AtNoCase(nameAt, u"script") || !endsName(nameAt + 6)) return TTagBody::None;
  // The type attribute, when it stands on this line (and near: a tag is
  // short, and a line of "<script<script..." stays linear).
  const UStringView near = m_line.substr(0, std::min(m_n, nameAt + 1024));
  const std::size_t close = near.find(u'>', nameAt);
  const std::size_t end = close == UStringView::npos ? near.size() : close;
  for (std::size_t k = nameAt + 6; k + 4 < end; ++k) {
    // Passes over "data-type" and "mytype". In `<script type="module">` nameAt is 1, "type" is
    // found at 8, and v steps over "=" at 12 and the quote at 13 to compare from 14.
    if (!AtNoCase(k, u"type") || IsWordChar(m_t[k - 1]) || m_t[k - 1] == u'-') continue;
    std::size_t v = k + 4;
    while (v < end && IsBlank(m_t[v])) ++v;
    if (v >= end || m_t[v] != u'=') continue;
    ++v;
    while (v < end && IsBlank(m_t[v])) ++v;
    if (v < end && (m_t[v] == u'"' || m_t[v] == u'\'')) ++v;
    for (const UStringView js : {UStringView(u"text/javascript"), UStringView(u"application/javascript"),
                                 UStringView(u"module"), UStringView(u"text/ecmascript"),
                                 UStringView(u"application/ecmascript")}) {
      if (AtNoCase(v, js) && (v + js.size() >= end || !IsWordChar(m_t[v + js.size()]))) return TTagBody::Script;
    }
    // An empty type is JavaScript; any other is not code we know.
    return v < end && (m_t[v] == u'"' || m_t[v] == u'\'') ? TTagBody::Script : TTagBody::RawScript;
  }
  return TTagBody::Script;
}

std::size_t TLexer::TagStep(std::size_t i) {
  TFrame& f = Top();
  // A declaration's internal subset holds declarations and comments.
  const char16_t fourth = f.declaration && !LtMatters(f) ? u'[' : u'<';
  i = SkipToAny(m_t, i, m_n, u'"', u'\'', u'>', fourth);
  if (i >= m_n) return m_n;
  const char16_t ch = m_t[i];
  if (ch == u'<') return Boundary(i) ? i : i + 1;
  if (ch == u'[') {
    TFrame subset = Frame(TFrameKind::Markup, f);
    subset.declaration = true;
    Push(subset);
    return i + 1;
  }
  // A quoted value gets its own frame, so the ">" in `title="a > b"` does not end the tag.
  if (ch != u'>') {
    Push(QuoteFrame(f, {ch, TEscape::None, true, TInterpolation::None}));
    return i + 1;
  }
  const TTagBody body = f.body;
  // Copied because Pop gives up the slot `f` refers to, and the raw script frame is still built
  // from the tag.
  const TFrame tag = f;
  Pop();
  TFrame code;
  switch (body) {
    case TTagBody::None:
      return i + 1;
    case TTagBody::Script:
      code = CodeFrame(TDialect::JavaScript, TGuest::Script);
      break;
    case TTagBody::RawScript:
      // Has no end text: with the guest set to Script, OpaqueStep stops at "<" and asks Boundary
      // instead.
      code = Frame(TFrameKind::Opaque, tag);
      code.guest = TGuest::Script;
      break;
    case TTagBody::Style:
      code = CodeFrame(TDialect::Css, TGuest::Style);
      break;
  }
  code.root = true;
  Push(code);
  return i + 1;
}

std::size_t TLexer::OpaqueStep(std::size_t i) {
  TFrame& f = Top();
  const UStringView end = Text(f);
  const bool lt = LtMatters(f);
  if (end.empty() && !lt) return m_n;
  const char16_t first = end.empty() ? u'<' : end.front(), other = lt ? u'<' : first;
  i = SkipToAny(m_t, i, m_n, first, other, first, other);
  if (i >= m_n) return m_n;
  if (m_t[i] == u'<' && Boundary(i)) return i;
  // The first character alone is no terminator: in "]]]>" the match fails at 0, succeeds at 1, and
  // reading resumes at 4.
  if (end.empty() || !At(i, end)) return i + 1;
  Pop();
  return i + end.size();
}

}  // namespace larkspire::lexing
