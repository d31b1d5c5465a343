#include "analysis/line_ops.h"

#include <cstring>
#include <memory>

#include "forms/exclusion_form.h"
#include "forms/language_form.h"
#include "platform/codepage.h"

namespace larkspire {

namespace {

std::unique_ptr<TStringGrid> MakeBuiltInTable() {
  auto grid = std::make_unique<TStringGrid>(u"BuiltInLanguages", kLanguageColumns, kLanguageRows);
  FillBuiltInLanguages(*grid);
  return grid;
}

int Length(UStringView text) { return static_cast<int>(text.size()); }

// A quote that flips the string state of a search started at the line's
// first character: one not right after a backslash.
bool IsCountedQuote(const char16_t* text, std::size_t i) { return text[i] == u'"' && (i == 0 || text[i - 1] != u'\\'); }

// The marker searches of the code-part extraction, in time linear in the
// line however many comments it holds. Each pass searches the rest of the
// line with quotes counted afresh from where the rest begins; searching
// the rest again on every pass, and counting quotes from the line's start
// for every string-literal test, made a line of many markers quadratic.
// But a position after `from` is outside a string for the search from
// `from` exactly when the quote parity of the whole line in front of it
// equals the parity in front of `from` (flipped when the character at
// `from` is a quote after a backslash: the search from there counts it,
// the whole line does not); the character at `from` is always outside.
// So each marker keeps, per parity, the first occurrence at or after where
// it was last searched from, and as the passes only move forward, each
// marker and parity walks the line once.
class TLineSearch {
 public:
  static constexpr std::size_t kNone = UStringView::npos;
  // A marker occurrence: its index in the line (kNone: none) and the quote
  // parity of the line in front of it.
  struct THit {
    std::size_t at = kNone;
    bool odd = false;
  };
  enum TMarker { kStart, kEnd, kSingle, kMarkers };

  TLineSearch(UStringView line, const TMarkerSet& markers)
      : m_line(line), m_marker{markers.blockStart, markers.blockEnd, markers.singleLine} {}

  // What MarkerSearch(line.substr(from), marker k) finds, as a line index.
  THit Find(TMarker k, std::size_t from) {
    const UStringView marker = m_marker[k];
    const std::size_t n = m_line.size();
    if (marker.empty() || from >= n) return {};
    const char16_t* text = m_line.data();
    const bool odd = ParityAt(from);
    if (m_line.compare(from, marker.size(), marker) == 0) return {from, odd};
    const bool escapedQuote = text[from] == u'"' && from > 0 && text[from - 1] == u'\\';
    const bool outside = odd != escapedQuote;
    return {Next(k, outside, from + 1, odd != IsCountedQuote(text, from)), outside};
  }

  // StringLiteralTest(line, pos, pos + cp932 length of marker k) for the
  // occurrence at pos = hit.at + 1.
  bool OutsideLiteral(const THit& hit, TMarker k) {
    const std::size_t length = m_line.size();
    // The parity in front of the marker is the literal test's string state.
    if (length < 3 || !hit.odd) return true;
    // The marker's length counts the bytes of its cp932 form.
    const std::size_t end = hit.at + 1 + Cp932Length(m_marker[k]);
    if (length < end) return true;
    // A closing quote from `end` to the next-to-last character; the one at
    // `end` has no character in front for the test.
    const std::size_t last = length - 1;
    if (end >= last) return true;
    if (m_line[end] == u'"') return false;
    const std::size_t quote = LastCountedQuote();
    return quote == kNone || quote <= end;
  }

 private:
  // Quote parity of the line in front of index i; i mostly grows from call
  // to call, so the quotes are counted once.
  bool ParityAt(std::size_t i) {
    if (i < m_parityAt) {
      m_parityAt = 0;
      m_parityOdd = false;
    }
    const char16_t* text = m_line.data();
    for (std::size_t q = SkipToAny(text, m_parityAt, i, u'"', u'"', u'"', u'"'); q < i;
         q = SkipToAny(text, q + 1, i, u'"', u'"', u'"', u'"')) {
      if (IsCountedQuote(text, q)) m_parityOdd = !m_parityOdd;
    }
    m_parityAt = i;
    return m_parityOdd;
  }

  // First index at or after `from` where marker k starts with the line's
  // quote parity `odd` in front of it; `oddAtFrom` is the parity in front
  // of `from`.
  std::size_t Next(TMarker k, bool odd, std::size_t from, bool oddAtFrom) {
    TCursor& cursor = m_cursor[k][odd ? 1 : 0];
    if (cursor.searched && cursor.from <= from && (cursor.hit == kNone || cursor.hit >= from)) return cursor.hit;
    const UStringView marker = m_marker[k];
    const char16_t* text = m_line.data();
    const std::size_t n = m_line.size();
    const char16_t first = marker.front();
    cursor = {true, from, kNone};
    bool inOdd = oddAtFrom;
    for (std::size_t i = SkipToAny(text, from, n, u'"', first, first, first); i < n;
         i = SkipToAny(text, i + 1, n, u'"', first, first, first)) {
      if (inOdd == odd && text[i] == first && m_line.compare(i, marker.size(), marker) == 0) {
        cursor.hit = i;
        break;
      }
      if (IsCountedQuote(text, i)) inOdd = !inOdd;
    }
    return cursor.hit;
  }

  // The last index from 1 to the next-to-last character holding a counted
  // quote; kNone when there is none.
  std::size_t LastCountedQuote() {
    if (!m_lastQuoteKnown) {
      m_lastQuoteKnown = true;
      for (std::size_t i = m_line.size() - 1; i-- > 1;) {
        if (IsCountedQuote(m_line.data(), i)) {
          m_lastQuote = i;
          break;
        }
      }
    }
    return m_lastQuote;
  }

  // The first occurrence of a marker with one parity at or after `from`.
  struct TCursor {
    bool searched = false;
    std::size_t from = 0;
    std::size_t hit = kNone;
  };

  UStringView m_line;
  UStringView m_marker[kMarkers];
  TCursor m_cursor[kMarkers][2];
  std::size_t m_parityAt = 0;
  bool m_parityOdd = false;
  std::size_t m_lastQuote = kNone;
  bool m_lastQuoteKnown = false;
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

TLexing SafeLexingFor(const TForm1Controls& form, UStringView path) {
  return LexingFor(LanguageKindLookup(LanguageTableFor(form), path));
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

namespace {

// The extraction itself: the code's pieces of `line`, in order, handed to
// `append`.
template <typename Append>
bool CodePartWalk(UStringView line, const TMarkerSet& markers, bool startsInBlock, const TMarkerPositions& firstPass,
                  Append&& append) {
  using THit = TLineSearch::THit;
  TLineSearch search(line, markers);
  const std::size_t n = line.size();
  const int endLength = Length(markers.blockEnd);
  // The rest of the line starts at index `offset`; positions inside it
  // count from 1 (0: no marker, or one that counts as inside a literal).
  std::size_t offset = 0;
  auto restPos = [&](const THit& hit, TLineSearch::TMarker k) {
    return hit.at != TLineSearch::kNone && search.OutsideLiteral(hit, k) ? static_cast<int>(hit.at - offset) + 1 : 0;
  };
  // What the first pass found, searched from the line's start: no quote
  // parity is odd in front of it.
  auto firstHit = [](int pos) { return pos > 0 ? THit{static_cast<std::size_t>(pos - 1), false} : THit{}; };
  bool result = true;
  for (bool first = true;; first = false) {
    // Only an empty rest ends early: a lone one-character marker is still
    // a marker.
    if (offset >= n) break;
    const UStringView rest = line.substr(offset);
    const int startAt =
        restPos(first ? firstHit(firstPass.blockStart) : search.Find(TLineSearch::kStart, offset), TLineSearch::kStart);
    const int singleAt = restPos(first ? firstHit(firstPass.singleLine) : search.Find(TLineSearch::kSingle, offset),
                                 TLineSearch::kSingle);
    if (startAt > 0 && (singleAt == 0 || startAt < singleAt)) {
      append(rest.substr(0, static_cast<std::size_t>(startAt - 1)));
      // The end marker that closes this comment stands after its start
      // marker; one in front of it closes nothing.
      const std::size_t after = offset + static_cast<std::size_t>(startAt - 1) + markers.blockStart.size();
      const int endAt = restPos(search.Find(TLineSearch::kEnd, after), TLineSearch::kEnd);
      if (endAt == 0) {
        result = false;
        break;
      }
      offset += static_cast<std::size_t>(endAt - 1 + endLength);
      result = true;
      continue;
    }
    const int endAt =
        restPos(first ? firstHit(firstPass.blockEnd) : search.Find(TLineSearch::kEnd, offset), TLineSearch::kEnd);
    if (endAt > 0 && (singleAt == 0 || endAt < singleAt || (singleAt < endAt && startsInBlock))) {
      offset += static_cast<std::size_t>(endAt - 1 + endLength);
      result = true;
      continue;
    }
    if (singleAt > 0) {
      append(rest.substr(0, static_cast<std::size_t>(singleAt - 1)));
      result = true;
      break;
    }
    append(rest);
    break;
  }
  // The first pass saw the whole line: its end position is the line's.
  if (startsInBlock && result && firstPass.blockEnd == 0) result = false;
  return result;
}

}  // namespace

bool CodePartExtraction(UStringView line, const TMarkerSet& markers, bool startsInBlock, UString& code) {
  return CodePartExtraction(line, markers, startsInBlock, FindMarkers(line, markers), code);
}

bool CodePartExtraction(UStringView line, const TMarkerSet& markers, bool startsInBlock,
                        const TMarkerPositions& firstPass, UString& code) {
  return CodePartWalk(line, markers, startsInBlock, firstPass, [&code](UStringView piece) { code.append(piece); });
}

bool CodePartView(UStringView line, const TMarkerSet& markers, bool startsInBlock, UStringView& code, UString& joined) {
  code = {};
  joined.clear();
  std::size_t pieces = 0;
  const bool result =
      CodePartWalk(line, markers, startsInBlock, FindMarkers(line, markers), [&](UStringView piece) {
        if (piece.empty()) return;
        if (++pieces == 1) {
          code = piece;
          return;
        }
        if (pieces == 2) {
          joined.reserve(line.size());
          joined.assign(code);
        }
        joined.append(piece);
      });
  if (pieces > 1) code = joined;
  return result;
}

bool ExclusionTest(const TForm1Controls& form, UStringView line) {
  return ExclusionTest(ExclusionStrings(form), line);
}

std::span<const UString> ExclusionStrings(const TForm1Controls& form) {
  if (!form.Form2) return {};
  return form.Form2->Memo1.Lines().Lines();
}

bool ExclusionTest(std::span<const UString> entries, UStringView line) {
  for (const UString& entry : entries) {
    if (!entry.empty() && line.find(entry) != UStringView::npos) return true;
  }
  return false;
}

}  // namespace larkspire
