// The safe-lexing lexer on any text, with every profile, the built-in
// markers or markers from the input: every comment it lists begins with
// the table's marker and (a block) ends with it, the comments come in
// order and apart, and the lines it calls literal lie in the file, in
// order. Then the convert run's cut of all of them: every line that no
// comment touches comes out as it went in.
#include <cstdint>

#include "analysis/lexer.h"
#include "analysis/line_ops.h"
#include "convert/removal.h"
#include "fuzz_forms.h"
#include "fuzz_support.h"
#include "platform/string_list.h"

namespace larkspire::fuzz {
namespace {

bool StandsAt(UStringView line, int col, UStringView marker) {
  return col >= 0 && static_cast<std::size_t>(col) + marker.size() <= line.size() &&
         line.substr(static_cast<std::size_t>(col), marker.size()) == marker;
}

int Length(UStringView line) { return static_cast<int>(line.size()); }

void CheckComments(const std::vector<TCommentSpan>& spans, const std::vector<UStringView>& lines,
                   const TMarkerSet& markers) {
  const int count = static_cast<int>(lines.size());
  int lastLine = 0, lastCol = 0;
  for (const TCommentSpan& span : spans) {
    const std::string where = "comment at " + std::to_string(span.startLine) + ":" + std::to_string(span.startCol);
    FUZZ_CHECK(0 <= span.startLine && span.startLine <= span.endLine && span.endLine < count, where);
    FUZZ_CHECK(span.startLine > lastLine || (span.startLine == lastLine && span.startCol >= lastCol),
               where + ": in order and apart");
    const UStringView first = lines[static_cast<std::size_t>(span.startLine)];
    const UStringView last = lines[static_cast<std::size_t>(span.endLine)];
    FUZZ_CHECK(StandsAt(first, span.startCol, span.block ? markers.blockStart : markers.singleLine),
               where + ": its start marker");
    FUZZ_CHECK(0 <= span.endCol && span.endCol <= span.resumeCol && span.resumeCol <= Length(last), where);
    if (span.block) FUZZ_CHECK(StandsAt(last, span.endCol, markers.blockEnd), where + ": its end marker");
    if (span.startLine == span.endLine)
      FUZZ_CHECK(span.endCol >= span.startCol + Length(span.block ? markers.blockStart : markers.singleLine), where);
    lastLine = span.endLine;
    lastCol = span.resumeCol;
  }
}

void CheckLiteralLines(const std::vector<TLineRange>& ranges, int count) {
  int next = 0;
  for (const TLineRange& range : ranges) {
    FUZZ_CHECK(next <= range.first && range.first <= range.last && range.last < count, "literal lines");
    next = range.last + 2;
  }
}

// Cuts every listed comment as the convert run would and checks that the
// lines no comment touches are written unchanged, in order.
void CheckCuts(TForm1Controls& form, const TMarkerSet& markers, const TLexing& lexing, const UString& text,
               const std::vector<TCommentSpan>& spans, const std::vector<UStringView>& lines) {
  form.CheckBox10.SetChecked(false);
  form.CheckBox11.SetChecked(false);
  std::vector<bool> touched(lines.size(), false);
  TCommentRemoval removal(form);
  removal.Load(markers, text, lexing);
  for (const TCommentSpan& span : spans) {
    for (int n = span.startLine; n <= span.endLine; ++n) touched[static_cast<std::size_t>(n)] = true;
    removal.HandleRow({span.startLine, span.endLine, span.startCol + 1, span.block ? span.endCol + 1 : 0,
                       span.block ? markers.BlockPair() : markers.singleLine});
  }
  removal.PassRest(false);
  std::vector<UStringView> untouched;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (!touched[n]) untouched.push_back(lines[n]);
  std::size_t at = 0;
  for (const UStringView line : removal.Output())
    if (at < untouched.size() && line == untouched[at]) ++at;
  FUZZ_CHECK(at == untouched.size(), "every untouched line is written as it was");
}

}  // namespace
}  // namespace larkspire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace larkspire;
  static fuzz::TFuzzForms forms;
  static constexpr const char16_t* kKinds[] = {u"C/C++", u"Java script", u"PHP",  u"CSS",
                                               u"VisualBasic", u"XML", u"RUBY", u"PASCAL"};
  FuzzedDataProvider input(data, size);
  const std::string extension = forms.ChooseLanguage(input);
  // The input's own markers get any profile.
  const int customRow = static_cast<int>(std::size(kBuiltInLanguages)) + 1;
  forms.form3.StringGrid1.SetCell(lcLanguage, customRow,
                                  kKinds[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)]);
  const UString path = u"f." + FromUtf8(extension);
  TForm1Controls& form = forms.form;
  const TMarkerSet markers = LanguageLookupFor(form, path);
  const TLexing lexing = SafeLexingFor(form, path);
  if (!lexing) return 0;
  const UString text = FromUtf8(input.ConsumeRemainingBytesAsString());
  const std::vector<UStringView> lines = SplitLineViews(text);
  std::vector<TLineRange> literalLines;
  const std::vector<TCommentSpan> spans = LexComments(lexing, markers, lines, &literalLines);
  fuzz::CheckComments(spans, lines, markers);
  fuzz::CheckLiteralLines(literalLines, static_cast<int>(lines.size()));
  fuzz::CheckCuts(form, markers, lexing, text, spans, lines);
  return 0;
}
