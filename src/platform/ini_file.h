#pragma once
// TIniFile: the INI layout of the settings file, in code page 932.
// Sections and keys are matched without regard to letter case (ASCII
// letters); writing a value replaces it in place or appends the key to its
// section (a new section goes at the end). Lines that are neither a section
// nor a key are kept as they stand and ignored. Lines end in CR LF.
//
// Values are read as the profile functions read them: blanks around the
// value are dropped, then one pair of enclosing double quotes. The writer
// quotes exactly the values that this would otherwise change, so every
// value written reads back unchanged. A line break inside a value is
// written as a blank (it would otherwise open a new line of the file).
//
// Every write goes to the file at once, as the profile functions do, unless
// the writes are batched between BeginUpdate and EndUpdate. The file is
// always replaced whole (temporary file and rename), so a failed write
// leaves it as it was; a failed write throws EIniFileError naming the file.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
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
  // Saved through `write` when given, else replaced whole in place.
  explicit TIniFile(std::string path, TFileWriter write = {});
  const std::string& FileName() const { return m_path; }

  // Absent key or section (or no file at all): `fallback`.
  UString ReadString(UStringView section, UStringView key, UStringView fallback = {}) const;
  // Throws EIniFileError when the file cannot be written (not while batched).
  void WriteString(UStringView section, UStringView key, UStringView value);
  // Removes a key / a section (every part of it, when its header is met
  // more than once); nothing happens when absent.
  void DeleteKey(UStringView section, UStringView key);
  void EraseSection(UStringView section);
  // Section names / key names of one section, in file order, as spelt in
  // the file (a name met twice is listed once).
  std::vector<UString> ReadSections() const;
  std::vector<UString> ReadSectionKeys(UStringView section) const;

  // Batching: between BeginUpdate and EndUpdate writes change only the
  // lines held in memory; EndUpdate writes the file once when something
  // changed (throws EIniFileError on failure and stays dirty). Calls nest.
  void BeginUpdate() { ++m_updateDepth; }
  void EndUpdate();

 private:
  TFileWriter m_write;
  void Load() const;
  void Changed();
  void Save();
  int FindSection(UStringView section) const;
  int SectionEnd(int header) const;
  int FindKey(int header, UStringView key) const;

  // One line of the file, decoded from cp932, with what it holds: a section
  // header or a key (its name trimmed and upper-cased for matching) or
  // anything else.
  struct TLine {
    enum class Kind : unsigned char { Other, Section, Key };
    UString text;
    UString name;
    std::size_t nameHash = 0;  // compared first: a list has thousands of keys
    Kind kind = Kind::Other;
    bool Is(Kind k, std::size_t hash, const UString& folded) const {
      return kind == k && nameHash == hash && name == folded;
    }
  };
  static TLine Classify(UString text);

  std::string m_path;
  mutable std::vector<TLine> m_lines;
  mutable bool m_loaded = false;
  mutable bool m_unreadable = false;     // the file exists but could not be read
  int m_updateDepth = 0;
  bool m_dirty = false;
};

}  // namespace larkspire
