// Code page 932 <-> UTF-16 through tables taken from ICU's "windows-31j".
//
// The decode tables come from asking ICU about every single byte and every
// lead/trail pair with a stop-on-error callback, so only mappings that some
// byte sequence really decodes to exist. The encode table is the inverse of
// the decode table; where several byte forms decode to one character, ICU's
// fromUnicode (fallbacks off) names the form code page 932 writes, and the
// other forms (NEC row 13 and NEC-selected IBM duplicates) are read as their
// bytes: decoding then encoding gives every file back byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

#include <unicode/ucnv.h>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"

namespace larkspire {
namespace codepage_detail {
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
  for (unsigned b = 0x80; b < 256; ++b) t.encode[ByteEscape(static_cast<unsigned char>(b))] = static_cast<std::uint16_t>(b);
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

std::unique_ptr<const Cp932Tables> BuildCp932() {
  auto tables = std::make_unique<Cp932Tables>();
  const ConverterPtr converter = OpenStrictConverter("windows-31j");
  FillSingles(*tables, converter.get());
  const auto sources = FillPairs(*tables, converter.get());
  FillEncode(*tables, converter.get(), sources);
  return tables;
}

}  // namespace

const Cp932Tables& Cp932() {
  static const std::unique_ptr<const Cp932Tables> tables = BuildCp932();
  return *tables;
}

}  // namespace codepage_detail

using codepage_detail::IsHighSurrogate;
using codepage_detail::IsLowSurrogate;
using codepage_detail::kNotWrittenForm;

UString DecodeCp932(std::string_view bytes) {
  const auto& t = codepage_detail::Cp932();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  UString out(n, u'\0');
  char16_t* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      i = WidenAscii(p, i, n, o);
      continue;
    }
    if (i + 1 < n) {
      const unsigned trail = p[i + 1];
      const char16_t unit = t.pair[(b << 8) | trail];
      if (unit == kNotWrittenForm) {
        // A duplicate's other form: kept as its bytes, so it is written back
        // unchanged instead of as the form cp932 prefers.
        *o++ = ByteEscape(static_cast<unsigned char>(b));
        *o++ = trail < 0x80 ? static_cast<char16_t>(trail) : ByteEscape(static_cast<unsigned char>(trail));
        i += 2;
        continue;
      }
      if (unit != 0) {
        *o++ = unit;
        i += 2;
        continue;
      }
    }
    // A lead byte whose pair does not decode is an escape; the next byte
    // starts afresh, so an ASCII byte after it is never swallowed.
    *o++ = t.single[b];
    ++i;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

// Calls sink(code) per character of `text`: the table value (one byte below
// 0x100, else a pair), or '?' when there is no cp932 form.
template <typename Sink>
void ForEachCp932Code(UStringView text, Sink&& sink) {
  const auto& t = codepage_detail::Cp932();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      sink(static_cast<std::uint16_t>(unit));
      continue;
    }
    if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      ++i;  // one character outside the BMP: none has a cp932 form
      sink(std::uint16_t{'?'});
      continue;
    }
    const std::uint16_t code = t.encode[unit];
    sink(code != 0 ? code : std::uint16_t{'?'});
  }
}

}  // namespace

std::string EncodeCp932(UStringView text) {
  std::string out;
  AppendCp932(out, text);
  return out;
}

void AppendCp932(std::string& out, UStringView text) {
  const std::size_t start = out.size();
  out.resize(start + text.size() * 2);
  char* end = EncodeCp932To(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* EncodeCp932To(char* out, UStringView text) {
  const char16_t* units = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    const std::size_t ascii = SkipAscii(units, i, n);
    out = NarrowAscii(out, units + i, ascii - i);
    i = ascii;
    if (i >= n) return out;
    // Up to the next ASCII unit (a surrogate pair stays together).
    std::size_t j = i + 1;
    while (j < n && units[j] >= 0x80) ++j;
    ForEachCp932Code(text.substr(i, j - i), [&out](std::uint16_t code) {
      if (code >= 0x100) *out++ = static_cast<char>(code >> 8);
      *out++ = static_cast<char>(code & 0xFF);
    });
    i = j;
  }
}

std::size_t Cp932Length(UStringView text) {
  // Most source lines are ASCII throughout: one byte per code unit.
  const std::size_t ascii = SkipAscii(text.data(), 0, text.size());
  std::size_t length = ascii;
  ForEachCp932Code(text.substr(ascii), [&length](std::uint16_t code) { length += code >= 0x100 ? 2 : 1; });
  return length;
}

TCodePageWarmUp::TCodePageWarmUp() {
  try {
    m_thread = std::thread([] {
      try {
        codepage_detail::Cp932();
      } catch (const std::exception&) {
        // Left unbuilt: the first use tries again and reports it.
      }
    });
  } catch (const std::system_error&) {
    // No thread: the tables are built on first use.
  }
}

TCodePageWarmUp::~TCodePageWarmUp() {
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace larkspire
