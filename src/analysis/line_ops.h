#pragma once
// Line operations shared by the scanner and the conversion: language
// lookup, marker search, string-literal test, code-part extraction and the
// exclusion test. Lines are UTF-16; positions count UTF-16 units from 1.

#include <span>

#include "analysis/lexical_profiles.h"
#include "forms/main_form.h"
#include "tables/language_table.h"

namespace larkspire {

// The language table the runs use: form.Form3's grid, or a grid holding the
// built-in entries when there is no dialog.
const TStringGrid& LanguageTableFor(const TForm1Controls& form);

// The markers for `path` from LanguageTableFor(form); the defaults "/*",
// "*/", "//" when no active entry matches the path's lower-cased extension.
TMarkerSet LanguageLookupFor(const TForm1Controls& form, UStringView path);

// How `path` is lexed when safe lexing is on: the profile of its entry's
// kind; empty (read as without safe lexing) when the kind has none.
TLexing SafeLexingFor(const TForm1Controls& form, UStringView path);

// First position (from 1) of `marker` outside a double-quoted string, or 0.
// Only '"' delimits strings, and a quote right after a backslash does not.
// An empty line or an empty marker gives 0.
int MarkerSearch(UStringView line, UStringView marker);

// The three marker searches of a line in one pass: each of the results is
// what MarkerSearch gives for that marker (the string state does not
// depend on the marker).
struct TMarkerPositions {
  int blockStart = 0, blockEnd = 0, singleLine = 0;
};
TMarkerPositions FindMarkers(UStringView line, const TMarkerSet& markers);

// String-literal test: true when the marker at `pos` (with `end` the
// position just after it) counts as outside a string literal. A marker
// inside an open string counts as inside only when a closing quote follows
// it (looked for from end + 1 to the next-to-last character). pos 0, a
// line shorter than pos or than 3 characters: true.
bool StringLiteralTest(UStringView line, int pos, int end);

// Code-part extraction: true when `line` ends outside a block comment
// (`startsInBlock`: it began inside one). Appends the line's code (the line
// without its comments) to `code`. The end marker closing a start marker
// is looked for after that start marker, and the code goes on after the
// whole end marker. A text function: it neither pumps events nor reads a
// form; the caller does both. Time linear in the line's length, however
// many markers it holds.
bool CodePartExtraction(UStringView line, const TMarkerSet& markers, bool startsInBlock, UString& code);
// The same with FindMarkers(line, markers) already known (the scanner has
// it for every line).
bool CodePartExtraction(UStringView line, const TMarkerSet& markers, bool startsInBlock,
                        const TMarkerPositions& firstPass, UString& code);
// The same for a caller that keeps views of `line`: `code` is the code,
// itself a piece of `line` unless it is made of several pieces, which are
// then joined in `joined` (else left empty) and `code` views that.
bool CodePartView(UStringView line, const TMarkerSet& markers, bool startsInBlock, UStringView& code, UString& joined);

// Exclusion test: true when `line` contains a non-empty line of the
// exclusion list (form.Form2's editor) as a case-sensitive substring;
// false when there is no dialog.
bool ExclusionTest(const TForm1Controls& form, UStringView line);
// The same test against given strings (a copy taken for workers).
bool ExclusionTest(std::span<const UString> entries, UStringView line);
// The excluded strings as the exclusion form holds them now.
std::span<const UString> ExclusionStrings(const TForm1Controls& form);

}  // namespace larkspire
