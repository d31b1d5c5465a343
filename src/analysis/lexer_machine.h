#pragma once
// The state machine behind LexComments (lexer.h), shared by the files that
// implement it: lexer.cpp (lines, frames, comments and quotes, embedded
// code), lexer_code.cpp (code and its literals) and lexer_markup.cpp (tags
// and markup). Not for use elsewhere.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "analysis/lexer.h"

namespace larkspire::lexing {

inline bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }
inline bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
inline bool IsLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }
inline bool IsAlnum(char16_t ch) { return IsLetter(ch) || IsDigit(ch); }
// A character of a name: a letter, a digit, "_", "$", or anything past ASCII.
inline bool IsWordChar(char16_t ch) { return IsAlnum(ch) || ch == u'_' || ch == u'$' || ch >= 0x80; }
inline char16_t Lower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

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

inline constexpr std::size_t kMaxFrames = 64;
inline constexpr int kDialects = 8;

// A stack of open frames, carried from line to line. The bottom frame is
// the file's own context (code, or markup); each literal, comment, tag,
// interpolation or embedded language pushes a frame and its end pops it.
// A step reads from a position in the current line according to the top
// frame only: it skips to the next character that frame cares about and
// either pushes, pops, or moves on. At a line's end the frames that end
// with their line (line comments, strings and regexes of one line) are
// closed, and waiting heredoc bodies begin. Every comment whose markers are
// the table's is handed out when it ends.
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
  // A frame of `kind` inside `from` (same dialect and guest) that ends at
  // `end` when one is given.
  TFrame Frame(TFrameKind kind, const TFrame& from, UStringView end = {});
  TFrame CommentFrame(const TFrame& from, bool block, bool cut, UStringView end);
  TFrame QuoteFrame(const TFrame& from, const TQuoteRule& rule);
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
  bool ClosesDefParameters(std::size_t close) const;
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

}  // namespace larkspire::lexing
