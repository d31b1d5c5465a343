#include "platform/ustring.h"

#include <limits>

#include "platform/codepage.h"

namespace larkspire {

UString IntToStr(std::int64_t value) {
  char16_t digits[24];
  char16_t* end = digits + 24;
  char16_t* p = end;
  // Work on the magnitude as unsigned so the smallest value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = u'-';
  return UString(p, end);
}

std::int64_t StrToIntDef(UStringView text, std::int64_t fallback) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return fallback;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch < u'0' || ch > u'9') return fallback;
    const auto digit = static_cast<std::uint64_t>(ch - u'0');
    if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10) return fallback;
    value = value * 10 + digit;
  }
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

UString FromUtf8(std::string_view utf8) { return DecodeUtf8(utf8); }
std::string ToUtf8(UStringView text) { return EncodeUtf8(text); }
UString PathToText(std::string_view path) { return DecodeUtf8(path); }
std::string TextToPath(UStringView text) { return EncodeUtf8(text); }

bool EndsWith(UStringView text, UStringView suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool StartsWith(UStringView text, UStringView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace larkspire
