#pragma once
// TIniFile: the INI layout of the settings file, in code page 932.
// Sections and keys are matched without regard to letter case; writing a
// value replaces it in place or appends the key to its section (a new
// section goes at the end). Every write goes to the file at once, as the
// profile functions do; a failed write throws EIniFileError naming the file.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ustring.h"

namespace larkspire {

class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The message for the error display, naming the file.
  UString Message() const { return FromUtf8(what()); }
};

class TIniFile {
 public:
  explicit TIniFile(std::string path);
  const std::string& FileName() const { return m_path; }

  // Absent key or section: `fallback`.
  UString ReadString(UStringView section, UStringView key, UStringView fallback = {}) const;
  void WriteString(UStringView section, UStringView key, UStringView value);
  // Removes a key / a whole section; no error when absent.
  void DeleteKey(UStringView section, UStringView key);
  void EraseSection(UStringView section);
  std::vector<UString> ReadSections() const;
  std::vector<UString> ReadSectionKeys(UStringView section) const;

 private:
  void Load() const;
  void Save();

  std::string m_path;
  mutable std::vector<UString> m_lines;  // the file's lines, decoded from cp932
  mutable bool m_loaded = false;
};

}  // namespace larkspire
