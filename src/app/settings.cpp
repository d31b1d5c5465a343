/*
 * Translates between the settings file and the structures the main window fills and reads.
 * ReadSettings turns missing or malformed values into defaults, while WriteSettings updates the
 * file in one batch and then removes numbered entries beyond the new counts. Both sides build keys
 * and section names with the same helpers, and numbering must run from 0 without gaps because
 * reading stops at the first empty entry.
 */
#include "app/settings.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace larkspire {

namespace {

constexpr char16_t kFile[] = u"FILE";
constexpr char16_t kWindow[] = u"WINDOW";
constexpr char16_t kWords[] = u"WORDS";
constexpr char16_t kOption[] = u"OPTION";
constexpr char16_t kSafeLexing[] = u"SAFELEXING";
constexpr char16_t kKeepWorking[] = u"KEEPWORKING";
constexpr char16_t kCopyOthers[] = u"COPYOTHERS";
constexpr char16_t kJobs[] = u"JOBS";
constexpr int kMaxJobs = 64;
constexpr char16_t kLanguagePrefix[] = u"LNGTYP";
constexpr char16_t kListPrefix[] = u"LIST[";

// Keys of a language section in staging-field order.
constexpr const char16_t* kLanguageKeys[6] = {u"CHECK", u"EXT", u"LANGUAGE", u"MLSTWD", u"MLEDWD", u"SGLWD"};
constexpr int kExtField = 1;

UString ListKey(int n) { return kListPrefix + IntToStr(n) + u"]"; }
UString LanguageSection(int n) { return kLanguagePrefix + IntToStr(n); }

// Both sides are lowered, so "list[3]" is recognised as well as "LIST[3]".
bool StartsWithNoCase(UStringView text, UStringView prefix) {
  if (text.size() < prefix.size()) return false;
  return AnsiLowerCase(text.substr(0, prefix.size())) == AnsiLowerCase(prefix);
}

// Decimal digits without leading zeros (what IntToStr writes): the number,
// or -1.
long CanonicalNumber(UStringView digits) {
  // Nine digits at most keep the value below 1,000,000,000, so it cannot overflow even a 32-bit
  // long. "0" gives 0, but "07" gives -1.
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == u'0')) return -1;
  long value = 0;
  for (char16_t ch : digits) {
    if (ch < u'0' || ch > u'9') return -1;
    value = value * 10 + (ch - u'0');
  }
  return value;
}

// The n of "LIST[n]", or -1 for any other key.
long ListKeyNumber(UStringView key) {
  // Seven characters is the shortest complete key, such as "LIST[7]". In "LIST[12]" the number
  // starts at 5 and is 8 - 6 = 2 characters long.
  if (!StartsWithNoCase(key, kListPrefix) || key.size() < 7 || key.back() != u']') return -1;
  return CanonicalNumber(key.substr(5, key.size() - 6));
}

// The n of "LNGTYPn", or -1 for any other section.
long LanguageSectionNumber(UStringView section) {
  if (!StartsWithNoCase(section, kLanguagePrefix)) return -1;
  return CanonicalNumber(section.substr(6));
}

// Foreign keys yield -1, which is below any count, and so stay. With a count of 3, LIST[2] stays
// and LIST[3] goes; a count of 0 removes every numbered key.
void RemoveStaleListKeys(TIniFile& ini, int count) {
  for (const auto& key : ini.ReadSectionKeys(kWords))
    if (ListKeyNumber(key) >= count) ini.DeleteKey(kWords, key);
}

void RemoveStaleLanguageSections(TIniFile& ini, int count) {
  for (const auto& section : ini.ReadSections())
    if (LanguageSectionNumber(section) >= count) ini.EraseSection(section);
}

}  // namespace

// Encodes character by character when the whole is too long, and stops at the first character that
// does not fit. With a limit of 63 and two-byte characters, 31 of them make 62 bytes; the next
// would make 64, so the result has 62.
std::string CutCp932(UStringView value, std::size_t limit) {
  std::string bytes = EncodeCp932(value);
  if (bytes.size() <= limit) return bytes;
  bytes.clear();
  for (std::size_t i = 0; i < value.size();) {
    // A surrogate pair is one character.
    const std::size_t units = (i + 1 < value.size() && value[i] >= 0xD800 && value[i] <= 0xDBFF &&
                               value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF)
                                  ? 2
                                  : 1;
    const std::string one = EncodeCp932(value.substr(i, units));
    if (bytes.size() + one.size() > limit) break;
    bytes += one;
    i += units;
  }
  return bytes;
}

std::string DefaultSettingsPath(const std::string& programFolder) {
  if (::access(programFolder.c_str(), W_OK) == 0) return programFolder + kSettingsFileName;
  std::string config;
  // A relative or empty value is ignored. With HOME at /home/u and no usable XDG_CONFIG_HOME, the
  // result is /home/u/.config/larkspire/Larkspire.ini.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == kPathDelim) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == kPathDelim) {
    config = std::string(home) + "/.config";
  } else {
    // Neither variable helps, so the path stays in the program folder although it failed the write
    // test; a failed write shows up when the settings are saved.
    return programFolder + kSettingsFileName;
  }
  if (!EndsWithDelimiter(config)) config += kPathDelim;
  return config + "larkspire/" + kSettingsFileName;
}

namespace {

// The order must match the fields of TWindowPlace, for reading and writing alike.
constexpr const char16_t* kWindowPlaceKeys[] = {u"LEFT", u"TOP", u"WIDTH", u"HEIGHT"};

std::optional<TWindowPlace> ReadWindowPlace(const TIniFile& ini) {
  int values[4] = {};
  for (std::size_t i = 0; i < std::size(kWindowPlaceKeys); ++i) {
    const std::string text = ToUtf8(ini.ReadString(kWindow, kWindowPlaceKeys[i]));
    const char* end = text.data() + text.size();
    // Accepts a minus sign but no plus sign or leading space. Comparing stop with end rejects
    // trailing text such as "12px", and a number too large for int sets the error.
    const auto [stop, error] = std::from_chars(text.data(), end, values[i]);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  }
  // Only the size must be positive; left and top may be zero or negative.
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return TWindowPlace{values[0], values[1], values[2], values[3]};
}

}  // namespace

TSettingsRead ReadSettings(const std::string& path) {
  TSettingsRead out;
  if (path.empty()) return out;
  const TIniFile ini(path);
  out.srcDir = ini.ReadString(kFile, u"SRCDIR");
  out.saveDir = ini.ReadString(kFile, u"SAVEDIR");
  out.editor = ini.ReadString(kFile, u"EDITOR");
  out.compare = ini.ReadString(kFile, u"COMPARE");
  out.style = ini.ReadString(kWindow, u"STYLE");
  // Safe unless the user chose otherwise: only a stored "0" unticks it.
  out.safeLexing = ini.ReadString(kOption, kSafeLexing) != u"0";
  out.keepWorking = ini.ReadString(kOption, kKeepWorking) != u"0";
  // The opposite default to the two above: a missing key leaves this off.
  out.copyOthers = ini.ReadString(kOption, kCopyOthers) == u"1";
  const long jobs = CanonicalNumber(ini.ReadString(kOption, kJobs));
  // "0", "08", "65" and "-1" all end up as 0.
  out.jobs = jobs > 0 && jobs <= kMaxJobs ? static_cast<int>(jobs) : 0;
  out.window = ReadWindowPlace(ini);
  for (int n = 0; n < kMaxExclusionStrings; ++n) {
    UString value = ini.ReadString(kWords, ListKey(n));
    if (value.empty()) break;
    out.exclusion.push_back(std::move(value));
  }
  for (int n = 0; n < kMaxLanguageSections; ++n) {
    const UString section = LanguageSection(n);
    auto& fields = out.languages[static_cast<std::size_t>(n)].fields;
    const UString ext = ini.ReadString(section, kLanguageKeys[kExtField]);
    fields[kExtField] = CutCp932(ext, kStagingFieldBytes);
    // EXT alone decides whether an entry exists, so it is read first; the other five fields are
    // fetched only when it is filled.
    if (ext.empty()) break;
    for (int f = 0; f < 6; ++f)
      if (f != kExtField)
        fields[static_cast<std::size_t>(f)] = CutCp932(ini.ReadString(section, kLanguageKeys[f]), kStagingFieldBytes);
    ++out.languageCount;
  }
  return out;
}

void WriteSettings(const std::string& path, const TSettingsWrite& settings, const TFileWriter& write) {
  // The user's configuration folder may not exist yet; a failure here shows
  // up as the write error below.
  const std::string folder = ExtractFileDir(path);
  if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);

  TIniFile ini(path, write);
  ini.BeginUpdate();
  ini.WriteString(kFile, u"SRCDIR", settings.srcDir);
  ini.WriteString(kFile, u"SAVEDIR", settings.saveDir);
  ini.WriteString(kFile, u"EDITOR", settings.editor);
  ini.WriteString(kFile, u"COMPARE", settings.compare);
  ini.WriteString(kWindow, u"STYLE", settings.style);
  // Tests whether the option is present, not its value, so a stored false is written as "0". An
  // absent option leaves the file's key as it was.
  if (settings.safeLexing) ini.WriteString(kOption, kSafeLexing, *settings.safeLexing ? u"1" : u"0");
  if (settings.keepWorking) ini.WriteString(kOption, kKeepWorking, *settings.keepWorking ? u"1" : u"0");
  if (settings.copyOthers) ini.WriteString(kOption, kCopyOthers, *settings.copyOthers ? u"1" : u"0");
  if (settings.jobs) ini.WriteString(kOption, kJobs, IntToStr(*settings.jobs));
  if (const auto& place = settings.window) {
    const int values[] = {place->left, place->top, place->width, place->height};
    for (std::size_t i = 0; i < std::size(kWindowPlaceKeys); ++i)
      ini.WriteString(kWindow, kWindowPlaceKeys[i], IntToStr(values[i]));
  }

  const int lines = settings.exclusion ? settings.exclusion->Count() : 0;
  for (int n = 0; n < lines; ++n) ini.WriteString(kWords, ListKey(n), (*settings.exclusion)[n]);
  // Without this a shortened list would grow back: after going from 5 lines to 3, the next reading
  // would carry on into LIST[3] and LIST[4].
  RemoveStaleListKeys(ini, lines);

  // Counts the rows written, not the rows of the grid, so skipped rows leave no gap: filled rows 1
  // and 3 become LNGTYP0 and LNGTYP1.
  int k = 0;
  if (const TStringGrid* grid = settings.languageTable) {
    for (int row = 1; row < grid->RowCount(); ++row) {
      if (grid->CellIsEmpty(lcFlag, row)) continue;
      const UString section = LanguageSection(k);
      // Pairs key f with column lcFlag + f, so the six columns must stay adjacent and in the order
      // of kLanguageKeys.
      for (int f = 0; f < 6; ++f) ini.WriteString(section, kLanguageKeys[f], grid->Cell(lcFlag + f, row));
      ++k;
    }
  }
  RemoveStaleLanguageSections(ini, k);
  // Closes the batch opened by BeginUpdate; further edits belong before this line.
  ini.EndUpdate();
}

}  // namespace larkspire
