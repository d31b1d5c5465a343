/*
 * Splits text into lines at CR, LF or CR LF and joins a list's lines again with CR LF after each
 * one, so mixed line ends come out uniform.
 */
#include "platform/string_list.h"

namespace larkspire {

// The views point into the caller's text, which must outlive them. A break at the very end adds no
// empty line, but one between breaks is kept: "a\n\nb\n" gives a, an empty line and b.
std::vector<UStringView> SplitLineViews(UStringView text) {
  std::vector<UStringView> lines;
  lines.reserve(text.size() / 32 + 1);
  std::size_t start = 0;
  const std::size_t n = text.size();
  for (std::size_t i = SkipToAny(text.data(), 0, n, u'\r', u'\n', u'\r', u'\n'); i < n;
       i = SkipToAny(text.data(), i, n, u'\r', u'\n', u'\r', u'\n')) {
    lines.push_back(text.substr(start, i - start));
    i += (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
    start = i;
  }
  if (start < n) lines.push_back(text.substr(start));
  return lines;
}

std::vector<UString> SplitLines(UStringView text) {
  const std::vector<UStringView> views = SplitLineViews(text);
  return std::vector<UString>(views.begin(), views.end());
}

// The index is not checked: it must lie from 0 to the number of lines, where the latter appends.
void TStringList::Insert(int index, UString line) {
  m_lines.insert(m_lines.begin() + index, std::move(line));
}

void TStringList::Delete(int index) { m_lines.erase(m_lines.begin() + index); }

void TStringList::SetText(UStringView text) { m_lines = SplitLines(text); }

UString TStringList::Text() const {
  std::size_t size = 0;
  for (const auto& line : m_lines) size += line.size() + 2;
  UString text;
  text.reserve(size);
  for (const auto& line : m_lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace larkspire
