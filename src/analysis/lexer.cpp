#include "analysis/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace larkspire {

namespace {

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }
bool IsAlnum(char16_t ch) { return IsLetter(ch) || IsDigit(ch); }
// A character of a name: a letter, a digit, "_", "$", or anything past ASCII.
bool IsWordChar(char16_t ch) { return IsAlnum(ch) || ch == u'_' || ch == u'$' || ch >= 0x80; }
char16_t Lower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

// The characters a code scan stops at (at most 16, all ASCII). Code is
// most of a file, so it is skipped eight units at a time where SSE2 is
// there; everything in between is plain code.
class TStops {
 public:
  void Add(char16_t ch) {
    if (ch == 0 || ch >= 128 || Has(ch)) return;
    m_bits[ch >> 6] |= std::uint64_t{1} << (ch & 63);
    if (m_count < 16) m_chars[m_count++] = ch;
    else m_overflow = true;
  }
  bool Has(char16_t ch) const { return ch < 128 && ((m_bits[ch >> 6] >> (ch & 63)) & 1) != 0; }

  // The first index from `i` holding a stop character; `n` when none does.
  std::size_t Skip(const char16_t* text, std::size_t i, std::size_t n) const {
#ifdef __SSE2__
    if (!m_overflow && m_count > 0) {
      __m128i want[16];
      for (int k = 0; k < m_count; ++k) want[k] = _mm_set1_epi16(static_cast<short>(m_chars[k]));
      for (; i + 8 <= n; i += 8) {
        __m128i chunk;
        std::memcpy(&chunk, text + i, sizeof chunk);
        __m128i hit = _mm_cmpeq_epi16(chunk, want[0]);
        for (int k = 1; k < m_count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, want[k]));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
      }
    }
#endif
    for (; i < n; ++i)
      if (Has(text[i])) return i;
    return n;
  }

 private:
  std::uint64_t m_bits[2] = {0, 0};
  char16_t m_chars[16] = {};
  int m_count = 0;
  bool m_overflow = false;
};

enum class TFrameKind : std::uint8_t {
  Code,          // code of `dialect`
  LineComment,   // to the end of the line
  BlockComment,  // to its end marker
  Quote,         // a quoted literal (`rule`)
  RawString,     // C++ raw string, up to its terminator
  Regex,         // regex literal, on one line
  Percent,       // Ruby %-literal, with bracket nesting
  Heredoc,       // heredoc body lines, up to the terminator line
  Markup,        // text between tags
  Tag,           // inside < ... >
  Opaque,        // never cut, up to a terminator (CDATA, directives)
  Data,          // after Ruby's __END__
};

// Code of one language embedded in another: where it ends.
enum class TGuest : std::uint8_t {
  None,
  Script,  // inside <script>: ends at "</script"
  Style,   // inside <style>: ends at "</style"
  Php,     // inside <?php: ends at "?>"
};

// What came last before a "/" (regex or division) and the like.
enum class TLast : std::uint8_t {
  Start,     // nothing yet on this line
  Operator,  // an operator, an opening bracket, a keyword
  Value,     // a number, a literal, ")" or "]"
  Word,      // a name (not a keyword)
};

// What a tag's end opens.
enum class TTagBody : std::uint8_t { None, Script, RawScript, Style };

struct TFrame {
  TFrameKind kind = TFrameKind::Code;
  TDialect dialect = TDialect::C;
  TGuest guest = TGuest::None;
  bool root = false;        // opened its guest: popping it ends the guest
  bool interp = false;      // Code: an interpolation, ended by an unmatched "}"
  bool cut = false;         // comment: the table's marker, listed
  bool tainted = false;     // comment: code of another language inside it
  bool inCode = true;       // comment: opened in code, not markup
  bool continued = false;   // a backslash at the line's end carries it on
  bool inClass = false;     // Regex: inside [ ... ]
  bool indentedEnd = false; // Heredoc: its terminator may be indented
  bool codeAfterEnd = false;  // Heredoc: code may follow the terminator (PHP)
  TLast last = TLast::Start;  // Code
  TTagBody body = TTagBody::None;  // Tag
  bool declaration = false;  // Tag: <!DOCTYPE ...>; Markup: its internal subset [ ... ]
  TQuoteRule rule;          // Quote
  char16_t open = 0, close = 0;  // Percent brackets
  int depth = 0;            // Code: interpolation braces; Percent: nesting
  int startLine = 0, startCol = 0;  // comment start
  std::uint32_t textAt = 0, textLength = 0;  // terminator, delimiter or heredoc id in m_texts
};

struct TPendingHeredoc {
  UString id;
  TGuest guest;
  bool indentedEnd;
  bool codeAfterEnd;
};

constexpr std::size_t kMaxFrames = 64;
constexpr int kDialects = 8;

class TLexer {
 public:
  TLexer(const TLexing& lexing, const TMarkerSet& markers, std::vector<TCommentSpan>& out,
         std::vector<TLineRange>* literalLines);

  void Line(UStringView line);
  void Finish();

 private:
  TFrame& Top() { return m_frames[m_depth - 1]; }
  const TLexicalProfile& Profile(TDialect dialect) const { return *m_profiles[static_cast<int>(dialect)]; }
  bool Push(const TFrame& frame);
  void Pop();
  TFrame CodeFrame(TDialect dialect, TGuest guest) const;
  TFrame CommentFrame(const TFrame& from, bool block, bool cut, UStringView end);
  TFrame QuoteFrame(const TFrame& from, const TQuoteRule& rule) const;
  TFrame OpaqueFrame(const TFrame& from, UStringView end);
  UStringView Text(const TFrame& frame) const { return UStringView(m_texts).substr(frame.textAt, frame.textLength); }
  std::uint32_t Keep(UStringView text);

  bool At(std::size_t i, UStringView text) const {
    return !text.empty() && m_line.size() - i >= text.size() && m_line.compare(i, text.size(), text) == 0;
  }
  bool AtNoCase(std::size_t i, UStringView lowerText) const;
  // "<" and "?" may end or open embedded code in this frame.
  bool LtMatters(const TFrame& frame) const {
    return (m_phpHost && frame.guest != TGuest::Php) || frame.guest == TGuest::Script ||
           frame.guest == TGuest::Style;
  }
  bool QmMatters(const TFrame& frame) const {
    return frame.guest == TGuest::Php && (frame.kind == TFrameKind::Code || frame.kind == TFrameKind::LineComment);
  }

  std::size_t LineStart();
  void LineEnd();
  std::size_t Step(std::size_t i);
  bool Boundary(std::size_t& i);

  // Code.
  const TStops& CodeStops(const TFrame& frame);
  std::size_t CodeStep(std::size_t i);
  bool CodeMarker(TFrame& f, std::size_t& i);
  bool CodeLiteral(TFrame& f, std::size_t& i);
  bool CodeSpecial(TFrame& f, std::size_t& i);
  void NoteRun(TFrame& f, std::size_t from, std::size_t to) const;
  bool RegexAllowed(const TFrame& f, std::size_t i) const;
  bool AfterSymbolColon(std::size_t i) const;
  bool InNumber(std::size_t i) const;
  bool RawString(TFrame& f, std::size_t& i);
  bool RubyHeredoc(TFrame& f, std::size_t& i);
  bool PhpHeredoc(TFrame& f, std::size_t& i);
  bool PercentLiteral(TFrame& f, std::size_t& i);
  bool CharacterLiteral(TFrame& f, std::size_t& i) const;
  bool CssUrl(std::size_t& i) const;

  // Everything else.
  std::size_t CommentStep(std::size_t i);
  std::size_t QuoteStep(std::size_t i);
  std::size_t RegexStep(std::size_t i);
  std::size_t PercentStep(std::size_t i);
  std::size_t MarkupStep(std::size_t i);
  std::size_t TagStep(std::size_t i);
  std::size_t OpaqueStep(std::size_t i);
  TTagBody TagBody(std::size_t nameAt) const;

  void Emit(const TFrame& comment, int endLine, int endCol, int resumeCol);

  std::vector<TCommentSpan>& m_out;
  std::vector<TLineRange>* m_literalLines;
  const TLexicalProfile* m_profiles[kDialects];
  UString m_blockStart, m_blockEnd, m_single;
  bool m_markupTableComment = false;  // the table's block markers are markup ("<!--")
  bool m_phpHost = false;             // markup in which "<?php" opens PHP
  std::array<TStops, kDialects * 8> m_codeStops{};
  std::uint64_t m_codeStopsBuilt = 0;

  UStringView m_line;
  const char16_t* m_t = nullptr;
  std::size_t m_n = 0;
  int m_lineIndex = 0;
  int m_lastLength = 0;
  bool m_gaveUp = false;

  TFrame m_frames[kMaxFrames];
  std::size_t m_depth = 0;
  UString m_texts;
  std::vector<TPendingHeredoc> m_pending;
};

TLexer::TLexer(const TLexing& lexing, const TMarkerSet& markers, std::vector<TCommentSpan>& out,
               std::vector<TLineRange>* literalLines)
    : m_out(out), m_literalLines(literalLines), m_blockStart(markers.blockStart), m_blockEnd(markers.blockEnd), m_single(markers.singleLine) {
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
  m_phpHost = profile.markup == TMarkup::Html;
  if (m_phpHost && !lexing.startsInMarkup) {
    // A PHP file without markup: the code begins at once, and "?>" still
    // leaves it.
    TFrame php = CodeFrame(TDialect::Php, TGuest::Php);
    php.root = true;
    Push(php);
  }
}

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
  if (top.textLength > 0 && top.textAt + top.textLength == m_texts.size()) m_texts.resize(top.textAt);
  --m_depth;
}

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

TFrame TLexer::CommentFrame(const TFrame& from, bool block, bool cut, UStringView end) {
  TFrame frame;
  frame.kind = block ? TFrameKind::BlockComment : TFrameKind::LineComment;
  frame.dialect = from.dialect;
  frame.guest = from.guest;
  frame.cut = cut;
  frame.inCode = from.kind == TFrameKind::Code;
  frame.startLine = m_lineIndex;
  if (block) {
    frame.textAt = Keep(end);
    frame.textLength = static_cast<std::uint32_t>(end.size());
  }
  return frame;
}

TFrame TLexer::QuoteFrame(const TFrame& from, const TQuoteRule& rule) const {
  TFrame frame;
  frame.kind = TFrameKind::Quote;
  frame.dialect = from.dialect;
  frame.guest = from.guest;
  frame.rule = rule;
  return frame;
}

TFrame TLexer::OpaqueFrame(const TFrame& from, UStringView end) {
  TFrame frame;
  frame.kind = TFrameKind::Opaque;
  frame.dialect = from.dialect;
  frame.guest = from.guest;
  frame.textAt = Keep(end);
  frame.textLength = static_cast<std::uint32_t>(end.size());
  return frame;
}

bool TLexer::AtNoCase(std::size_t i, UStringView lowerText) const {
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
    const TFrameKind kind = Top().kind;
    if (kind == TFrameKind::Quote || kind == TFrameKind::RawString || kind == TFrameKind::Percent ||
        kind == TFrameKind::Heredoc || kind == TFrameKind::Regex || kind == TFrameKind::Opaque) {
      std::vector<TLineRange>& ranges = *m_literalLines;
      if (!ranges.empty() && ranges.back().last == m_lineIndex - 1) ranges.back().last = m_lineIndex;
      else ranges.push_back({m_lineIndex, m_lineIndex});
    }
  }
  if (!m_gaveUp && m_depth > 0) {
    for (std::size_t i = LineStart(); i < m_n && !m_gaveUp;) i = Step(i);
    if (!m_gaveUp) LineEnd();
  }
  m_lastLength = static_cast<int>(m_n);
  ++m_lineIndex;
}

void TLexer::Finish() {
  // A line comment carried on by a backslash on the last line ends there.
  // A block comment never closed is not listed: where it was meant to end
  // is a guess.
  if (!m_gaveUp && m_depth > 0 && Top().kind == TFrameKind::LineComment)
    Emit(Top(), m_lineIndex - 1, m_lastLength, m_lastLength);
}

std::size_t TLexer::LineStart() {
  TFrame& f = Top();
  const TLexicalProfile& profile = Profile(f.dialect);
  switch (f.kind) {
    case TFrameKind::Code: {
      f.last = TLast::Start;
      // A shebang line is never a comment.
      if (m_lineIndex == 0 && m_depth == 1 && At(0, u"#!")) return m_n;
      if ((profile.features & kEndOfCode) && m_depth == 1 && m_line == u"__END__") {
        TFrame data;
        data.kind = TFrameKind::Data;
        Push(data);
        return m_n;
      }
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
          if (k < m_n) f.tainted = true;
          return;
        }
      }
      Emit(f, m_lineIndex, static_cast<int>(m_n), static_cast<int>(m_n));
      Pop();
      continue;
    }
    if (f.kind == TFrameKind::Quote && !f.rule.spansLines) {
      if (f.continued) {
        f.continued = false;
        break;
      }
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
    if (AtNoCase(i, u"<?php") && (i + 5 == m_n || IsBlank(m_t[i + 5]))) length = 5;
    else if (At(i, u"<?=")) length = 3;
    else if (i + 2 == m_n || IsBlank(m_t[i + 2])) length = 2;
    if (length > 0) {
      // PHP runs first, wherever it stands: a comment around it is no
      // longer only a comment.
      f.tainted = true;
      TFrame php = CodeFrame(TDialect::Php, TGuest::Php);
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
      if (g.kind == TFrameKind::LineComment) Emit(g, m_lineIndex, static_cast<int>(i), static_cast<int>(i));
      const bool root = g.root;
      Pop();
      if (root) break;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- code

const TStops& TLexer::CodeStops(const TFrame& frame) {
  const int key = static_cast<int>(frame.dialect) * 8 + (frame.interp ? 4 : 0) + (LtMatters(frame) ? 2 : 0) +
                  (QmMatters(frame) ? 1 : 0);
  TStops& stops = m_codeStops[static_cast<std::size_t>(key)];
  if (m_codeStopsBuilt & (std::uint64_t{1} << key)) return stops;
  m_codeStopsBuilt |= std::uint64_t{1} << key;
  const TLexicalProfile& profile = Profile(frame.dialect);
  if (!m_blockStart.empty() && !(profile.features & kBlockMarkersAtLineStart)) stops.Add(m_blockStart.front());
  if (!m_single.empty()) stops.Add(m_single.front());
  for (const TRegion& region : profile.keep)
    if (region.open) stops.Add(region.open[0]);
  for (const TRegion& region : profile.comments)
    if (region.open) stops.Add(region.open[0]);
  for (const TQuoteRule& rule : profile.quotes) stops.Add(rule.quote);
  if (profile.features & kRegexLiterals) stops.Add(u'/');
  if (profile.features & kHeredocs) stops.Add(u'<');
  if (profile.features & kPercentLiterals) stops.Add(u'%');
  if (profile.features & kCharacterLiterals) stops.Add(u'?');
  if (profile.features & kPunctuationGlobals) stops.Add(u'$');
  if (profile.features & kCssUrls) stops.Add(u'(');
  if (profile.features & kHashAttributes) stops.Add(u'#');
  if (frame.interp) {
    stops.Add(u'{');
    stops.Add(u'}');
  }
  if (LtMatters(frame)) stops.Add(u'<');
  if (QmMatters(frame)) stops.Add(u'?');
  return stops;
}

std::size_t TLexer::CodeStep(std::size_t i) {
  TFrame& f = Top();
  const std::size_t from = i;
  i = CodeStops(f).Skip(m_t, i, m_n);
  NoteRun(f, from, i);
  if (i >= m_n) return m_n;
  if ((m_t[i] == u'<' || m_t[i] == u'?') && Boundary(i)) return i;
  if (CodeMarker(f, i) || CodeLiteral(f, i) || CodeSpecial(f, i)) return i;
  // Plain code after all.
  const char16_t ch = m_t[i];
  if (ch == u'{' && f.interp) {
    ++f.depth;
  } else if (ch == u'}' && f.interp) {
    if (f.depth == 0) {
      Pop();
      return i + 1;
    }
    --f.depth;
  }
  f.last = ch == u'$' ? TLast::Word : TLast::Operator;
  return i + 1;
}

// Comments and regions that look like them, at i. True when one opened;
// `i` is then past its opening.
bool TLexer::CodeMarker(TFrame& f, std::size_t& i) {
  const TLexicalProfile& profile = Profile(f.dialect);
  for (const TRegion& region : profile.keep) {
    if (!region.open || !At(i, region.open)) continue;
    TFrame keep = region.close ? OpaqueFrame(f, region.close) : CommentFrame(f, false, false, {});
    keep.startCol = static_cast<int>(i);
    Push(keep);
    i += std::char_traits<char16_t>::length(region.open);
    return true;
  }
  if ((profile.features & kHashAttributes) && m_t[i] == u'#' && i + 1 < m_n && m_t[i + 1] == u'[') {
    f.last = TLast::Operator;
    i += 2;
    return true;
  }
  if (!(profile.features & kBlockMarkersAtLineStart) && At(i, m_blockStart)) {
    TFrame comment = CommentFrame(f, true, !m_blockEnd.empty(), m_blockEnd);
    comment.startCol = static_cast<int>(i);
    Push(comment);
    i += m_blockStart.size();
    return true;
  }
  if (At(i, m_single)) {
    // "http://" outside a literal is an address, not a comment.
    TFrame comment = CommentFrame(f, false, i == 0 || m_t[i - 1] != u':', {});
    comment.startCol = static_cast<int>(i);
    Push(comment);
    i += m_single.size();
    return true;
  }
  for (const TRegion& region : profile.comments) {
    if (!region.open || !At(i, region.open)) continue;
    TFrame comment = CommentFrame(f, region.close != nullptr, false, region.close ? region.close : u"");
    comment.startCol = static_cast<int>(i);
    Push(comment);
    i += std::char_traits<char16_t>::length(region.open);
    return true;
  }
  return false;
}

// Quoted literals and regex literals at i.
bool TLexer::CodeLiteral(TFrame& f, std::size_t& i) {
  const TLexicalProfile& profile = Profile(f.dialect);
  const char16_t ch = m_t[i];
  for (const TQuoteRule& rule : profile.quotes) {
    if (rule.quote == 0 || rule.quote != ch) continue;
    if (ch == u'\'' && (profile.features & kDigitSeparators) && InNumber(i)) return false;
    if (ch == u'"' && (profile.features & kRawStrings) && RawString(f, i)) return true;
    f.last = TLast::Value;
    Push(QuoteFrame(f, rule));
    ++i;
    return true;
  }
  if (ch == u'/' && (profile.features & kRegexLiterals) && RegexAllowed(f, i)) {
    f.last = TLast::Value;
    TFrame regex;
    regex.kind = TFrameKind::Regex;
    regex.dialect = f.dialect;
    regex.guest = f.guest;
    Push(regex);
    ++i;
    return true;
  }
  return false;
}

// The rest of what a stop character may open, language by language.
bool TLexer::CodeSpecial(TFrame& f, std::size_t& i) {
  const TLexicalProfile& profile = Profile(f.dialect);
  switch (m_t[i]) {
    case u'<':
      if (!(profile.features & kHeredocs)) return false;
      return f.dialect == TDialect::Php ? PhpHeredoc(f, i) : RubyHeredoc(f, i);
    case u'%':
      return (profile.features & kPercentLiterals) && PercentLiteral(f, i);
    case u'?':
      if (!(profile.features & kCharacterLiterals) || !CharacterLiteral(f, i)) return false;
      f.last = TLast::Value;
      return true;
    case u'$':
      // $' $" $/ $$ and the like are variables.
      if (!(profile.features & kPunctuationGlobals) || i + 1 >= m_n ||
          UStringView(u"!@;,/\\.~=*$?:\"<>&`'+").find(m_t[i + 1]) == UStringView::npos)
        return false;
      f.last = TLast::Value;
      i += 2;
      return true;
    case u'(':
      return (profile.features & kCssUrls) && CssUrl(i);
    default:
      return false;
  }
}

// What the last significant token of code[from, to) was.
void TLexer::NoteRun(TFrame& f, std::size_t from, std::size_t to) const {
  const TLexicalProfile& profile = Profile(f.dialect);
  if (!(profile.features & (kRegexLiterals | kPercentLiterals | kHeredocs))) return;
  std::size_t k = to;
  while (k > from && IsBlank(m_t[k - 1])) --k;
  if (k == from) return;
  const char16_t ch = m_t[k - 1];
  if (IsWordChar(ch)) {
    std::size_t w = k - 1;
    while (w > from && IsWordChar(m_t[w - 1])) --w;
    const UStringView word = m_line.substr(w, k - w);
    if (IsDigit(word.front())) {
      f.last = TLast::Value;
      return;
    }
    f.last = TLast::Word;
    // "def /(other)" and "def %(other)" name methods.
    if (f.dialect == TDialect::Ruby && word == u"def") f.last = TLast::Value;
    if (!profile.regexKeywords) return;
    const UStringView keywords = profile.regexKeywords;
    for (std::size_t at = 0; at < keywords.size();) {
      std::size_t end = keywords.find(u' ', at);
      if (end == UStringView::npos) end = keywords.size();
      if (keywords.substr(at, end - at) == word) {
        f.last = TLast::Operator;
        return;
      }
      at = end + 1;
    }
  } else if (ch == u')' || ch == u']') {
    f.last = TLast::Value;
  } else if ((ch == u'+' || ch == u'-') && k - 1 > from && m_t[k - 2] == ch) {
    f.last = TLast::Value;  // x++ / 2
  } else {
    f.last = TLast::Operator;
  }
}

// Ruby's :/ :% :<< are symbols, not the start of a literal (a label
// "a:" is not a symbol's colon).
bool TLexer::AfterSymbolColon(std::size_t i) const {
  return i > 0 && m_t[i - 1] == u':' && (i == 1 || (!IsWordChar(m_t[i - 2]) && m_t[i - 2] != u':'));
}

bool TLexer::RegexAllowed(const TFrame& f, std::size_t i) const {
  if (f.dialect == TDialect::Ruby && AfterSymbolColon(i)) return false;
  switch (f.last) {
    case TLast::Start:
    case TLast::Operator:
      return true;
    case TLast::Value:
      return false;
    case TLast::Word:
      // Ruby reads "puts /x/" as a call with a regex: a blank before the
      // slash and none after it.
      return f.dialect == TDialect::Ruby && i > 0 && IsBlank(m_t[i - 1]) && i + 1 < m_n && !IsBlank(m_t[i + 1]) &&
             m_t[i + 1] != u'=';
  }
  return false;
}

// A ' inside a number (1'000'000, 0xFF'FF) separates digits.
bool TLexer::InNumber(std::size_t i) const {
  std::size_t k = i;
  while (k > 0 && (IsAlnum(m_t[k - 1]) || m_t[k - 1] == u'_' || m_t[k - 1] == u'\'' || m_t[k - 1] == u'.')) --k;
  if (k == i || i + 1 >= m_n || !IsAlnum(m_t[i + 1])) return false;
  return IsDigit(m_t[k]) || (m_t[k] == u'.' && k + 1 < i && IsDigit(m_t[k + 1]));
}

// R"delim( ... )delim" with an optional L, u, U or u8 in front.
bool TLexer::RawString(TFrame& f, std::size_t& i) {
  if (i == 0 || m_t[i - 1] != u'R') return false;
  std::size_t prefix = i - 1;
  if (prefix >= 2 && m_t[prefix - 2] == u'u' && m_t[prefix - 1] == u'8') prefix -= 2;
  else if (prefix >= 1 && (m_t[prefix - 1] == u'L' || m_t[prefix - 1] == u'u' || m_t[prefix - 1] == u'U')) prefix -= 1;
  if (prefix > 0 && IsWordChar(m_t[prefix - 1])) return false;
  std::size_t open = i + 1;
  while (open < m_n && open - i <= 17 && m_t[open] != u'(') {
    const char16_t ch = m_t[open];
    if (IsBlank(ch) || ch == u')' || ch == u'\\' || ch == u'"') return false;
    ++open;
  }
  if (open >= m_n || m_t[open] != u'(') return false;
  UString end = u")";
  end.append(m_line.substr(i + 1, open - i - 1));
  end += u'"';
  TFrame raw;
  raw.kind = TFrameKind::RawString;
  raw.dialect = f.dialect;
  raw.guest = f.guest;
  raw.textAt = Keep(end);
  raw.textLength = static_cast<std::uint32_t>(end.size());
  f.last = TLast::Value;
  Push(raw);
  i = open + 1;
  return true;
}

// <<~ID, <<-ID, <<ID, with the ID in quotes or not; the body waits for
// the next line.
bool TLexer::RubyHeredoc(TFrame& f, std::size_t& i) {
  if (i + 2 >= m_n || m_t[i + 1] != u'<' || AfterSymbolColon(i)) return false;
  std::size_t k = i + 2;
  const bool indented = m_t[k] == u'~' || m_t[k] == u'-';
  if (indented) ++k;
  char16_t quote = 0;
  if (k < m_n && (m_t[k] == u'\'' || m_t[k] == u'"' || m_t[k] == u'`')) quote = m_t[k++];
  const std::size_t idAt = k;
  if (quote != 0) {
    // A quoted id may hold anything but its quote ("end;").
    while (k < m_n && m_t[k] != quote) ++k;
    if (k >= m_n || k == idAt) return false;
    ++k;
  } else {
    while (k < m_n && (IsAlnum(m_t[k]) || m_t[k] == u'_')) ++k;
    if (k == idAt || IsDigit(m_t[idAt])) return false;
  }
  if (quote == 0 && !indented) {
    // "x<<FOO" shifts; "<<foo" after a value shifts too.
    if (i > 0 && (IsWordChar(m_t[i - 1]) || m_t[i - 1] == u')' || m_t[i - 1] == u']')) return false;
    const bool upper = (m_t[idAt] >= u'A' && m_t[idAt] <= u'Z') || m_t[idAt] == u'_';
    if (!upper && (f.last == TLast::Value || f.last == TLast::Word)) return false;
  }
  m_pending.push_back({UString(m_line.substr(idAt, k - idAt - (quote != 0 ? 1 : 0))), f.guest, indented, false});
  f.last = TLast::Value;
  i = k;
  return true;
}

// <<<ID, <<<"ID" or <<<'ID' at the end of a line.
bool TLexer::PhpHeredoc(TFrame& f, std::size_t& i) {
  if (!At(i, u"<<<")) return false;
  std::size_t k = i + 3;
  while (k < m_n && IsBlank(m_t[k])) ++k;
  char16_t quote = 0;
  if (k < m_n && (m_t[k] == u'\'' || m_t[k] == u'"')) quote = m_t[k++];
  const std::size_t idAt = k;
  while (k < m_n && (IsAlnum(m_t[k]) || m_t[k] == u'_' || m_t[k] >= 0x80)) ++k;
  if (k == idAt || IsDigit(m_t[idAt])) return false;
  const std::size_t idEnd = k;
  if (quote != 0) {
    if (k >= m_n || m_t[k] != quote) return false;
    ++k;
  }
  std::size_t rest = k;
  while (rest < m_n && IsBlank(m_t[rest])) ++rest;
  if (rest != m_n) return false;
  m_pending.push_back({UString(m_line.substr(idAt, idEnd - idAt)), f.guest, true, true});
  f.last = TLast::Value;
  i = m_n;
  return true;
}

char16_t ClosingBracket(char16_t open) {
  switch (open) {
    case u'(':
      return u')';
    case u'[':
      return u']';
    case u'{':
      return u'}';
    case u'<':
      return u'>';
    default:
      return open;
  }
}

// %w[ ], %q( ), %Q{ }, %r{ }, %i[ ], %s( ), %x( ) and a bare %( ).
bool TLexer::PercentLiteral(TFrame& f, std::size_t& i) {
  if (i + 1 >= m_n || AfterSymbolColon(i)) return false;
  const char16_t kind = m_t[i + 1];
  std::size_t delimAt = i + 1;
  bool interp = true;
  if (IsLetter(kind)) {
    if (UStringView(u"qQwWiIrsx").find(kind) == UStringView::npos) return false;
    interp = UStringView(u"QWIrx").find(kind) != UStringView::npos;
    delimAt = i + 2;
  } else if (f.last == TLast::Value ||
             (f.last == TLast::Word && !(i > 0 && IsBlank(m_t[i - 1]) && !IsBlank(kind)))) {
    return false;  // a remainder: x % y, x %(y)
  }
  if (delimAt >= m_n) return false;
  const char16_t open = m_t[delimAt];
  if (IsWordChar(open) || IsBlank(open) || open == u'=') return false;
  TFrame literal;
  literal.kind = TFrameKind::Percent;
  literal.dialect = f.dialect;
  literal.guest = f.guest;
  literal.open = open;
  literal.close = ClosingBracket(open);
  literal.interp = interp;
  f.last = TLast::Value;
  Push(literal);
  i = delimAt + 1;
  return true;
}

// ?x, ?#, ?' and ?\n are one character each; "empty?" and "a ? b : c" are
// not.
bool TLexer::CharacterLiteral(TFrame& f, std::size_t& i) const {
  static_cast<void>(f);
  if ((i > 0 && (IsWordChar(m_t[i - 1]) || m_t[i - 1] == u')' || m_t[i - 1] == u']')) || i + 1 >= m_n) return false;
  const char16_t ch = m_t[i + 1];
  if (IsBlank(ch)) return false;
  if (ch == u'\\') {
    i = std::min(m_n, i + 3);
    return true;
  }
  if (i + 2 < m_n && IsWordChar(m_t[i + 2])) return false;
  i += 2;
  return true;
}

// url( ... ) without quotes: one token up to ")".
bool TLexer::CssUrl(std::size_t& i) const {
  if (i < 3 || Lower(m_t[i - 3]) != u'u' || Lower(m_t[i - 2]) != u'r' || Lower(m_t[i - 1]) != u'l') return false;
  if (i > 3 && (IsWordChar(m_t[i - 4]) || m_t[i - 4] == u'-')) return false;
  std::size_t k = i + 1;
  while (k < m_n && IsBlank(m_t[k])) ++k;
  if (k < m_n && (m_t[k] == u'"' || m_t[k] == u'\'')) return false;
  const std::size_t close = m_line.find(u')', k);
  i = close == UStringView::npos ? m_n : close + 1;
  return true;
}

// ---------------------------------------------------------- the others

std::size_t TLexer::CommentStep(std::size_t i) {
  TFrame& f = Top();
  const bool lt = LtMatters(f), qm = QmMatters(f);
  if (f.kind == TFrameKind::LineComment) {
    if (!lt && !qm) return m_n;
    const char16_t a = lt ? u'<' : u'?', b = qm ? u'?' : a;
    i = SkipToAny(m_t, i, m_n, a, b, a, b);
    if (i >= m_n) return m_n;
    return Boundary(i) ? i : i + 1;
  }
  if ((Profile(f.dialect).features & kBlockMarkersAtLineStart) && f.inCode) return m_n;
  const UStringView end = Text(f);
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
      f.continued = true;
      return m_n;
    }
    return i + 2;
  }
  if (ch == quote) {
    if (rule.escape == TEscape::Doubled && i + 1 < m_n && m_t[i + 1] == quote) return i + 2;
    Pop();
    return i + 1;
  }
  const char16_t next = i + 1 < m_n ? m_t[i + 1] : 0;
  std::size_t codeAt = 0;
  if ((ch == u'$' || ch == u'#') && next == u'{') codeAt = i + 2;
  else if (ch == u'{' && next == u'$' && rule.interpolation == TInterpolation::PhpBrace) codeAt = i + 1;
  if (codeAt == 0) return i + 1;
  TFrame code = CodeFrame(f.dialect, f.guest);
  code.interp = true;
  Push(code);
  return codeAt;
}

std::size_t TLexer::RegexStep(std::size_t i) {
  TFrame& f = Top();
  const bool lt = LtMatters(f);
  const bool ruby = f.dialect == TDialect::Ruby;
  for (; i < m_n; ++i) {
    const char16_t ch = m_t[i];
    if (ch == u'\\') {
      ++i;
    } else if (ch == u'<' && lt) {
      std::size_t at = i;
      if (Boundary(at)) return at;
    } else if (ruby && ch == u'#' && i + 1 < m_n && m_t[i + 1] == u'{') {
      TFrame code = CodeFrame(f.dialect, f.guest);
      code.interp = true;
      Push(code);
      return i + 2;
    } else if (ruby) {
      // Ruby ends the literal at the first bare slash, in a class or not.
      if (ch == u'/') break;
    } else if (f.inClass) {
      if (ch == u']') f.inClass = false;
    } else if (ch == u'[') {
      f.inClass = true;
    } else if (ch == u'/') {
      break;
    }
  }
  // Not closed on its line: it hides the rest of the line all the same,
  // and goes on where regexes span lines.
  if (i >= m_n) return m_n;
  ++i;
  while (i < m_n && IsLetter(m_t[i])) ++i;
  Pop();
  return i;
}

std::size_t TLexer::PercentStep(std::size_t i) {
  TFrame& f = Top();
  const char16_t hash = f.interp ? u'#' : f.close;
  i = SkipToAny(m_t, i, m_n, f.open, f.close, u'\\', hash);
  if (i >= m_n) return m_n;
  const char16_t ch = m_t[i];
  if (ch == u'\\') return std::min(m_n, i + 2);
  if (ch == u'#' && f.interp) {
    if (i + 1 >= m_n || m_t[i + 1] != u'{') return i + 1;
    TFrame code = CodeFrame(f.dialect, f.guest);
    code.interp = true;
    Push(code);
    return i + 2;
  }
  if (ch == f.close) {
    if (f.depth == 0 || f.open == f.close) {
      Pop();
      return i + 1;
    }
    --f.depth;
    return i + 1;
  }
  ++f.depth;
  return i + 1;
}

std::size_t TLexer::MarkupStep(std::size_t i) {
  TFrame& f = Top();
  const char16_t close = f.declaration ? u']' : u'<';
  i = SkipToAny(m_t, i, m_n, u'<', close, u'<', close);
  if (i >= m_n) return m_n;
  if (m_t[i] == u']') {
    Pop();
    return i + 1;
  }
  if (Boundary(i)) return i;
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
    Push(OpaqueFrame(f, u"]]>"));
    return i + 9;
  }
  if (At(i, u"<?")) {
    Push(OpaqueFrame(f, u"?>"));
    return i + 2;
  }
  const bool declaration = At(i, u"<!");
  const bool closing = i + 1 < m_n && m_t[i + 1] == u'/';
  if (!declaration && !(i + 1 < m_n && (IsLetter(m_t[i + 1]) || closing))) return i + 1;
  TFrame tag;
  tag.kind = TFrameKind::Tag;
  tag.dialect = f.dialect;
  tag.guest = f.guest;
  tag.declaration = declaration;
  if (!declaration && !closing && Profile(f.dialect).markup == TMarkup::Html) tag.body = TagBody(i + 1);
  Push(tag);
  return i + 1;
}

// What the tag whose name begins at `nameAt` opens: <script> holds
// JavaScript unless its type says otherwise, <style> CSS.
TTagBody TLexer::TagBody(std::size_t nameAt) const {
  auto endsName = [this](std::size_t k) { return k >= m_n || !(IsAlnum(m_t[k]) || m_t[k] == u'-'); };
  if (AtNoCase(nameAt, u"style") && endsName(nameAt + 5)) return TTagBody::Style;
  if (!AtNoCase(nameAt, u"script") || !endsName(nameAt + 6)) return TTagBody::None;
  // The type attribute, when it stands on this line.
  const std::size_t close = m_line.find(u'>', nameAt);
  const std::size_t end = close == UStringView::npos ? m_n : close;
  for (std::size_t k = nameAt + 6; k + 4 < end; ++k) {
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
    TFrame subset;
    subset.kind = TFrameKind::Markup;
    subset.dialect = f.dialect;
    subset.guest = f.guest;
    subset.declaration = true;
    Push(subset);
    return i + 1;
  }
  if (ch != u'>') {
    Push(QuoteFrame(f, {ch, TEscape::None, true, TInterpolation::None}));
    return i + 1;
  }
  const TTagBody body = f.body;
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
      code = OpaqueFrame(tag, {});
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
  if (end.empty() || !At(i, end)) return i + 1;
  Pop();
  return i + end.size();
}

}  // namespace

std::vector<TCommentSpan> LexComments(const TLexing& lexing, const TMarkerSet& markers,
                                      const std::vector<UStringView>& lines, std::vector<TLineRange>* literalLines) {
  std::vector<TCommentSpan> spans;
  if (literalLines) literalLines->clear();
  if (!lexing.profile) return spans;
  TLexer lexer(lexing, markers, spans, literalLines);
  for (const UStringView line : lines) lexer.Line(line);
  lexer.Finish();
  // Comments never overlap, so the order they end in is the order they
  // begin in.
  auto before = [](const TCommentSpan& a, const TCommentSpan& b) {
    return a.startLine != b.startLine ? a.startLine < b.startLine : a.startCol < b.startCol;
  };
  if (!std::is_sorted(spans.begin(), spans.end(), before)) std::sort(spans.begin(), spans.end(), before);
  return spans;
}

}  // namespace larkspire
