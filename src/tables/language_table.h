#pragma once
// The language table's rules: the lookups every other layer makes on the
// grid of TForm3 (forms/language_form.h, which also gives its columns).

#include "platform/string_grid.h"
#include "platform/ustring.h"

namespace larkspire {

// The markers of one language; defaults "/*", "*/", "//".
struct TMarkerSet {
  UString blockStart = u"/*";
  UString blockEnd = u"*/";
  UString singleLine = u"//";
  // Block marker pair: start marker, one space, end marker.
  UString BlockPair() const { return blockStart + u" " + blockEnd; }
  bool operator==(const TMarkerSet&) const = default;
};

// Language lookup: the markers of the first active entry (flag "1") whose
// "." + extension equals the lower-cased extension of `path`; the walk
// stops, keeping the defaults, at an active entry with an empty extension.
TMarkerSet LanguageLookup(const TStringGrid& table, UStringView path);

// The language name (kind) of the entry LanguageLookup takes for `path`;
// empty when it takes none.
UString LanguageKindLookup(const TStringGrid& table, UStringView path);

// Folder-search selection: true when an active entry walked before the
// first active entry with an empty extension has "." + extension == `ext`
// (`ext` already lower-cased, with its dot).
bool IsRegisteredExtension(const TStringGrid& table, UStringView ext);

}  // namespace larkspire
