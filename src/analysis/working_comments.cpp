/*
 * Tells comments that tools or licences depend on from ordinary ones, and supplies the reason text
 * shown for them. WorkingFormOf first looks for a cheap clue in the UTF-16 text, and only then
 * makes an ASCII copy and tries the rules of kRules in order until one matches. The same table
 * translates a form to its reason and back, and WorkingSummary uses it to word the counts.
 */
#include "analysis/working_comments.h"

#include <algorithm>
#include <regex>
#include <string>

#include "platform/codepage.h"

namespace larkspire {

namespace {

// Letters folded to lower case.
std::string LowerAscii(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return text;
}

std::string Ascii(UStringView text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

bool Contains(const std::string& text, std::initializer_list<const char*> words) {
  return std::ranges::any_of(words, [&](const char* word) { return text.find(word) != std::string::npos; });
}

// The comment's text without its markers and surrounding blanks.
std::string Body(const std::string& comment) {
  std::size_t from = 0, to = comment.size();
  for (const char* open : {"<!--", "/*", "(*", "//", "#", "{", "'"})
    if (comment.starts_with(open)) {
      from = std::char_traits<char>::length(open);
      break;
    }
  for (const char* close : {"-->", "*/", "*)", "}"})
    if (to - from >= std::char_traits<char>::length(close) && comment.substr(0, to).ends_with(close)) {
      to -= std::char_traits<char>::length(close);
      break;
    }
  while (from < to && (comment[from] == ' ' || comment[from] == '\t' || comment[from] == '\n')) ++from;
  while (to > from && (comment[to - 1] == ' ' || comment[to - 1] == '\t' || comment[to - 1] == '\n')) --to;
  return comment.substr(from, to - from);
}

// Each form with the test that tells it. A form is a row here and a case
// in tests/analysis/working_comments_test.cpp.
struct TRule {
  TWorkingForm form;
  const char16_t* reason;
  bool (*matches)(const TLexicalProfile* profile, const std::string& comment, bool leading);
};

// A null profile matches no dialect, so the Ruby, PHP and fall-through rules never apply to a file
// without one.
bool Is(const TLexicalProfile* profile, TDialect dialect) { return profile && profile->dialect == dialect; }

const TRule kRules[] = {
    {TWorkingForm::Licence, u"ライセンス表記",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       return comment.starts_with("/*!") ||
              Contains(comment, {"SPDX-License-Identifier", "@license", "@preserve"});
     }},
    {TWorkingForm::RubyMagic, u"Ruby のマジックコメント",
     [](const TLexicalProfile* profile, const std::string& comment, bool leading) {
       // Built once, on the first call, since compiling a regex costs far more than running it on
       // a short comment. It accepts "# -*- coding: utf-8 -*-", where other text stands before the
       // key, but needs a ':' or '=' after it.
       static const std::regex magic(
           R"(^#.*\b(frozen[-_]string[-_]literal|encoding|coding|warn[-_]indent|shareable[-_]constant[-_]value)\s*[:=])",
           std::regex::icase);
       return leading && Is(profile, TDialect::Ruby) && comment.starts_with("#") &&
              std::regex_search(comment, magic);
     }},
    {TWorkingForm::HtmlConditional, u"HTML の条件付きコメント",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       return comment.starts_with("<!--[if") || comment.starts_with("<!--<![endif]") ||
              comment.starts_with("<!-- [if");
     }},
    {TWorkingForm::ServerSideInclude, u"サーバーサイドインクルード",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       // The directive must follow "<!--#" directly, and the closing \b demands a whole word, so
       // "<!--#ifdef" does not match through "if".
       static const std::regex ssi(R"(^<!--#(include|echo|config|exec|fsize|flastmod|printenv|set|if|elif|else|endif)\b)");
       return comment.starts_with("<!--#") && std::regex_search(comment, ssi);
     }},
    {TWorkingForm::KnockoutBinding, u"Knockout のバインディング",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       // A blank or the end marker must follow "ko": "<!-- ko if: x -->" and "<!--/ko-->" match,
       // "<!-- korean -->" does not.
       static const std::regex ko(R"(^<!--\s*/?ko(\s|-->))");
       return comment.starts_with("<!--") && std::regex_search(comment, ko);
     }},
    {TWorkingForm::BundlerDirective, u"バンドラーの指示",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       if (comment.find("webpack") == std::string::npos) return comment.find("@vite-ignore") != std::string::npos;
       // The bare word "webpack" in prose is not enough; one of these option names must appear, in
       // this exact case.
       return Contains(comment, {"webpackChunkName", "webpackPrefetch", "webpackPreload", "webpackIgnore",
                                 "webpackMode", "webpackInclude", "webpackExclude", "webpackExports"});
     }},
    {TWorkingForm::ConditionalCompilation, u"条件付きコンパイル",
     [](const TLexicalProfile*, const std::string& comment, bool) {
       return comment.starts_with("/*@") || comment.starts_with("//@cc_on");
     }},
    {TWorkingForm::PhpAnnotation, u"実行時に読まれるアノテーション",
     [](const TLexicalProfile* profile, const std::string& comment, bool) {
       // A tag that names a namespaced class or takes arguments; plain
       // @param docblocks are ordinary comments.
       static const std::regex tag(R"((^|[\s*])@[A-Za-z_][A-Za-z0-9_]*(\\[A-Za-z_][A-Za-z0-9_]*)+|(^|[\s*])@[A-Z][A-Za-z0-9_]*\()");
       // The plain tests come first so that the regex runs only on PHP docblocks that hold an '@'.
       return Is(profile, TDialect::Php) && comment.starts_with("/**") && comment.find('@') != std::string::npos &&
              std::regex_search(comment, tag);
     }},
    {TWorkingForm::FallThrough, u"fall through の指示",
     [](const TLexicalProfile* profile, const std::string& comment, bool) {
       if (!Is(profile, TDialect::C)) return false;
       const std::string body = Body(comment);
       // All three patterns contain "thr" in some casing, so a body without it is turned away
       // before any regex runs.
       if (LowerAscii(body).find("thr") == std::string::npos) return false;
       // The spellings GCC's -Wimplicit-fallthrough=3 accepts.
       static const std::regex upper(R"(^[ \t.!]*(ELSE,? |INTENTIONAL(LY)? )?FALL(S | |-)?THR(OUGH|U)[ \t.!]*(-.*)?$)");
       // The three patterns differ in the casing they allow: "Fall Through" and "Fallthrough"
       // match here, "FallThrough" matches none of them.
       static const std::regex title(
           R"(^[ \t.!]*(Else,? |Intentional(ly)? )?Fall((s | |-)[Tt]|t)hr(ough|u)[ \t.!]*(-.*)?$)");
       static const std::regex lower(
           R"(^[ \t.!]*([Ee]lse,? |[Ii]ntentional(ly)? )?fall(s | |-)?thr(ough|u)[ \t.!]*(-.*)?$)");
       // regex_match must cover the whole body, so "fall through - next case" counts but "falls
       // through here" does not.
       return std::regex_match(body, upper) || std::regex_match(body, title) || std::regex_match(body, lower);
     }},
};

// Every form holds one of these clues (a new row adds its own), and most
// comments none: one pass over the comment is cheaper than the rules.
bool HasClue(UStringView comment) {
  // substr shortens the piece near the end of the comment, so a cut-off word compares unequal. `i
  // + 1` is at most the size, which substr still accepts.
  const auto at = [&](std::size_t i, std::u16string_view word) { return comment.substr(i, word.size()) == word; };
  for (std::size_t i = 0; i < comment.size(); ++i) {
    switch (comment[i]) {
      // The '!' also lets every "<!--" comment through, which covers the three HTML forms.
      case u'@': case u'!': case u'#': return true;
      case u'w': if (at(i, u"webpack")) return true; break;
      case u'S': if (at(i, u"SPDX")) return true; break;
      case u'f': case u'F': if (at(i + 1, u"all") || at(i + 1, u"ALL")) return true; break;
      default: break;
    }
  }
  return false;
}

}  // namespace

TWorkingForm WorkingFormOf(const TLexicalProfile* profile, UStringView comment, bool leading) {
  if (!HasClue(comment)) return TWorkingForm::None;
  const std::string text = Ascii(comment);
  for (const TRule& rule : kRules)
    if (rule.matches(profile, text, leading)) return rule.form;
  // A clue does not make a form: "// see the webpack manual" passes HasClue, yet no rule takes it.
  return TWorkingForm::None;
}

// None has no row and gives an empty view. Other results point at string literals, so they stay
// valid for the whole run.
UStringView WorkingReason(TWorkingForm form) {
  for (const TRule& rule : kRules)
    if (rule.form == form) return rule.reason;
  return {};
}

// The comparison is exact and over the whole text, so the reasons in kRules must stay distinct,
// and rewording one means that text carrying the old wording gives None.
TWorkingForm WorkingFormOfReason(UStringView reason) {
  for (const TRule& rule : kRules)
    if (reason == rule.reason) return rule.form;
  return TWorkingForm::None;
}

UString WorkingSummary(const std::array<int, kWorkingForms>& counts, int& total) {
  UString reasons;
  total = 0;
  // Starts at 1 to leave out the count for None, which enters neither the text nor the total. The
  // loop follows the enum, so kRules must keep the same order for the summary to be in table
  // order.
  for (std::size_t f = 1; f < kWorkingForms; ++f) {
    const int count = counts[f];
    if (count == 0) continue;
    total += count;
    if (!reasons.empty()) reasons += u"、";
    // With 2 for Licence, 1 for FallThrough and 0 elsewhere, the result is "ライセンス表記 2、fall through
    // の指示 1" and total is 3. All zeros give an empty string.
    reasons += UString(WorkingReason(static_cast<TWorkingForm>(f))) + u" " + IntToStr(count);
  }
  return reasons;
}

}  // namespace larkspire
