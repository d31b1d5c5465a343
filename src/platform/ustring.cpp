/*
 * Converts numbers to and from decimal UTF-16 text, and tests how texts begin and end; the UTF-8
 * and path helpers share DecodeUtf8 and EncodeUtf8, so both follow the same escape rules.
 */
#include "platform/ustring.h"

#include <limits>

#include "platform/codepage.h"

namespace larkspire {

// The temporary TIntText owns the digits, so they are copied into the result before it dies.
UString IntToStr(std::int64_t value) { return UString(TIntText(value).View()); }

std::int64_t StrToIntDef(UStringView text, std::int64_t fallback) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Catches both an empty text and a lone sign.
  if (i == text.size()) return fallback;
  std::uint64_t value = 0;
  // Eighteen digits never overflow: only longer texts need the check.
  const bool mayOverflow = text.size() - i > 18;
  for (; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch < u'0' || ch > u'9') return fallback;
    const auto digit = static_cast<std::uint64_t>(ch - u'0');
    // Tests before multiplying: after 922337203685477580 a digit 7 passes, but 8 lowers the limit
    // to 922337203685477579 and gives the fallback.
    if (mayOverflow && value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
      return fallback;
    value = value * 10 + digit;
  }
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

UString FromUtf8(std::string_view utf8) { return DecodeUtf8(utf8); }
std::string ToUtf8(UStringView text) { return EncodeUtf8(text); }
UString PathToText(std::string_view path) { return DecodeUtf8(path); }
std::string TextToPath(UStringView text) { return EncodeUtf8(text); }

bool EndsWith(UStringView text, UStringView suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a longer suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool StartsWith(UStringView text, UStringView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace larkspire
