#pragma once
// TStringList: an ordered list of UTF-16 lines.

#include <vector>

#include "platform/ustring.h"

namespace larkspire {

class TStringList {
 public:
  int Count() const { return static_cast<int>(m_lines.size()); }
  const UString& operator[](int index) const { return m_lines[static_cast<std::size_t>(index)]; }
  UString& operator[](int index) { return m_lines[static_cast<std::size_t>(index)]; }

  void Add(UString line) { m_lines.push_back(std::move(line)); }
  void Insert(int index, UString line);
  void Delete(int index);
  void Clear() { m_lines.clear(); }

  // Replaces the lines by `text` split at CR LF, CR or LF; a line break at
  // the very end adds no empty line. An empty text gives no lines.
  void SetText(UStringView text);
  // Every line followed by CR LF.
  UString Text() const;

  const std::vector<UString>& Lines() const { return m_lines; }
  std::vector<UString>& Lines() { return m_lines; }

 private:
  std::vector<UString> m_lines;
};

// Splits `text` as TStringList::SetText does: at CR LF, CR or LF, a line
// break at the very end adding no empty line.
std::vector<UString> SplitLines(UStringView text);
// The same lines as views into `text`.
std::vector<UStringView> SplitLineViews(UStringView text);

}  // namespace larkspire
