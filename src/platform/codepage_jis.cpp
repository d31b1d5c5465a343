// JIS X 0208 / JIS X 0212 tables and the EUC-JP and ISO-2022-JP encoders.
//
// JIS X 0208 is what the Shift_JIS arithmetic reaches in code page 932, so
// EUC-JP and ISO-2022-JP text decodes exactly as it would through cp932
// (NEC row 13 and the NEC-selected IBM rows included). The encoders invert
// that: a character is written with the JIS code whose cp932 form cp932
// itself writes, or, when that form lies outside the arithmetic's reach
// (the IBM rows FA-FC), with the lowest JIS code that decodes to it. So
// whatever was decoded from an EUC-JP or ISO-2022-JP file encodes back to
// the same bytes.
#include "platform/codepage.h"
#include "platform/codepage_tables.h"

namespace larkspire {
namespace codepage_detail {
namespace {

constexpr bool InJisRange(unsigned char byte) { return byte >= kJisFirst && byte <= kJisLast; }

}  // namespace
}  // namespace codepage_detail

using codepage_detail::IsHalfWidthKatakana;
using codepage_detail::IsHighSurrogate;
using codepage_detail::IsLowSurrogate;
using codepage_detail::kJis0212Flag;

char16_t DecodeJis0208(unsigned char j1, unsigned char j2) {
  if (!codepage_detail::InJisRange(j1) || !codepage_detail::InJisRange(j2)) return 0;
  return codepage_detail::kJisTables.x0208[static_cast<std::size_t>(codepage_detail::JisIndex(j1, j2))];
}

std::uint16_t EncodeJisCode(char16_t unit) {
  if (unit < 0x80 || IsByteEscape(unit) || IsHalfWidthKatakana(unit)) return 0;
  return codepage_detail::kJisTables.encode[unit];
}

char16_t DecodeJis0212(unsigned char j1, unsigned char j2) {
  if (!codepage_detail::InJisRange(j1) || !codepage_detail::InJisRange(j2)) return 0;
  return codepage_detail::kJisTables.x0212[static_cast<std::size_t>(codepage_detail::JisIndex(j1, j2))];
}

namespace {

// The JIS code of the character at text[i] (advancing i past a surrogate
// pair); 0 when it has none. Not for ASCII, escapes or half-width katakana.
std::uint16_t JisCodeAt(UStringView text, std::size_t& i) {
  const char16_t unit = text[i];
  if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    ++i;
    return 0;
  }
  return codepage_detail::kJisTables.encode[unit];
}

void PutJisPair(std::string& out, std::uint16_t code, unsigned char offset) {
  out.push_back(static_cast<char>(((code >> 8) & 0x7F) | offset));
  out.push_back(static_cast<char>((code & 0x7F) | offset));
}

}  // namespace

std::string EncodeEucJp(UStringView text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (IsByteEscape(unit)) {
      out.push_back(static_cast<char>(EscapedByte(unit)));
    } else if (IsHalfWidthKatakana(unit)) {
      out.push_back('\x8E');
      out.push_back(static_cast<char>(unit - 0xFF61 + 0xA1));
    } else {
      const std::uint16_t code = JisCodeAt(text, i);
      if (code == 0) {
        out.push_back('?');
        continue;
      }
      if (code & kJis0212Flag) out.push_back('\x8F');
      PutJisPair(out, code, 0x80);
    }
  }
  return out;
}

namespace {

enum class JisMode { kAscii, kKatakana, kX0208, kX0212 };

void SwitchMode(std::string& out, JisMode& current, JisMode wanted) {
  if (current == wanted) return;
  switch (wanted) {
    case JisMode::kAscii: out += "\x1B(B"; break;
    case JisMode::kKatakana: out += "\x1B(I"; break;
    case JisMode::kX0208: out += "\x1B$B"; break;
    case JisMode::kX0212: out += "\x1B$(D"; break;
  }
  current = wanted;
}

}  // namespace

std::string EncodeIso2022Jp(UStringView line) {
  std::string out;
  out.reserve(line.size() * 2 + 8);
  JisMode mode = JisMode::kAscii;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t unit = line[i];
    if (unit < 0x80) {
      SwitchMode(out, mode, JisMode::kAscii);
      out.push_back(static_cast<char>(unit));
    } else if (IsByteEscape(unit)) {
      // Bytes above 0x7F mean the same in every mode; the decoder kept the
      // mode around them, so the encoder does too.
      out.push_back(static_cast<char>(EscapedByte(unit)));
    } else if (IsHalfWidthKatakana(unit)) {
      SwitchMode(out, mode, JisMode::kKatakana);
      out.push_back(static_cast<char>(unit - 0xFF61 + 0x21));
    } else {
      const std::uint16_t code = JisCodeAt(line, i);
      if (code == 0) {
        SwitchMode(out, mode, JisMode::kAscii);
        out.push_back('?');
        continue;
      }
      SwitchMode(out, mode, (code & kJis0212Flag) ? JisMode::kX0212 : JisMode::kX0208);
      PutJisPair(out, code, 0);
    }
  }
  SwitchMode(out, mode, JisMode::kAscii);
  return out;
}

}  // namespace larkspire
