/*
 * Ticks check-list rows in bulk and decides how much of a line survives when its single-line
 * comment is ticked. The three Mark functions differ only in the box they read and the row test
 * they hand to MarkRows, which does the writing. KeepDecision cuts a line at its marker and tries
 * the keep rules in turn. Its separator state lives with the caller and passes from call to call,
 * so lines must come in file order.
 */
#include "convert/selection.h"

#include <algorithm>

#include "analysis/check_list.h"
#include "analysis/line_ops.h"
#include "platform/codepage.h"
#include "text/text_load.h"

namespace larkspire {

namespace {

// Sets column 2 of every data row that `matches` to "1" or "".
template <typename Match>
void MarkRows(TStringGrid& grid, bool mark, Match matches) {
  const UStringView value = mark ? UStringView(u"1") : UStringView();
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (matches(row)) grid.SetCell(colCheck, row, value);
  }
  grid.Refresh();
}

bool IsSeparatorByte(char byte) {
  // "=" and the range "*" to "/": = * + , - . /
  return byte == '=' || (byte >= '*' && byte <= '/');
}

}  // namespace

void MarkNoCommentRows(TForm1Controls& form) {
  TStringGrid& grid = form.StringGrid1;
  MarkRows(grid, form.CopyFilesWithoutComments(), [&](int row) { return grid.CellEquals(colMarker, row, kNoComment); });
}

void MarkSingleLineRows(TForm1Controls& form) {
  TStringGrid& grid = form.StringGrid1;
  MarkRows(grid, form.RemoveSingleLineComments(), [&](int row) { return grid.CellEquals(colMarker, row, u"//"); });
}

void MarkBlockRows(TForm1Controls& form) {
  TStringGrid& grid = form.StringGrid1;
  // Rows of one file are contiguous: look the pair up once per file.
  UString lastPath;
  UString pair;
  // An empty path on the first row would equal the initial lastPath, so havePair, not the path,
  // tells whether a pair was looked up.
  bool havePair = false;
  MarkRows(grid, form.RemoveBlockComments(), [&](int row) {
    UString path = grid.Cell(colFile, row);
    if (!havePair || path != lastPath) {
      pair = LanguageLookupFor(form, path).BlockPair();
      lastPath = std::move(path);
      havePair = true;
    }
    return grid.CellEquals(colMarker, row, pair);
  });
}

bool JapaneseTextTest(UStringView text) { return !GetEncodingName(EncodeCp932(text)).empty(); }

bool SeparatorLineTest(UStringView body) {
  // Four units fail and five pass: "----" is no separator, "-----" is. This also stops an empty
  // body, which all_of would accept.
  if (body.size() <= 4) return false;
  const std::string bytes = EncodeCp932(body);
  return std::all_of(bytes.begin(), bytes.end(), IsSeparatorByte);
}

bool BlankTest(UStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch == u' ' || ch == u'\t'; });
}

TKeepOptions KeepOptionsOf(const TForm1Controls& form) {
  return {form.KeepJapaneseComments(), form.KeepJapaneseLineStartComments(), form.KeepSeparatedComments()};
}

UStringView KeepDecision(const TForm1Controls& form, UStringView line, int startPos, bool& separatorToggle) {
  return KeepDecision(KeepOptionsOf(form), line, startPos, separatorToggle);
}

UStringView KeepDecision(const TKeepOptions& options, UStringView line, int startPos, bool& separatorToggle) {
  // startPos counts from 1 and is clamped to the line. For "x = 1; // note", startPos 8 gives
  // index 7, code "x = 1; " and body " note".
  const std::size_t markerIndex = static_cast<std::size_t>(std::clamp<std::int64_t>(startPos - 1, 0, static_cast<std::int64_t>(line.size())));
  const UStringView code = line.substr(0, markerIndex);
  const UStringView body = line.substr(std::min(line.size(), markerIndex + 2));

  UStringView out = code;
  bool keep = false;
  if (options.japanese && JapaneseTextTest(body)) {
    out = line;
    keep = true;
  }
  if (options.japaneseLineStart && !keep && BlankTest(code) && JapaneseTextTest(body)) {
    out = line;
    keep = true;
  }
  if (options.separated && !keep && SeparatorLineTest(body)) {
    out = line;
    separatorToggle = !separatorToggle;
  }
  // An opening separator leaves the toggle true, so the lines passed after it are kept whole until
  // the next separator flips it back; that closing line was already kept above.
  if (separatorToggle) out = line;
  return out;
}

}  // namespace larkspire
