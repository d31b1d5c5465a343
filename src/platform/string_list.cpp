#include "platform/string_list.h"

namespace larkspire {

std::vector<UString> SplitLines(UStringView text) {
  std::vector<UString> lines;
  std::size_t start = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char16_t ch = text[i];
    if (ch == u'\r' || ch == u'\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(text.substr(start));
  return lines;
}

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
