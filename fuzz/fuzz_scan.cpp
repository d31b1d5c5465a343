// The line scanner on any file, in a built-in language or one whose markers
// come from the input: every row it lists stands where its marker stands,
// rows come in the order of their start lines, and the code-part
// extraction of every line keeps only pieces of that line, in order.
#include <cstdint>

#include "analysis/check_list.h"
#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "fuzz_forms.h"
#include "fuzz_support.h"
#include "platform/string_list.h"

namespace larkspire::fuzz {
namespace {

int IntCell(const TStringGrid& grid, int col, int row) {
  return static_cast<int>(StrToIntDef(grid.CellView(col, row), -1));
}

// True when `marker` stands at position `pos` (from 1) of `line`.
bool StandsAt(UStringView line, int pos, UStringView marker) {
  return pos >= 1 && static_cast<std::size_t>(pos - 1) + marker.size() <= line.size() &&
         line.substr(static_cast<std::size_t>(pos - 1), marker.size()) == marker;
}

void CheckRows(const TStringGrid& grid, const std::vector<UStringView>& lines, const TMarkerSet& markers,
               UStringView path) {
  const int count = static_cast<int>(lines.size());
  const UString pair = markers.BlockPair();
  // A single-line marker spelled like the pair makes the marker column ambiguous.
  const bool distinct = pair != markers.singleLine;
  int previousStart = 0;
  // Row 0 and the last row are not looked at, so a grid of three rows holds a single result in row
  // 1.
  for (int row = 1; row + 1 < grid.RowCount(); ++row) {
    const std::string where = "row " + std::to_string(row);
    FUZZ_CHECK(grid.CellEquals(colFile, row, path), where);
    const UStringView marker = grid.CellView(colMarker, row);
    if (marker == kNoComment) {
      FUZZ_CHECK(grid.RowCount() == 3, where + ": a file without comments has one row");
      continue;
    }
    const int s = IntCell(grid, colStartLine, row), e = IntCell(grid, colEndLine, row);
    const int p = IntCell(grid, colStartPos, row), q = IntCell(grid, colEndPos, row);
    // Start lines count from 0 and must be real lines, since s indexes `lines` below. The end line
    // may equal count, which the block branch allows only for a comment never closed.
    FUZZ_CHECK(0 <= s && s < count && s <= e && e <= count, where);
    FUZZ_CHECK(s >= previousStart, where + ": rows in the order of their start lines");
    previousStart = s;
    const UStringView startLine = lines[static_cast<std::size_t>(s)];
    if (!distinct) continue;
    if (marker == pair) {
      FUZZ_CHECK(StandsAt(startLine, p, markers.blockStart), where + ": block start marker");
      if (q == 0) {
        FUZZ_CHECK(e == count, where + ": a comment never closed runs to the end");
      } else {
        FUZZ_CHECK(e < count && StandsAt(lines[static_cast<std::size_t>(e)], q, markers.blockEnd),
                   where + ": block end marker");
      }
    } else {
      FUZZ_CHECK(marker == markers.singleLine, where + ": marker column");
      FUZZ_CHECK(StandsAt(startLine, p, markers.singleLine), where + ": single-line marker");
      // The end position is measured by Cp932Length, while p counts UTF-16 units, so the two can't
      // be compared with each other.
      FUZZ_CHECK(e == s && q == static_cast<int>(Cp932Length(startLine)), where + ": single-line end");
    }
  }
}

// True when `part` is `whole` with some characters left out.
bool IsSubsequence(UStringView part, UStringView whole) {
  // Taking the earliest match for each character is enough. In "abc", "ac" matches at 0 and 2;
  // "ca" fails because nothing follows the c. An empty part passes.
  std::size_t at = 0;
  for (const char16_t c : part) {
    while (at < whole.size() && whole[at] != c) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

void CheckLine(TForm1Controls& form, UStringView line, const TMarkerSet& markers) {
  const TMarkerPositions found = FindMarkers(line, markers);
  FUZZ_CHECK(found.blockStart == MarkerSearch(line, markers.blockStart), "FindMarkers: block start");
  FUZZ_CHECK(found.blockEnd == MarkerSearch(line, markers.blockEnd), "FindMarkers: block end");
  FUZZ_CHECK(found.singleLine == MarkerSearch(line, markers.singleLine), "FindMarkers: single line");
  const bool none = found.blockStart == 0 && found.blockEnd == 0 && found.singleLine == 0;
  // Both starting states are tried on every line, whatever the lines before it hold. Only a start
  // outside a block promises that a line without markers is all code.
  for (const bool startsInBlock : {false, true}) {
    form.codePartText.clear();
    CodePartExtraction(line, markers, startsInBlock, form.codePartText);
    FUZZ_CHECK(IsSubsequence(form.codePartText, line), "the code part is made of pieces of its line, in order");
    if (none && !startsInBlock) FUZZ_CHECK(form.codePartText == line, "a line without markers is all code");
  }
  form.codePartText.clear();
}

}  // namespace
}  // namespace larkspire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace larkspire;
  // The forms outlive each call, so the grid, boxes and flags are reset below before every scan.
  static fuzz::TFuzzForms forms;
  FuzzedDataProvider input(data, size);
  const auto [path, bytes] = forms.TakeFile(input, forms.ChooseLanguage(input));

  TForm1Controls& form = forms.form;
  ClearCheckList(form.StringGrid1);
  forms.host.boxes.clear();
  form.abortFlag = 0;
  form.runningFlag = 1;
  FileScan(form, path);

  const UString pathText = PathToText(path);
  const TMarkerSet markers = LanguageLookupFor(form, pathText);
  // The same bytes are loaded apart from the scan, to give CheckRows lines to compare with.
  // `lines` holds views of loaded.text, so `loaded` must outlive them.
  const TLoadResult loaded = LoadTextBytes(bytes);
  const std::vector<UStringView> lines = SplitLineViews(loaded.text);
  fuzz::CheckRows(form.StringGrid1, lines, markers, pathText);
  for (const UStringView line : lines) fuzz::CheckLine(form, line, markers);
  return 0;
}
