#pragma once
// Row selection rules: the bulk marking of whole classes of check-list rows
// (option boxes 1 to 3) and the keep decision for one ticked single-line
// comment row (option boxes 4, 7 and 8), each box read through its named
// accessor on the form.

#include "forms/main_form.h"
#include "platform/ustring.h"

namespace larkspire {

// Bulk marking. Each sets column 2 of the matching rows of form.StringGrid1
// to "1" when its box is ticked, else to "", leaves every other row alone,
// then refreshes the grid.
// - file-without-comments rows (column 9 "コメントなし"), by
//   CopyFilesWithoutComments (CheckBox1);
void MarkNoCommentRows(TForm1Controls& form);
// - rows whose column 9 is exactly "//", by RemoveSingleLineComments
//   (CheckBox2);
void MarkSingleLineRows(TForm1Controls& form);
// - rows whose column 9 equals the block marker pair of their file's
//   language, by RemoveBlockComments (CheckBox3), whatever box was clicked.
void MarkBlockRows(TForm1Controls& form);

// True when `text`, in its cp932 form, makes GetEncodingName answer a
// non-empty name. Plain ASCII letters and digits never pass.
bool JapaneseTextTest(UStringView text);

// True when `body` is longer than 4 UTF-16 units and its cp932 form holds
// only the characters = * + , - . /
bool SeparatorLineTest(UStringView body);

// True for an empty text and for one made only of U+0020 and U+0009 (the
// only characters whose cp932 bytes are 0x20 and 0x09). A full-width space
// is not blank.
bool BlankTest(UStringView text);

// Keep decision for a ticked single-line comment row on `line` whose marker
// starts at `startPos` (from 1). Returns (a view into `line`) the whole line
// when a keep rule
// (KeepJapaneseComments, KeepJapaneseLineStartComments, then
// KeepSeparatedComments with `separatorToggle`) keeps it, else
// the code before the marker (blanks before the marker included). The
// comment body starts two characters after the marker's start, whatever
// the marker's length. `separatorToggle` is flipped by a separator line.
UStringView KeepDecision(const TForm1Controls& form, UStringView line, int startPos, bool& separatorToggle);

// The three keep rules' boxes, as taken from the form at one moment.
struct TKeepOptions {
  bool japanese = false;           // CheckBox4
  bool japaneseLineStart = false;  // CheckBox8
  bool separated = false;          // CheckBox7
  bool operator==(const TKeepOptions&) const = default;
};
TKeepOptions KeepOptionsOf(const TForm1Controls& form);
// The keep decision by boxes taken earlier (for a worker thread).
UStringView KeepDecision(const TKeepOptions& options, UStringView line, int startPos, bool& separatorToggle);

}  // namespace larkspire
