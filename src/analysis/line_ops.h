#pragma once
// Line operations shared by the scanner and the conversion: language
// lookup, marker search, string-literal test, code-part extraction and the
// exclusion test. Lines are UTF-16; positions count UTF-16 units from 1.

#include "analysis/form1_controls.h"
#include "tables/language_table.h"

namespace larkspire {

// The markers for `path` from the language table of form.Form3 (defaults
// when there is no table).
TMarkerSet LanguageLookupFor(const TForm1Controls& form, UStringView path);

// First position (from 1) of `marker` outside a double-quoted string, or 0.
// An empty marker matches nothing.
int MarkerSearch(UStringView line, UStringView marker);

// String-literal test: true when the marker at `pos` (ending before `end`)
// counts as outside a string literal.
bool StringLiteralTest(UStringView line, int pos, int end);

// Code-part extraction: true when `line` ends outside a block comment.
// Appends the line's code (the line without its comments) to
// form.codePartText; callers empty it first. Pumps messages once per pass
// and stops when the abort flag is set.
bool CodePartExtraction(TForm1Controls& form, UStringView line, UStringView path, bool startsInBlock);

// Exclusion test: true when `line` contains a non-empty line of the
// exclusion list (form.Form2's editor).
bool ExclusionTest(const TForm1Controls& form, UStringView line);

}  // namespace larkspire
