// Code and its literals: where a scan of code stops, what a stop opens
// (comments, quotes, regexes, raw strings, heredocs, %-literals), and the
// literals that need more than a closing quote.
#include <algorithm>

#include "analysis/lexer_machine.h"

namespace larkspire::lexing {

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
    TFrame keep = region.close ? Frame(TFrameKind::Opaque, f, region.close) : CommentFrame(f, false, false, {});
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
    Push(Frame(TFrameKind::Regex, f));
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
  } else if (ch == u')' && f.dialect == TDialect::Ruby && ClosesDefParameters(k - 1)) {
    // "def f(x) /re/ end": the method's body begins, an operand comes.
    f.last = TLast::Operator;
  } else if (ch == u')' || ch == u']') {
    f.last = TLast::Value;
  } else if ((ch == u'+' || ch == u'-') && k - 1 > from && m_t[k - 2] == ch) {
    f.last = TLast::Value;  // x++ / 2
  } else {
    f.last = TLast::Operator;
  }
}

// The ")" at `close` ends the parameters of "def name(...)" on this line.
bool TLexer::ClosesDefParameters(std::size_t close) const {
  int depth = 0;
  std::size_t open = close + 1;
  for (std::size_t k = close + 1; k-- > 0;) {
    if (m_t[k] == u')') ++depth;
    else if (m_t[k] == u'(' && --depth == 0) {
      open = k;
      break;
    }
  }
  if (open > close) return false;
  // The method's name ("name", "self.name", "name?"), then "def".
  std::size_t k = open;
  while (k > 0 && (IsWordChar(m_t[k - 1]) || m_t[k - 1] == u'.' || m_t[k - 1] == u'?' || m_t[k - 1] == u'!')) --k;
  if (k == open) return false;
  while (k > 0 && IsBlank(m_t[k - 1])) --k;
  return k >= 3 && m_line.substr(k - 3, 3) == u"def" && (k == 3 || !IsWordChar(m_t[k - 4]));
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
  // A number is short: looking back a bounded way keeps a line of
  // 1'1'1'... linear.
  constexpr std::size_t kLongestNumber = 128;
  const std::size_t stop = i > kLongestNumber ? i - kLongestNumber : 0;
  std::size_t k = i;
  while (k > stop && (IsAlnum(m_t[k - 1]) || m_t[k - 1] == u'_' || m_t[k - 1] == u'\'' || m_t[k - 1] == u'.')) --k;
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
  f.last = TLast::Value;
  Push(Frame(TFrameKind::RawString, f, end));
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
    // A quoted id may hold anything but its quote ("end;"); it is short.
    const std::size_t stop = std::min(m_n, idAt + 256);
    while (k < stop && m_t[k] != quote) ++k;
    if (k >= stop || k == idAt) return false;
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

namespace {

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

}  // namespace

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
  TFrame literal = Frame(TFrameKind::Percent, f);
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

}  // namespace larkspire::lexing
