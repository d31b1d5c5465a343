#include "analysis/line_ops.h"

#include <cstring>
#include <memory>


#include "platform/codepage.h"
#include "tables/form2.h"
#include "tables/form3.h"

namespace larkspire {

namespace {

std::unique_ptr<TStringGrid> MakeBuiltInTable() {
  auto grid = std::make_unique<TStringGrid>(u"BuiltInLanguages", kLanguageColumns, kLanguageRows);
  int row = 1;
  for (const TBuiltInLanguage& entry : kBuiltInLanguages) {
    grid->SetCell(lcFlag, row, u"1");
    grid->SetCell(lcExt, row, entry.ext);
    grid->SetCell(lcLanguage, row, entry.language);
    grid->SetCell(lcBlockStart, row, entry.blockStart);
    grid->SetCell(lcBlockEnd, row, entry.blockEnd);
    grid->SetCell(lcSingle, row, entry.singleLine);
    ++row;
  }
  return grid;
}

int Length(UStringView text) { return static_cast<int>(text.size()); }
int Cp932Len(UStringView text) { return static_cast<int>(Cp932Length(text)); }

// The code-part extraction's loop state: the part of the line not yet
// looked at, and how many characters of the line stand in front of it.
struct TRest {
  UStringView line;
  UStringView rest;
  int offset = 0;

  // Cuts `rest` after the end marker that starts at rest position `endAt`.
  void SkipPast(int endAt, int markerLength) {
    const int cut = endAt - 1 + markerLength;
    rest = cut >= Length(rest) ? UStringView() : rest.substr(static_cast<std::size_t>(cut));
    offset += cut;
  }

  // `at` (a rest position) when the marker there counts as outside a
  // string literal of the whole line, else 0.
  int Checked(int at, UStringView marker) const {
    if (at <= 0) return 0;
    const int pos = offset + at;
    return StringLiteralTest(line, pos, pos + Cp932Len(marker)) ? at : 0;
  }
};

}  // namespace

const TStringGrid& LanguageTableFor(const TForm1Controls& form) {
  if (form.Form3) return form.Form3->StringGrid1;
  static const std::unique_ptr<TStringGrid> builtIn = MakeBuiltInTable();
  return *builtIn;
}

TMarkerSet LanguageLookupFor(const TForm1Controls& form, UStringView path) {
  return LanguageLookup(LanguageTableFor(form), path);
}

int MarkerSearch(UStringView line, UStringView marker) {
  if (line.empty() || marker.empty()) return 0;
  const std::size_t n = line.size();
  const std::size_t m = marker.size();
  const char16_t first = marker.front();
  bool inString = false;
  // Only quotes and the marker's first character matter; the character in
  // front of a quote is the one just before it in the line.
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ch = line[i];
    if (ch != first && ch != u'"') continue;
    if (!inString && ch == first && n - i >= m && line.compare(i, m, marker) == 0) return static_cast<int>(i + 1);
    if (ch == u'"' && (i == 0 || line[i - 1] != u'\\')) inString = !inString;
  }
  return 0;
}

TMarkerPositions FindMarkers(UStringView line, const TMarkerSet& markers) {
  const UStringView marker[3] = {markers.blockStart, markers.blockEnd, markers.singleLine};
  int found[3] = {0, 0, 0};
  int missing = 0;
  // Only quotes and the markers' first characters matter (an empty marker
  // takes the quote's place and is never looked for).
  char16_t first[3];
  for (int k = 0; k < 3; ++k) {
    missing += marker[k].empty() ? 0 : 1;
    first[k] = marker[k].empty() ? u'"' : marker[k].front();
  }
  bool inString = false;
  const std::size_t n = line.size();
  for (std::size_t i = 0; missing > 0; ++i) {
    i = SkipToAny(line.data(), i, n, u'"', first[0], first[1], first[2]);
    if (i >= n) break;
    const char16_t ch = line[i];
    if (!inString) {
      for (int k = 0; k < 3; ++k) {
        if (found[k] || marker[k].empty() || first[k] != ch) continue;
        if (n - i >= marker[k].size() && line.compare(i, marker[k].size(), marker[k]) == 0) {
          found[k] = static_cast<int>(i + 1);
          --missing;
        }
      }
    }
    if (ch == u'"' && (i == 0 || line[i - 1] != u'\\')) inString = !inString;
  }
  return {found[0], found[1], found[2]};
}

bool StringLiteralTest(UStringView line, int pos, int end) {
  const int length = Length(line);
  if (length < 3 || length < pos || pos <= 0) return true;
  const char16_t* text = line.data();
  // Quotes are rare: jump from one to the next.
  auto nextQuote = [text](std::size_t from, std::size_t limit) {
    return SkipToAny(text, from, limit, u'"', u'"', u'"', u'"');
  };
  bool inString = false;
  const auto before = static_cast<std::size_t>(pos - 1);
  for (std::size_t i = nextQuote(0, before); i < before; i = nextQuote(i + 1, before)) {
    if (i == 0 || text[i - 1] != u'\\') inString = !inString;
  }
  if (!inString) return true;
  if (length < end) return true;
  // The closing quote is looked for from `end` + 1 to the next-to-last
  // character; the first character looked at has no character in front.
  const auto first = static_cast<std::size_t>(end);
  const auto last = static_cast<std::size_t>(length - 1);
  for (std::size_t i = nextQuote(first, last); i < last; i = nextQuote(i + 1, last)) {
    if (i == first || text[i - 1] != u'\\') return false;
  }
  return true;
}

bool CodePartExtraction(TForm1Controls& form, UStringView line, UStringView path, bool startsInBlock) {
  return CodePartExtraction(form, line, LanguageLookupFor(form, path), startsInBlock);
}

bool CodePartExtraction(TForm1Controls& form, UStringView line, const TMarkerSet& markers, bool startsInBlock) {
  return CodePartExtraction(form, line, markers, startsInBlock, FindMarkers(line, markers));
}

bool CodePartExtraction(TForm1Controls& form, UStringView line, const TMarkerSet& markers, bool startsInBlock,
                        const TMarkerPositions& firstPass) {
  const UStringView start = markers.blockStart;
  const UStringView end = markers.blockEnd;
  const UStringView single = markers.singleLine;
  TRest r{line, line, 0};
  UString& code = form.codePartText;
  bool result = true;
  for (bool first = true;; first = false) {
    form.host.ProcessMessages();
    if (form.abortFlag) break;
    // Only an empty rest ends early: a lone one-character marker is still
    // a marker.
    if (r.rest.empty()) break;
    const TMarkerPositions at = first ? firstPass : FindMarkers(r.rest, markers);
    const int startAt = r.Checked(at.blockStart, start);
    const int singleAt = r.Checked(at.singleLine, single);
    if (startAt > 0 && (singleAt == 0 || startAt < singleAt)) {
      code.append(r.rest.substr(0, static_cast<std::size_t>(startAt - 1)));
      // The end marker that closes this comment stands after its start
      // marker; one in front of it closes nothing.
      const int after = startAt - 1 + Length(start);
      const int found = after < Length(r.rest) ? MarkerSearch(r.rest.substr(static_cast<std::size_t>(after)), end) : 0;
      const int endAt = r.Checked(found > 0 ? after + found : 0, end);
      if (endAt == 0) {
        result = false;
        break;
      }
      r.SkipPast(endAt, Length(end));
      result = true;
      continue;
    }
    const int endAt = r.Checked(at.blockEnd, end);
    if (endAt > 0 && (singleAt == 0 || endAt < singleAt || (singleAt < endAt && startsInBlock))) {
      r.SkipPast(endAt, Length(end));
      result = true;
      continue;
    }
    if (singleAt > 0) {
      code.append(r.rest.substr(0, static_cast<std::size_t>(singleAt - 1)));
      result = true;
      break;
    }
    code.append(r.rest);
    break;
  }
  // The first pass saw the whole line: its end position is the line's.
  if (startsInBlock && result && firstPass.blockEnd == 0) result = false;
  return result;
}

bool ExclusionTest(const TForm1Controls& form, UStringView line) {
  if (!form.Form2) return false;
  for (const UString& entry : form.Form2->Memo1.Lines().Lines()) {
    if (!entry.empty() && line.find(entry) != UStringView::npos) return true;
  }
  return false;
}

}  // namespace larkspire
