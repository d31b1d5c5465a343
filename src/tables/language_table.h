#pragma once
// The language table: TForm3, the dialog whose grid is the table, and the
// lookups every other layer uses on that grid.

#include <array>
#include <string>

#include "platform/controls.h"
#include "platform/host.h"
#include "platform/string_grid.h"

namespace larkspire {

// Staging data read from the settings file: 100 entries of six fields
// (CHECK, EXT, LANGUAGE, MLSTWD, MLEDWD, SGLWD), each the value in cp932,
// at most 63 bytes.
struct TLanguageStagingEntry {
  std::array<std::string, 6> fields;
};
using TLanguageStaging = std::array<TLanguageStagingEntry, 100>;

// The markers of one language; defaults "/*", "*/", "//".
struct TMarkerSet {
  UString blockStart = u"/*";
  UString blockEnd = u"*/";
  UString singleLine = u"//";
  // Block marker pair: start marker, one space, end marker.
  UString BlockPair() const { return blockStart + u" " + blockEnd; }
};

// Language lookup: the markers of the first active entry (flag "1") whose
// "." + extension equals the lower-cased extension of `path`; the walk
// stops, keeping the defaults, at an active entry with an empty extension.
TMarkerSet LanguageLookup(const TStringGrid& table, UStringView path);

// Folder-search selection: true when an active entry walked before the
// first active entry with an empty extension has "." + extension == `ext`
// (`ext` already lower-cased, with its dot).
bool IsRegisteredExtension(const TStringGrid& table, UStringView ext);

class TForm3;  // declared in tables/form3.h

}  // namespace larkspire
