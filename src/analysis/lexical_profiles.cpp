/*
 * Keeps one constant row per dialect, saying how its literals, comments and markup read, and finds
 * a row by kind name or by dialect. A kind name goes through LexingFor to ProfileForKind, which
 * compares it with each row's names using SameKind; an unknown kind ends as an empty TLexing. Code
 * embedded in markup has a dialect but no kind name, so it is looked up with ProfileFor. Callers
 * get pointers and references into the table itself, which they must not free.
 */
#include "analysis/lexical_profiles.h"

#include <array>

namespace larkspire {

namespace {

constexpr TEscape kBackslash = TEscape::Backslash;
constexpr TEscape kDoubled = TEscape::Doubled;
constexpr TInterpolation kNoInterp = TInterpolation::None;

// One row per language kind. A new language is a row here and a test.
// quotes: {quote, escape, spans lines, interpolation}.
const std::array<TLexicalProfile, 8> kProfiles = {{
    {TDialect::C,
     {u"C/C++", u"C", u"C++", nullptr},
     {{u'"', kBackslash, false, kNoInterp}, {u'\'', kBackslash, false, kNoInterp}},
     kRawStrings | kDigitSeparators | kLineCommentContinues | kSplicedLines | kDirectiveLines,
     {},
     {{u"//", nullptr}, {u"/*", u"*/"}},
     nullptr,
     TMarkup::None},
    {TDialect::JavaScript,
     {u"Java script", u"JavaScript", u"JS", nullptr},
     {{u'"', kBackslash, false, kNoInterp},
      {u'\'', kBackslash, false, kNoInterp},
      {u'`', kBackslash, true, TInterpolation::DollarBrace}},
     kRegexLiterals,
     {},
     {{u"//", nullptr}, {u"/*", u"*/"}},
     u"return typeof instanceof in of new delete void throw case do else yield await",
     TMarkup::None},
    {TDialect::Php,
     {u"PHP", nullptr},
     {{u'"', kBackslash, true, TInterpolation::PhpBrace},
      {u'\'', kBackslash, true, kNoInterp},
      {u'`', kBackslash, true, TInterpolation::PhpBrace}},
     kHeredocs | kHashAttributes,
     {},
     {{u"//", nullptr}, {u"#", nullptr}, {u"/*", u"*/"}},
     nullptr,
     TMarkup::Html},
    {TDialect::Css,
     {u"CSS", nullptr},
     {{u'"', kBackslash, false, kNoInterp}, {u'\'', kBackslash, false, kNoInterp}},
     kCssUrls,
     {},
     {{u"/*", u"*/"}},
     nullptr,
     TMarkup::None},
    {TDialect::VisualBasic,
     {u"VisualBasic", u"Visual Basic", u"VB", nullptr},
     {{u'"', kDoubled, false, kNoInterp}},
     0,
     {},
     {{u"'", nullptr}},
     nullptr,
     TMarkup::None},
    {TDialect::Xml,
     {u"XML", nullptr},
     {{u'"', TEscape::None, true, kNoInterp}, {u'\'', TEscape::None, true, kNoInterp}},
     0,
     {},
     {{u"<!--", u"-->"}},
     nullptr,
     TMarkup::Xml},
    {TDialect::Ruby,
     {u"RUBY", nullptr},
     {{u'"', kBackslash, true, TInterpolation::HashBrace},
      {u'\'', kBackslash, true, kNoInterp},
      {u'`', kBackslash, true, TInterpolation::HashBrace}},
     kRegexLiterals | kRegexesSpanLines | kHeredocs | kPercentLiterals | kCharacterLiterals |
         kBlockMarkersAtLineStart | kEndOfCode | kPunctuationGlobals,
     {},
     {{u"#", nullptr}},
     u"if elsif unless while until and or not when return then do case in",
     TMarkup::None},
    {TDialect::Pascal,
     {u"PASCAL", u"Delphi", nullptr},
     {{u'\'', kDoubled, false, kNoInterp}},
     0,
     {{u"{$", u"}"}, {u"(*$", u"*)"}},
     {{u"//", nullptr}, {u"{", u"}"}, {u"(*", u"*)"}},
     nullptr,
     TMarkup::None},
}};

// ASCII letters folded, blanks dropped: "Java script" = "javascript".
bool SameKind(UStringView a, UStringView b) {
  auto fold = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; };
  std::size_t i = 0, j = 0;
  // The indexes move separately because blanks may stand in either name: after "Java", "Java
  // script" skips from 4 to 5 while "JavaScript" stays at 4.
  for (;;) {
    while (i < a.size() && a[i] == u' ') ++i;
    while (j < b.size() && b[j] == u' ') ++j;
    // Blanks are skipped first, so trailing ones do not matter. Both names must run out together:
    // "C" against "C++" fails here, and an empty kind matches no row.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (fold(a[i++]) != fold(b[j++])) return false;
  }
}

}  // namespace

const TLexicalProfile* ProfileForKind(UStringView kind) {
  for (const TLexicalProfile& profile : kProfiles)
    for (const char16_t* name : profile.kinds) {
      // Must come before SameKind, whose view parameter cannot be made from a null pointer.
      if (!name) break;
      if (SameKind(kind, name)) return &profile;
    }
  return nullptr;
}

const TLexicalProfile& ProfileFor(TDialect dialect) {
  for (const TLexicalProfile& profile : kProfiles)
    if (profile.dialect == dialect) return profile;
  // Each dialect of the enum has a row, so this is reached only by a value outside it. A dialect
  // added without a row would be read as C.
  return kProfiles.front();
}

// TLexing compares by profile pointer, so "JS" and "JavaScript" give equal results.
TLexing LexingFor(UStringView kind) { return TLexing{ProfileForKind(kind)}; }

}  // namespace larkspire
