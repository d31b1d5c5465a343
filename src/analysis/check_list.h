#pragma once
// The check list: the fifteen columns of the main window's grid and the
// operations every layer shares on it.

#include <array>

#include <span>

#include "analysis/check_sink.h"
#include "platform/string_grid.h"

namespace larkspire {

enum CheckListColumn : int {
  colNo = 0,         // "No."
  colRun = 1,        // "実行": the view draws the mark's box here; holds why a row was
                     // left unticked (a working comment), never written to the CSV
  colCheck = 2,      // "チェック": removal mark, "1" = remove
  colFile = 3,       // "ファイル名": full path
  colStartLine = 4,  // "開始行"
  colEndLine = 5,    // "終了行"
  colStartPos = 6,   // "開始位置"
  colEndPos = 7,     // "終了位置"
  colContent = 8,    // "内容": the start line
  colMarker = 9,     // "コメント記号"
  colEncoding = 10,  // "文字コード"
  colLineBreak = 11, // "改行コード"
  colEof = 12,       // "EOFコード"
  colModified = 13,  // "更新日時"
  colSize = 14,      // "ファイルサイズ"
  kCheckListColumns = 15
};

inline constexpr std::array<const char16_t*, kCheckListColumns> kCheckListHeaders = {
    u"No.", u"実行", u"チェック", u"ファイル名", u"開始行", u"終了行", u"開始位置", u"終了位置",
    u"内容", u"コメント記号", u"文字コード", u"改行コード", u"EOFコード", u"更新日時", u"ファイルサイズ"};

inline constexpr std::array<int, kCheckListColumns> kCheckListWidths = {40, 40, 50, 250, 50, 50, 50, 50,
                                                                         300, 70, 70, 70, 70, 120, 70};

// Column 9 of the file-without-comments row.
inline constexpr char16_t kNoComment[] = u"コメントなし";

// Empties the list: columns 1 to ColCount-1 of rows 1 to RowCount-1 become
// empty, then RowCount = 2. Row 1 keeps its number; every other row is
// emptied whole, also beyond RowCount, so that no later, shorter list shows
// a number left from this one.
void ClearCheckList(TStringGrid& grid);

// Row `row` of a check list in a grid as numbers and names; `cells` gets
// the texts of all its columns (a cell the row lacks is empty), which the
// row's views point into.
TListedRow ListedRowAt(const TStringGrid& grid, int row, std::span<UStringView, kCheckListColumns> cells);

// The columns that hold whole numbers: sorted by value.
bool IsNumericColumn(int col);

// A click on the header of column `col`: shows the listed rows sorted by
// that column, ascending, or descending when they are shown ascending by
// it already. The "実行" column sorts by the removal mark it draws. The
// empty row a finished check run leaves stays last. Only the order shown
// changes: the rows, and so the runs, the CSV and the row numbers, keep
// the order of the check.
void SortCheckList(TStringGrid& grid, int col);

// A row shows the removal mark's box, and the mark can be flipped, only
// when it is a data row that names a file.
bool RowShowsBox(const TStringGrid& grid, int row);

// The list counts as non-empty when it has more than two rows or row 1
// names a file.
bool CheckListIsEmpty(const TStringGrid& grid);

// The "内容" cell of `row` as the window and JSON lines show it: a code the
// file's decoding keeps as its bytes (another form of a character) shown as
// that character, by the row's encoding name. `room` holds a changed text.
// The CSV writes the cell itself, whose bytes are the file's.
UStringView ShownContent(const TStringGrid& grid, int row, UString& room);

// A number cell of a row as the runs read it: 0 for a text that is no
// number, never negative.
int RemovalNumber(UStringView cell);

}  // namespace larkspire
