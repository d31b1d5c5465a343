#pragma once
// Lexical profiles: for each language kind of the language table (its
// "種類" column), what hides a comment marker in that language (literals,
// their escapes and whether they span lines, regex literals, heredocs,
// markup contexts) and what must never be cut. The markers themselves
// still come from the table row. The profiles are one table of data
// (lexical_profiles.cpp); the lexer (lexer.h) reads them.

#include <cstdint>

#include "platform/ustring.h"

namespace larkspire {

// How a quoted literal treats a character that would end it.
enum class TEscape : std::uint8_t {
  Backslash,  // a backslash hides the next character
  Doubled,    // the quote written twice stands for itself ('it''s')
  None,       // nothing hides the quote (markup attribute values)
};

// Code inside a literal that is lexed as code until its closing brace.
enum class TInterpolation : std::uint8_t {
  None,
  DollarBrace,  // ${ ... }          (JavaScript template literals)
  HashBrace,    // #{ ... }          (Ruby)
  PhpBrace,     // {$ ... } ${ ... } (PHP)
};

struct TQuoteRule {
  char16_t quote = 0;  // opens and closes the literal; 0 ends the list
  TEscape escape = TEscape::Backslash;
  // Otherwise the literal ends with its line (unless a backslash
  // continues it); an unclosed one hides the rest of its line.
  bool spansLines = false;
  TInterpolation interpolation = TInterpolation::None;
};

// A region from `open` to `close` (nullptr: to the end of the line).
struct TRegion {
  const char16_t* open = nullptr;
  const char16_t* close = nullptr;
};

// Rules beyond quotes, as bits of TLexicalProfile::features.
enum TLexFeature : std::uint32_t {
  kRegexLiterals = 1u << 0,          // "/" opens a regex where an operand is expected
  kRawStrings = 1u << 1,             // R"delim( ... )delim" with its prefixes, over lines
  kDigitSeparators = 1u << 2,        // ' inside a number (1'000'000) opens nothing
  kLineCommentContinues = 1u << 3,   // a trailing backslash carries a line comment on
  kHeredocs = 1u << 4,               // <<<ID (PHP) or <<~ID <<-ID <<ID (Ruby)
  kPercentLiterals = 1u << 5,        // %w[ ] %q( ) %r{ } ... with bracket nesting
  kCharacterLiterals = 1u << 6,      // ?x is one character (Ruby)
  kBlockMarkersAtLineStart = 1u << 7,  // the block markers count only in column 1
  kEndOfCode = 1u << 8,              // a line "__END__" ends the code
  kHashAttributes = 1u << 9,         // "#[" opens an attribute, not a comment
  kCssUrls = 1u << 10,               // url( ... ) without quotes is one token
  kPunctuationGlobals = 1u << 11,    // $' $" $/ are variables, not quotes
  kRegexesSpanLines = 1u << 12,      // a regex literal may go on over lines (/.../x)
  kSplicedLines = 1u << 13,          // a line after a trailing backslash continues it (kept as a line)
  kDirectiveLines = 1u << 14,        // a line opening with "#" is one directive to its end: a block
                                     // comment in it that goes on to a later line is never cut
};

// How the file reads where it is not code.
enum class TMarkup : std::uint8_t {
  None,  // all code
  Xml,   // markup: comments only outside tags and CDATA, quotes only inside tags
  Html,  // markup with <script> (JavaScript), <style> (CSS) and <?php ... ?> (PHP)
};

// The language of a stretch of code; selects a profile for embedded code.
enum class TDialect : std::uint8_t { C, JavaScript, Php, Css, VisualBasic, Xml, Ruby, Pascal };

struct TLexicalProfile {
  TDialect dialect;
  // The language table's kind names this profile serves (compared without
  // letter case and blanks); nullptr ends the list.
  const char16_t* kinds[4];
  TQuoteRule quotes[4];
  std::uint32_t features;
  // Regions never cut though they look like comments (compiler
  // directives), looked for before the markers.
  TRegion keep[2];
  // The language's own comments: they hide markers and quotes, and are cut
  // only where they are the table's markers.
  TRegion comments[3];
  // Words after which "/" opens a regex (space separated).
  const char16_t* regexKeywords;
  // With markup, every file begins as markup whatever its extension, as
  // the language's own reader takes it (PHP outside "<?php" is text).
  TMarkup markup;
};

// The profile for a language table kind; nullptr when there is none (the
// file is then read as it is without safe lexing).
const TLexicalProfile* ProfileForKind(UStringView kind);
// The profile of a dialect (for code embedded in markup).
const TLexicalProfile& ProfileFor(TDialect dialect);

// What a file is lexed with: its profile. Empty (false) when its kind has
// no profile.
struct TLexing {
  const TLexicalProfile* profile = nullptr;
  explicit operator bool() const { return profile != nullptr; }
  bool operator==(const TLexing&) const = default;
};
// `kind` from the language table row of a file.
TLexing LexingFor(UStringView kind);

}  // namespace larkspire
