// PLACEHOLDER until the ICU-backed tables land: ASCII and escapes only.
#include "platform/codepage.h"

namespace larkspire {

UString DecodeCp932(std::string_view bytes) {
  UString out;
  for (char c : bytes) { const auto b = static_cast<unsigned char>(c); out.push_back(b < 0x80 ? b : ByteEscape(b)); }
  return out;
}

std::string EncodeCp932(UStringView text) {
  std::string out;
  for (char16_t ch : text) out.push_back(ch < 0x80 ? static_cast<char>(ch) : IsByteEscape(ch) ? static_cast<char>(EscapedByte(ch)) : '?');
  return out;
}

std::size_t Cp932Length(UStringView text) { return EncodeCp932(text).size(); }
std::string EncodeEucJp(UStringView text) { return EncodeCp932(text); }
std::string EncodeIso2022Jp(UStringView line) { return EncodeCp932(line); }
char16_t DecodeJis0208(unsigned char, unsigned char) { return 0; }
char16_t DecodeJis0212(unsigned char, unsigned char) { return 0; }

}  // namespace larkspire
