#pragma once
// The settings file Larkspire.ini: the four paths of the main window, the
// visual style, the exclusion list and the language table. Read once when
// the main window is created, written once when it closes.

#include <optional>
#include <string>
#include <vector>

#include "forms/language_form.h"
#include "platform/files.h"
#include "platform/string_grid.h"
#include "platform/string_list.h"

namespace larkspire {

inline constexpr char kSettingsFileName[] = "Larkspire.ini";
// Limits of the reading.
inline constexpr int kMaxExclusionStrings = 2000;
inline constexpr int kMaxLanguageSections = 100;
// A staging field holds at most this many bytes of cp932.
inline constexpr std::size_t kStagingFieldBytes = 63;

// The main window's frame position and client size ("WINDOW": LEFT, TOP,
// WIDTH, HEIGHT), as the window last closed.
struct TWindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

// What the reading gives.
struct TSettingsRead {
  UString srcDir, saveDir, editor, compare;  // Edit1 to Edit4
  UString style;                             // the saved style name
  std::vector<UString> exclusion;            // up to the first empty string, at most 2000
  TLanguageStaging languages{};              // fields in cp932, cut at 63 bytes
  int languageCount = 0;                     // entries from LNGTYP0 up to the first empty EXT
  bool safeLexing = true;                    // OPTION/SAFELEXING is not "0"
  bool keepWorking = true;                   // OPTION/KEEPWORKING is not "0"
  bool copyOthers = false;                   // OPTION/COPYOTHERS is "1"
  int jobs = 0;                              // OPTION/JOBS: a whole number 1 to 64, else 0 (the default count)
  std::optional<TWindowPlace> window;        // all four keys whole numbers, size positive
};

// What the writing takes.
struct TSettingsWrite {
  UString srcDir, saveDir, editor, compare;
  UString style;                               // "" when no style entry is selected
  const TStringList* exclusion = nullptr;      // every line, empty ones included
  const TStringGrid* languageTable = nullptr;  // rows whose column 2 is not empty
  std::optional<bool> safeLexing = std::nullopt;  // OPTION/SAFELEXING "1" or "0"; not written when absent
  std::optional<int> jobs = std::nullopt;         // OPTION/JOBS in decimal; not written when absent
  std::optional<TWindowPlace> window;          // written only when set
  std::optional<bool> copyOthers = std::nullopt;  // OPTION/COPYOTHERS "1" or "0"; not written when absent
  std::optional<bool> keepWorking = std::nullopt;  // OPTION/KEEPWORKING, the same
};

// Where the settings live: Larkspire.ini in `programFolder` (ending with a
// separator) when that folder can be written, otherwise in
// $XDG_CONFIG_HOME/larkspire/ (~/.config/larkspire/ when the variable is
// unset or not absolute).
std::string DefaultSettingsPath(const std::string& programFolder);

// Reads the file at `path`. A missing file, a missing key or section, or an
// empty `path` gives the empty values (and no exclusion strings or language
// entries). Never throws for a missing or unreadable file.
TSettingsRead ReadSettings(const std::string& path);

// Writes `settings` to `path` in one piece, creating its folder when
// missing. Keys LIST[n] and sections LNGTYPn at or beyond the new counts are
// removed; other keys and lines of the file stay. Throws EIniFileError,
// naming the file, when it cannot be written; the file is then unchanged.
void WriteSettings(const std::string& path, const TSettingsWrite& settings, const TFileWriter& write = {});

// `value` in cp932, cut to at most `limit` bytes without splitting a
// character.
std::string CutCp932(UStringView value, std::size_t limit);

}  // namespace larkspire
