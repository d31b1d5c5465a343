// ISO-2022-JP and EUC-JP bytes to UTF-16, losslessly.
//
// JIS X 0208 pairs decode as the Shift_JIS arithmetic followed by cp932
// does (DecodeJis0208), so both encodings read exactly as code page 932
// text would. Bytes that do not decode come out as escape units; bytes
// below 0x80 always come out as themselves. In EUC-JP, where every byte of
// a character is above 0x7F, a code that its character is not written with
// is kept as escapes too; ISO-2022-JP has no such choice (its bytes are
// ASCII), so there such a code reads as its character.
#include <string>

#include "platform/codepage.h"
#include "text/jis_reader.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

// Marks a code that decodes but is not the one its character is written with.
constexpr char16_t kOtherForm = 0xFFFF;

// The EUC-JP character starting with the byte p[i] (above 0x7F) and, in
// `used`, its length: 0 when no character starts there, kOtherForm for a
// code that its character is not written with (the character is then in
// `otherForm`).
char16_t DecodeEucCharacter(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& used,
                            char16_t* otherForm = nullptr) {
  constexpr auto InEucRange = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
  const unsigned char b = p[i];
  if (b == 0x8E) {
    // SS2: one half-width katakana.
    if (i + 1 >= n || p[i + 1] < 0xA1 || p[i + 1] > 0xDF) return 0;
    used = 2;
    return static_cast<char16_t>(0xFF61 + (p[i + 1] - 0xA1));
  }
  char16_t unit = 0;
  unsigned code = 0;
  if (b == 0x8F) {
    // SS3: one JIS X 0212 character.
    if (i + 2 >= n || !InEucRange(p[i + 1]) || !InEucRange(p[i + 2])) return 0;
    const auto j1 = static_cast<unsigned char>(p[i + 1] - 0x80), j2 = static_cast<unsigned char>(p[i + 2] - 0x80);
    unit = DecodeJis0212(j1, j2);
    code = 0x8000u | (unsigned{j1} << 8u) | j2;
    used = 3;
  } else {
    if (!InEucRange(b) || i + 1 >= n || !InEucRange(p[i + 1])) return 0;
    const auto j1 = static_cast<unsigned char>(b - 0x80), j2 = static_cast<unsigned char>(p[i + 1] - 0x80);
    unit = DecodeJis0208(j1, j2);
    code = (unsigned{j1} << 8u) | j2;
    used = 2;
  }
  if (unit != 0 && EncodeJisCode(unit) != code) {
    if (otherForm != nullptr) *otherForm = unit;
    return kOtherForm;
  }
  return unit;
}

// JIS X 0212 0x2237 (TILDE) decodes to nothing, since its usual mapping is
// the one-byte "~"; for display it is the full-width tilde that JIS X 0208
// text writes as 0x2141.
constexpr char16_t kFullWidthTilde = 0xFF5E;
bool JisX0212Tilde(const unsigned char* p, std::size_t n, std::size_t i) {
  return i + 2 < n && p[i] == 0x8F && p[i + 1] == 0xA2 && p[i + 2] == 0xB7;
}

}  // namespace

UString DecodeJis(std::string_view bytes) {
  using namespace jis_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  UString out;
  out.reserve(n);
  JisSet set = JisSet::kRoman;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] == 0x1B) {
      if (const TDesignation* designation = MatchDesignation(p, n, i)) {
        set = designation->set;
        i += designation->bytes.size();
        continue;
      }
    }
    std::size_t used = 1;
    out.push_back(DecodeJisUnit(p, n, i, set, used));
    i += used;
  }
  return out;
}

UString DecodeEucJp(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  UString out(n, u'\0');
  char16_t* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      i = WidenAscii(p, i, n, o);
      continue;
    }
    std::size_t used = 1;
    const char16_t unit = DecodeEucCharacter(p, n, i, used);
    if (unit == kOtherForm) {
      // A character's code that the encoder does not write (NEC row 13
      // duplicates, JIS X 0212 codes of JIS X 0208 characters): kept as its
      // bytes so that it is written back unchanged.
      for (std::size_t k = 0; k < used; ++k) *o++ = ByteEscape(p[i + k]);
    } else if (unit != 0) {
      *o++ = unit;
    } else if (b == 0x8F && used == 3) {
      // A whole JIS X 0212 code without a character here: its bytes stay
      // together, so that the text after it reads as it should.
      for (std::size_t k = 0; k < used; ++k) *o++ = ByteEscape(p[i + k]);
    } else {
      // The first byte is kept as an escape; what follows starts afresh.
      *o++ = ByteEscape(b);
      used = 1;
    }
    i += used;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

UString ShowEucOtherForms(UStringView text) {
  UString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsByteEscape(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    // A run of escapes: its bytes read again, and each code of another form
    // shown as its character; other bytes stay escapes.
    std::string bytes;
    std::size_t end = i;
    while (end < text.size() && IsByteEscape(text[end])) bytes.push_back(static_cast<char>(EscapedByte(text[end++])));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t k = 0;
    while (k < bytes.size()) {
      std::size_t used = 1;
      char16_t character = 0;
      if (JisX0212Tilde(p, bytes.size(), k)) {
        character = kFullWidthTilde;
        used = 3;
      } else if (DecodeEucCharacter(p, bytes.size(), k, used, &character) != kOtherForm) {
        character = ByteEscape(p[k]);
        used = 1;
      }
      out.push_back(character);
      k += used;
    }
    i = end;
  }
  return out;
}

}  // namespace larkspire
