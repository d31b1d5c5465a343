// Builds the code-page tables from ICU's converters. Run when the program
// is built (codepage_gen.cpp writes the result out as constants) and by the
// tests, which check that the compiled-in tables are what ICU says.
//
// The cp932 decode tables come from asking ICU about every single byte and
// every lead/trail pair with a stop-on-error callback, so only mappings that
// some byte sequence really decodes to exist. The encode table is the
// inverse of the decode table; where several byte forms decode to one
// character, ICU's fromUnicode (fallbacks off) names the form code page 932
// writes, and the other forms (NEC row 13 and NEC-selected IBM duplicates)
// are read as their bytes: decoding then encoding gives every file back byte
// for byte.
//
// JIS X 0208 is what the Shift_JIS arithmetic reaches in code page 932, so
// EUC-JP and ISO-2022-JP text decodes exactly as it would through cp932; the
// JIS encode table prefers the code whose cp932 form cp932 itself writes.
#include "platform/codepage_build.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unicode/ucnv.h>

#include "platform/codepage.h"

namespace larkspire::codepage_detail {

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A missing converter would turn every conversion into "?" and escapes;
// writing files with it would destroy them, so stop instead.
[[noreturn]] void FailConverter(const char* name, UErrorCode status) {
  std::fprintf(stderr, "larkspire: ICU converter \"%s\" unavailable (%s)\n", name, u_errorName(status));
  std::abort();
}

ConverterPtr OpenStrictConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name, &status));
  if (U_FAILURE(status) || !converter) FailConverter(name, status);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFallback(converter.get(), false);
  if (U_FAILURE(status)) FailConverter(name, status);
  return converter;
}

// The single UTF-16 unit `bytes` decode to as a whole; 0 when they do not
// decode, or decode to more than one unit.
char16_t DecodeWhole(UConverter* converter, const char* bytes, int length) {
  UErrorCode status = U_ZERO_ERROR;
  UChar out[4];
  ucnv_reset(converter);
  const int32_t produced = ucnv_toUChars(converter, out, 4, bytes, length, &status);
  if (U_FAILURE(status) || produced != 1) return 0;
  return static_cast<char16_t>(out[0]);
}

// ICU's preferred byte form of `unit`: (lead << 8) | trail or one byte; 0 when none.
std::uint16_t IcuEncode(UConverter* converter, char16_t unit) {
  UErrorCode status = U_ZERO_ERROR;
  const UChar in[1] = {static_cast<UChar>(unit)};
  char out[4];
  ucnv_reset(converter);
  const int32_t produced = ucnv_fromUChars(converter, out, 4, in, 1, &status);
  if (U_FAILURE(status)) return 0;
  if (produced == 1) return static_cast<unsigned char>(out[0]);
  if (produced == 2)
    return static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
  return 0;
}

bool IsNeverDecodedSingle(unsigned byte) { return byte == 0x80 || byte == 0xA0 || byte >= 0xFD; }

void FillSingles(Cp932Tables& t, UConverter* converter) {
  for (unsigned b = 0; b < 256; ++b) {
    // Bytes below 0x80 are themselves (ICU's table swaps some controls the IBM way).
    if (b < 0x80) {
      t.single[b] = static_cast<char16_t>(b);
      continue;
    }
    const char byte = static_cast<char>(b);
    const char16_t unit = IsNeverDecodedSingle(b) ? char16_t{0} : DecodeWhole(converter, &byte, 1);
    t.single[b] = unit != 0 ? unit : ByteEscape(static_cast<unsigned char>(b));
  }
}

// Fills the pair table and returns, per character, every pair decoding to it
// (in byte order), for choosing among duplicates.
std::vector<std::vector<std::uint16_t>> FillPairs(Cp932Tables& t, UConverter* converter) {
  std::vector<std::vector<std::uint16_t>> sources(65536);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char16_t unit = DecodeWhole(converter, bytes, 2);
      // A pair never stands for ASCII or an escape: those have one-byte forms.
      if (unit < 0x80 || IsByteEscape(unit)) continue;
      const auto code = static_cast<std::uint16_t>((lead << 8) | trail);
      t.anyPair[code] = unit;
      sources[unit].push_back(code);
    }
  }
  return sources;
}

void FillEncode(Cp932Tables& t, UConverter* converter, const std::vector<std::vector<std::uint16_t>>& sources) {
  for (unsigned b = 0x80; b < 256; ++b) {
    const char16_t unit = t.single[b];
    if (!IsByteEscape(unit)) t.encode[unit] = static_cast<std::uint16_t>(b);
  }
  // Trail bytes of a pair kept as bytes start at 0x40.
  for (unsigned b = 0x40; b < 256; ++b) t.encode[ByteEscape(static_cast<unsigned char>(b))] = static_cast<std::uint16_t>(b);
  for (std::size_t unit = 0x80; unit < sources.size(); ++unit) {
    const auto& forms = sources[unit];
    if (forms.empty() || t.encode[unit] != 0) continue;
    std::uint16_t chosen = forms.front();
    if (forms.size() > 1) {
      // Of duplicates, take the form code page 932 writes, if it is one of them.
      const std::uint16_t preferred = IcuEncode(converter, static_cast<char16_t>(unit));
      for (const std::uint16_t form : forms)
        if (form == preferred) chosen = preferred;
    }
    t.encode[unit] = chosen;
    for (const std::uint16_t form : forms) t.pair[form] = form == chosen ? static_cast<char16_t>(unit) : kNotWrittenForm;
  }
}


void FillX0208(JisTables& t, const Cp932Tables& cp932) {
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
  const ConverterPtr converter = OpenStrictConverter("jisx-212");
  for (unsigned j1 = kJisFirst; j1 <= kJisLast; ++j1) {
    for (unsigned j2 = kJisFirst; j2 <= kJisLast; ++j2) {
      const char bytes[2] = {static_cast<char>(j1), static_cast<char>(j2)};
      const char16_t unit = DecodeWhole(converter.get(), bytes, 2);
      // 0x2237 is mapped to ASCII "~", which would come back as one byte;
      // left undecoded, its bytes survive as escapes.
      if (unit < 0x80 || IsByteEscape(unit) || IsHighSurrogate(unit) || IsLowSurrogate(unit)) continue;
      t.x0212[static_cast<std::size_t>(JisIndex(j1, j2))] = unit;
      if (t.encode[unit] == 0) t.encode[unit] = static_cast<std::uint16_t>(kJis0212Flag | (j1 << 8) | j2);
    }
  }
}

}  // namespace

std::unique_ptr<Cp932Tables> BuildCp932Tables() {
  auto tables = std::make_unique<Cp932Tables>();
  const ConverterPtr converter = OpenStrictConverter("windows-31j");
  FillSingles(*tables, converter.get());
  const auto sources = FillPairs(*tables, converter.get());
  FillEncode(*tables, converter.get(), sources);
  return tables;
}

std::unique_ptr<JisTables> BuildJisTables(const Cp932Tables& cp932) {
  auto tables = std::make_unique<JisTables>();
  FillX0208(*tables, cp932);
  FillX0212(*tables);
  return tables;
}

}  // namespace larkspire::codepage_detail
