#pragma once
// Text helpers shared by every layer. UI text is UTF-16 (`UString`), as the
// form library's strings were; file bytes and native paths are std::string.

#include <cstdint>
#include <string>
#include <string_view>

namespace larkspire {

using UString = std::u16string;
using UStringView = std::u16string_view;

// Decimal text of a number, no sign for non-negative values, no leading zeros.
UString IntToStr(std::int64_t value);

// Decimal text to number; `fallback` when the text is not a plain (optionally
// signed) decimal number that fits in 64 bits.
std::int64_t StrToIntDef(UStringView text, std::int64_t fallback);

// Lossless UTF-8 <-> UTF-16 (see codepage.h). Convenience names for UI code,
// tests and paths.
UString FromUtf8(std::string_view utf8);
std::string ToUtf8(UStringView text);

// Native path bytes <-> UI text. Lossless: a name that is not valid UTF-8
// survives the round trip through its escape code units.
UString PathToText(std::string_view path);
std::string TextToPath(UStringView text);

// True when `text` ends with `suffix` / starts with `prefix`.
bool EndsWith(UStringView text, UStringView suffix);
bool StartsWith(UStringView text, UStringView prefix);

}  // namespace larkspire
