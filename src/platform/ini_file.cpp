/*
 * Reads and edits a settings file held in memory as its lines, so that lines it does not
 * understand are written back with the rest. The first call that needs them loads the lines, and
 * Classify tags each as a section, a key or neither. Lookups find a section header, then search up
 * to the next one. Edits end in Changed, which saves the whole file at once or, while
 * m_updateDepth is above zero, leaves that to EndUpdate.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <functional>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/string_list.h"

namespace larkspire {

namespace {

// A settings file is small; this only keeps a wrong path from eating memory.
constexpr std::size_t kMaxIniBytes = std::size_t{64} << 20;

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

UStringView Trim(UStringView text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t FoldCase(char16_t ch) { return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch; }

// "[name]" (blanks allowed around and inside the brackets): true and the
// trimmed name.
bool ParseSection(UStringView line, UStringView& name) {
  const UStringView text = Trim(line);
  if (text.empty() || text.front() != u'[') return false;
  // The first "]" ends the name and the rest is ignored: "[ View ] x" gives "View". "[]" is a
  // section with an empty name.
  const std::size_t close = text.find(u']');
  if (close == UStringView::npos) return false;
  name = Trim(text.substr(1, close - 1));
  return true;
}

// "key=value": true and the trimmed key (text before the first "=").
bool ParseKey(UStringView line, UStringView& key, UStringView& rawValue) {
  // "a=b=c" gives key "a" and value "b=c". There is no comment syntax: ";a=1" is a key named ";a".
  const std::size_t eq = line.find(u'=');
  if (eq == UStringView::npos) return false;
  key = Trim(line.substr(0, eq));
  if (key.empty()) return false;
  rawValue = line.substr(eq + 1);
  return true;
}

UString ReadValue(UStringView rawValue) {
  UStringView value = Trim(rawValue);
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
  return UString(value);
}

// The text after "=" that ReadValue turns back into `value`.
UString WriteValue(UStringView value) {
  UString out(value);
  // A line break would split the value into a second line of the file, so each such character
  // becomes a space.
  for (auto& ch : out)
    if (ch == u'\r' || ch == u'\n') ch = u' ';
  // ReadValue trims blanks and strips one pair of quotes, so a value it would alter gets an extra
  // pair: "a" with its quotes is stored as ""a"" and read back whole.
  const bool needsQuotes = !out.empty() && (IsBlank(out.front()) || IsBlank(out.back()) ||
                                            (out.size() >= 2 && out.front() == u'"' && out.back() == u'"'));
  if (!needsQuotes) return out;
  UString quoted(1, u'"');
  quoted.append(out).push_back(u'"');
  return quoted;
}

// Names are matched trimmed and without regard to the case of ASCII letters.
UString FoldName(UStringView name) {
  UString out(Trim(name));
  for (auto& ch : out) ch = FoldCase(ch);
  return out;
}

}  // namespace

TIniFile::TIniFile(std::string path, TFileWriter write) : m_write(std::move(write)), m_path(std::move(path)) {}

TIniFile::TLine TIniFile::Classify(UString text) {
  TLine line;
  UStringView name, rawValue;
  if (ParseSection(text, name)) {
    line.kind = TLine::Kind::Section;
    line.name = FoldName(name);
    line.nameHash = std::hash<UString>{}(line.name);
  } else if (ParseKey(text, name, rawValue)) {
    line.kind = TLine::Kind::Key;
    line.name = FoldName(name);
    line.nameHash = std::hash<UString>{}(line.name);
  }
  // Moved last, as `name` is a view into `text`. The original spelling is kept for saving, while
  // line.name holds the folded form for matching.
  line.text = std::move(text);
  return line;
}

void TIniFile::Load() const {
  if (m_loaded) return;
  // Set before reading, so the file is tried only once; later changes to it on disk are not seen.
  m_loaded = true;
  std::string bytes;
  struct stat st {};
  if (::stat(m_path.c_str(), &st) != 0) return;  // no file: every key is absent
  if (!ReadFileBytes(m_path, bytes, kMaxIniBytes)) {
    // Reads then find no keys and return their fallbacks, while Save refuses to write.
    m_unreadable = true;
    return;
  }
  for (auto& text : SplitLines(DecodeCp932(bytes))) m_lines.push_back(Classify(std::move(text)));
}

// Returns the first match, or -1. Where a section is repeated, values are read from and written to
// the first one only.
int TIniFile::FindSection(UStringView section) const {
  const UString wanted = FoldName(section);
  const std::size_t hash = std::hash<UString>{}(wanted);
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].Is(TLine::Kind::Section, hash, wanted)) return static_cast<int>(i);
  return -1;
}

int TIniFile::SectionEnd(int header) const {
  for (auto i = static_cast<std::size_t>(header) + 1; i < m_lines.size(); ++i)
    if (m_lines[i].kind == TLine::Kind::Section) return static_cast<int>(i);
  return static_cast<int>(m_lines.size());
}

int TIniFile::FindKey(int header, UStringView key) const {
  const UString wanted = FoldName(key);
  const std::size_t hash = std::hash<UString>{}(wanted);
  for (auto i = static_cast<std::size_t>(header) + 1; i < m_lines.size(); ++i) {
    // Without this stop, a key of the same name in a later section would be found.
    if (m_lines[i].kind == TLine::Kind::Section) break;
    if (m_lines[i].Is(TLine::Kind::Key, hash, wanted)) return static_cast<int>(i);
  }
  return -1;
}

UString TIniFile::ReadString(UStringView section, UStringView key, UStringView fallback) const {
  Load();
  const int header = FindSection(section);
  if (header < 0) return UString(fallback);
  const int line = FindKey(header, key);
  if (line < 0) return UString(fallback);
  UStringView name, rawValue;
  // Parsed again because Classify stores only the folded name, not the value. A key with nothing
  // after "=" yields an empty string, not the fallback.
  ParseKey(m_lines[static_cast<std::size_t>(line)].text, name, rawValue);
  return ReadValue(rawValue);
}

void TIniFile::WriteString(UStringView section, UStringView key, UStringView value) {
  Load();
  const UString keyText(Trim(key));
  const int header = FindSection(section);
  if (header < 0) {
    UString headerText(1, u'[');
    headerText.append(Trim(section)).push_back(u']');
    m_lines.push_back(Classify(std::move(headerText)));
    m_lines.push_back(Classify(keyText + u"=" + WriteValue(value)));
  } else if (const int line = FindKey(header, key); line >= 0) {
    // Keep the key as spelt in the file; only the value changes.
    TLine& found = m_lines[static_cast<std::size_t>(line)];
    UStringView name, rawValue;
    ParseKey(found.text, name, rawValue);
    // The right side is built in full before the assignment, which matters because `name` points
    // into found.text. The folded name and hash stay valid, as the key is unchanged.
    found.text = UString(name) + u"=" + WriteValue(value);
  } else {
    // After the section's last non-blank line, so blank separator lines
    // stay in front of the next section.
    int at = SectionEnd(header);
    while (at > header + 1 && Trim(m_lines[static_cast<std::size_t>(at - 1)].text).empty()) --at;
    // With the header at 4, keys at 5 and 6, a blank line at 7 and the next header at 8, `at` goes
    // from 8 to 7 and the new line lands before the blank one.
    m_lines.insert(m_lines.begin() + at, Classify(keyText + u"=" + WriteValue(value)));
  }
  Changed();
}

void TIniFile::DeleteKey(UStringView section, UStringView key) {
  Load();
  const int header = FindSection(section);
  if (header < 0) return;
  const int line = FindKey(header, key);
  if (line < 0) return;
  m_lines.erase(m_lines.begin() + line);
  Changed();
}

void TIniFile::EraseSection(UStringView section) {
  Load();
  int header = FindSection(section);
  // Returning here skips Changed, so the file is not rewritten when there was nothing to erase.
  if (header < 0) return;
  // A section written twice by hand goes as a whole too.
  for (; header >= 0; header = FindSection(section))
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + SectionEnd(header));
  Changed();
}

std::vector<UString> TIniFile::ReadSections() const {
  Load();
  std::vector<UString> names;
  std::unordered_set<UString> folded;
  UStringView name;
  for (const auto& line : m_lines) {
    // Repeated names are listed once, spelt as at their first appearance, since the set compares
    // folded names.
    if (line.kind != TLine::Kind::Section || !folded.insert(line.name).second) continue;
    ParseSection(line.text, name);
    names.emplace_back(name);
  }
  return names;
}

std::vector<UString> TIniFile::ReadSectionKeys(UStringView section) const {
  Load();
  std::vector<UString> keys;
  std::unordered_set<UString> folded;
  const int header = FindSection(section);
  if (header < 0) return keys;
  const int end = SectionEnd(header);
  UStringView name, rawValue;
  for (int i = header + 1; i < end; ++i) {
    const TLine& line = m_lines[static_cast<std::size_t>(i)];
    if (line.kind != TLine::Kind::Key || !folded.insert(line.name).second) continue;
    ParseKey(line.text, name, rawValue);
    keys.emplace_back(name);
  }
  return keys;
}

void TIniFile::EndUpdate() {
  // Nested updates save only at the outermost end: depth 2 goes to 1 without saving, then to 0
  // with it. A surplus call leaves the depth at 0.
  if (m_updateDepth > 0) --m_updateDepth;
  if (m_updateDepth == 0 && m_dirty) Save();
}

void TIniFile::Changed() {
  m_dirty = true;
  if (m_updateDepth == 0) Save();
}

void TIniFile::Save() {
  // A file that exists but could not be read would lose its other settings
  // if it were replaced by what little this object holds.
  if (m_unreadable) throw EIniFileError("ファイルを読み込めないため書き込めません: " + m_path);
  std::string bytes;
  for (const auto& line : m_lines) {
    bytes += EncodeCp932(line.text);
    bytes += "\r\n";
  }
  TIoError error;
  const bool written = m_write ? m_write(m_path, [&bytes](const TByteSink& sink) { return sink(bytes); }, &error)
                               : WriteFileAtomic(m_path, bytes, std::nullopt, &error);
  if (!written)
    throw EIniFileError("ファイルに書き込めません: " + error.Text());
  // Reached only on success: after a throw the edits stay in memory and m_dirty stays set, so a
  // later change or EndUpdate can try again.
  m_dirty = false;
}

}  // namespace larkspire
