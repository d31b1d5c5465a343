#include "tables/language_table.h"

#include "forms/language_form.h"
#include "platform/codepage.h"

namespace larkspire {

namespace {

// The extension of the file name in `path`, from its last "." on, ANSI
// lower-cased; empty when the name has no dot.
UString LowerExtension(UStringView path) {
  const std::size_t slash = path.find_last_of(u'/');
  const UStringView name = slash == UStringView::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot == UStringView::npos) return {};
  return AnsiLowerCase(name.substr(dot));
}

// The first active row whose "." + extension equals `ext`, walking rows
// 1..RowCount-1; 0 when none, or when an active row with an empty
// extension comes first.
int FindActiveRow(const TStringGrid& table, UStringView ext) {
  for (int row = 1; row < table.RowCount(); ++row) {
    if (!table.CellEquals(lcFlag, row, u"1")) continue;
    const UString entryExt = table.Cell(lcExt, row);
    if (entryExt.empty()) return 0;
    if (ext.size() == entryExt.size() + 1 && ext.front() == u'.' && ext.substr(1) == entryExt) return row;
  }
  return 0;
}

}  // namespace

TMarkerSet LanguageLookup(const TStringGrid& table, UStringView path) {
  TMarkerSet markers;
  const int row = FindActiveRow(table, LowerExtension(path));
  if (row > 0) {
    markers.blockStart = table.Cell(lcBlockStart, row);
    markers.blockEnd = table.Cell(lcBlockEnd, row);
    markers.singleLine = table.Cell(lcSingle, row);
  }
  return markers;
}

UString LanguageKindLookup(const TStringGrid& table, UStringView path) {
  const int row = FindActiveRow(table, LowerExtension(path));
  return row > 0 ? table.Cell(lcLanguage, row) : UString();
}

bool IsRegisteredExtension(const TStringGrid& table, UStringView ext) { return FindActiveRow(table, ext) > 0; }

}  // namespace larkspire
