// Code page 932 <-> UTF-16 through tables taken from ICU's "windows-31j"
// when the program was built (codepage_build.cpp says how).
#include <cstdint>

#include "platform/codepage.h"
#include "platform/codepage_tables.h"

namespace larkspire {

using codepage_detail::IsHighSurrogate;
using codepage_detail::IsLowSurrogate;
using codepage_detail::kNotWrittenForm;

UString DecodeCp932(std::string_view bytes) {
  const auto& t = codepage_detail::kCp932Tables;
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
        // unchanged instead of as the form cp932 prefers. Both bytes are
        // escapes: an ASCII trail ("\" in ED 5C) is no character of the
        // text, and must not escape a quote or open a comment.
        *o++ = ByteEscape(static_cast<unsigned char>(b));
        *o++ = ByteEscape(static_cast<unsigned char>(trail));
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

char16_t Cp932OtherForm(unsigned char lead, unsigned char trail) {
  const auto& t = codepage_detail::kCp932Tables;
  const unsigned code = (unsigned{lead} << 8u) | trail;
  return t.pair[code] == kNotWrittenForm ? t.anyPair[code] : char16_t{0};
}

namespace {

// Calls sink(code) per character of `text`: the table value (one byte below
// 0x100, else a pair), or '?' when there is no cp932 form.
template <typename Sink>
void ForEachCp932Code(UStringView text, Sink&& sink) {
  const auto& t = codepage_detail::kCp932Tables;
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

bool FitsCp932(UStringView text) {
  if (SkipAscii(text.data(), 0, text.size()) == text.size()) return true;
  // Exact: some characters have a code that reads back as another.
  return DecodeCp932(EncodeCp932(text)) == text;
}

std::size_t Cp932Length(UStringView text) {
  // Most source lines are ASCII throughout: one byte per code unit.
  const std::size_t ascii = SkipAscii(text.data(), 0, text.size());
  std::size_t length = ascii;
  ForEachCp932Code(text.substr(ascii), [&length](std::uint16_t code) { length += code >= 0x100 ? 2 : 1; });
  return length;
}

}  // namespace larkspire
