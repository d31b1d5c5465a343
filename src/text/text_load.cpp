// Loading a file: its three names, line-break normalisation and decoding.
#include "text/text_load.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/files.h"
#include "text/encode_detect.h"
#include "text/encodings.h"

namespace larkspire {
namespace {

// Encoding name by detection code (index); any other code gives "".
constexpr std::u16string_view kNameByDetectionCode[] = {
    u"SJIS",   // 0
    u"EUC",    // 1
    u"JIS",    // 2
    u"UTF16",  // 3 little-endian
    u"UTF16",  // 4 big-endian
    u"UTF8N",  // 5
    u"UTF8",   // 6
    u"UTF32",  // 7 little-endian
    u"UTF32",  // 8 big-endian
    u"UTF7",   // 9
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// How many bytes normalisation handles between two calls of the pump.
constexpr std::size_t kPumpEvery = 16384;

// 1-based position of the first `byte`; 0 when there is none.
std::size_t FirstPosition(std::string_view bytes, char byte) {
  const std::size_t at = bytes.find(byte);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The line-break rule on the first CR and the first LF; "" when it names
// nothing.
UStringView NameLineBreak(std::string_view bytes) {
  const std::size_t cr = FirstPosition(bytes, '\r');
  const std::size_t lf = FirstPosition(bytes, '\n');
  if (cr >= 1 && lf == cr + 1) return u"CRLF";
  if (lf == 0 && cr >= 1) return u"CR";
  if (cr == 0 && lf >= 1) return u"LF";
  return u"";
}

// Number of `byte` in `bytes`, counted in blocks with a 32-bit counter,
// which the compiler vectorises (std::count does not, here).
std::size_t CountByte(std::string_view bytes, char byte) {
  constexpr std::size_t kBlock = 1u << 20;
  std::size_t total = 0;
  for (std::size_t start = 0; start < bytes.size(); start += kBlock) {
    const std::size_t end = std::min(bytes.size(), start + kBlock);
    std::uint32_t count = 0;
    for (std::size_t i = start; i < end; ++i) count += bytes[i] == byte ? 1u : 0u;
    total += count;
  }
  return total;
}

// Copies `length` bytes to `out`, each `single` byte as CR LF; returns the
// end of what was written.
char* ExpandBreaks(const char* p, std::size_t length, char single, char* out) {
  const char* const end = p + length;
  while (p < end) {
    const auto* hit = static_cast<const char*>(std::memchr(p, single, static_cast<std::size_t>(end - p)));
    const char* stop = hit != nullptr ? hit : end;
    std::memcpy(out, p, static_cast<std::size_t>(stop - p));
    out += stop - p;
    if (hit == nullptr) break;
    *out++ = '\r';
    *out++ = '\n';
    p = hit + 1;
  }
  return out;
}

}  // namespace

UString GetEncodingName(std::string_view bytes) {
  const std::int32_t code = CheckEncoding(bytes);
  if (code < 0 || static_cast<std::size_t>(code) >= std::size(kNameByDetectionCode)) return UString();
  return UString(kNameByDetectionCode[static_cast<std::size_t>(code)]);
}

UString GetLineBreakName(std::string_view bytes) { return UString(NameLineBreak(bytes)); }

UString GetEofName(std::string_view bytes) {
  const std::string_view tail = bytes.substr(bytes.size() >= 2 ? bytes.size() - 2 : 0);
  const UStringView name = NameLineBreak(tail);
  return UString(name.empty() ? u"NONE" : name);
}

UString DecodeByEncodingName(std::string_view bytes, UStringView encodingName) {
  return FindEncoding(encodingName).decode(bytes);
}

std::string NormaliseLineBreaks(std::string_view bytes, UStringView lineBreakName) {
  return NormaliseLineBreaks(bytes, lineBreakName, {});
}

std::string NormaliseLineBreaks(std::string_view bytes, UStringView lineBreakName, const std::function<void()>& pump) {
  char single = 0;
  if (lineBreakName == u"LF") single = '\n';
  else if (lineBreakName == u"CR") single = '\r';
  else return std::string(bytes);

  std::string out(bytes.size() + CountByte(bytes, single), '\0');
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  char* o = out.data();
  for (std::size_t chunk = 0; chunk < n; chunk += kPumpEvery) {
    if (pump) pump();
    o = ExpandBreaks(p + chunk, std::min(kPumpEvery, n - chunk), single, o);
  }
  return out;
}

UString ShowSjisOtherForms(UStringView text) {
  UString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // DecodeCp932 reads pairs from the left, and a pair it keeps as bytes
    // comes out as two escapes; reading the same way keeps to its pairs.
    if (IsByteEscape(unit) && i + 1 < text.size() && IsByteEscape(text[i + 1])) {
      const unsigned char lead = EscapedByte(unit);
      const unsigned char trail = EscapedByte(text[i + 1]);
      if (const char16_t character = Cp932OtherForm(lead, trail); character != 0) {
        // Only the NEC-selected IBM codes; other duplicates stay as bytes.
        if (lead == 0xED || lead == 0xEE) {
          out.push_back(character);
        } else {
          out.push_back(unit);
          out.push_back(text[i + 1]);
        }
        ++i;
        continue;
      }
    }
    out.push_back(unit);
  }
  return out;
}

UString TLoadResult::ShownText() const { return ShowByEncodingName(text, encodingName); }

TLoadResult LoadTextBytes(std::string bytes, const TLoadOptions& options) {
  TLoadResult result;
  result.encodingName = GetEncodingName(bytes);
  if (std::string_view(bytes).starts_with(kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
  result.lineBreakName = GetLineBreakName(bytes);
  if (options.computeEofName) result.eofName = GetEofName(bytes);
  const UStringView normaliseBy = options.lineBreakName ? UStringView(*options.lineBreakName) : UStringView(result.lineBreakName);
  if (normaliseBy == u"LF" || normaliseBy == u"CR") bytes = NormaliseLineBreaks(bytes, normaliseBy, options.pump);
  result.rawBytes = std::move(bytes);
  result.text = FindEncoding(result.encodingName).decode(result.rawBytes);
  return result;
}

std::optional<TLoadResult> LoadTextFile(const std::string& path, const TLoadOptions& options) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, kMaxFileBytes)) return std::nullopt;
  return LoadTextBytes(std::move(bytes), options);
}

}  // namespace larkspire
