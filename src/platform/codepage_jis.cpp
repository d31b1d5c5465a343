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
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unicode/ucnv.h>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"

namespace larkspire {
namespace codepage_detail {
namespace {

constexpr unsigned kJisFirst = 0x21;
constexpr unsigned kJisLast = 0x7E;

constexpr int JisIndex(unsigned j1, unsigned j2) {
  return static_cast<int>((j1 - kJisFirst) * 94 + (j2 - kJisFirst));
}

void FillX0208(JisTables& t) {
  const auto& cp932 = Cp932();
  for (unsigned j1 = kJisFirst; j1 <= kJisLast; ++j1) {
    for (unsigned j2 = kJisFirst; j2 <= kJisLast; ++j2) {
      const std::uint16_t sjis = JisToSjisPair(j1, j2);
      const char16_t unit = cp932.anyPair[sjis];
      if (unit == 0) continue;
      t.x0208[static_cast<std::size_t>(JisIndex(j1, j2))] = unit;
      const auto code = static_cast<std::uint16_t>((j1 << 8) | j2);
      // First (lowest) code wins unless a later one is cp932's own form.
      if (t.encode[unit] == 0 || cp932.encode[unit] == sjis) t.encode[unit] = code;
    }
  }
}

void FillX0212(JisTables& t) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("jisx-212", &status);
  if (U_FAILURE(status) || converter == nullptr) {
    std::fprintf(stderr, "larkspire: ICU converter \"jisx-212\" unavailable (%s)\n", u_errorName(status));
    std::abort();
  }
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFallback(converter, false);
  for (unsigned j1 = kJisFirst; j1 <= kJisLast; ++j1) {
    for (unsigned j2 = kJisFirst; j2 <= kJisLast; ++j2) {
      const char bytes[2] = {static_cast<char>(j1), static_cast<char>(j2)};
      UChar out[4];
      status = U_ZERO_ERROR;
      ucnv_reset(converter);
      const int32_t produced = ucnv_toUChars(converter, out, 4, bytes, 2, &status);
      if (U_FAILURE(status) || produced != 1) continue;
      const auto unit = static_cast<char16_t>(out[0]);
      // 0x2237 is mapped to ASCII "~", which would come back as one byte;
      // left undecoded, its bytes survive as escapes.
      if (unit < 0x80 || IsByteEscape(unit) || IsHighSurrogate(unit) || IsLowSurrogate(unit)) continue;
      t.x0212[static_cast<std::size_t>(JisIndex(j1, j2))] = unit;
      if (t.encode[unit] == 0) t.encode[unit] = static_cast<std::uint16_t>(kJis0212Flag | (j1 << 8) | j2);
    }
  }
  ucnv_close(converter);
}

std::unique_ptr<const JisTables> BuildJis() {
  auto tables = std::make_unique<JisTables>();
  FillX0208(*tables);
  FillX0212(*tables);
  return tables;
}

constexpr bool InJisRange(unsigned char byte) { return byte >= kJisFirst && byte <= kJisLast; }

}  // namespace

const JisTables& Jis() {
  static const std::unique_ptr<const JisTables> tables = BuildJis();
  return *tables;
}

}  // namespace codepage_detail

using codepage_detail::IsHalfWidthKatakana;
using codepage_detail::IsHighSurrogate;
using codepage_detail::IsLowSurrogate;
using codepage_detail::kJis0212Flag;

char16_t DecodeJis0208(unsigned char j1, unsigned char j2) {
  if (!codepage_detail::InJisRange(j1) || !codepage_detail::InJisRange(j2)) return 0;
  return codepage_detail::Jis().x0208[static_cast<std::size_t>(codepage_detail::JisIndex(j1, j2))];
}

std::uint16_t EncodeJisCode(char16_t unit) {
  if (unit < 0x80 || IsByteEscape(unit) || IsHalfWidthKatakana(unit)) return 0;
  return codepage_detail::Jis().encode[unit];
}

char16_t DecodeJis0212(unsigned char j1, unsigned char j2) {
  if (!codepage_detail::InJisRange(j1) || !codepage_detail::InJisRange(j2)) return 0;
  return codepage_detail::Jis().x0212[static_cast<std::size_t>(codepage_detail::JisIndex(j1, j2))];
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
  return codepage_detail::Jis().encode[unit];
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
