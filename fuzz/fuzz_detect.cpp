// Encoding detection on any bytes: the detection code, the byte-order
// mark, the four counting validators and the three names keep their
// contracts, with and without an ignore set (taken from the first byte).
#include <cstdint>

#include "fuzz_support.h"
#include "text/encode_detect.h"
#include "text/text_load.h"

namespace larkspire::fuzz {
namespace {

using Validator = bool (*)(std::string_view, std::int32_t&, TIgnoreEncodes);

void CheckValidators(std::string_view bytes, TIgnoreEncodes ignore) {
  const struct {
    Validator validate;
    TIgnoreEncode member;
  } validators[] = {{IsUTF8, ieUTF8}, {IsSJIS, ieSJIS}, {IsEUC, ieEUC}, {IsUTF7, ieUTF7}};
  const auto limit = static_cast<std::int64_t>(2 * bytes.size());
  for (const auto& v : validators) {
    // The counter is only ever added to.
    constexpr std::int32_t kStart = 7;
    std::int32_t count = kStart;
    const bool valid = v.validate(bytes, count, ignore);
    if (ignore.Contains(v.member)) {
      FUZZ_CHECK(!valid && count == kStart, "an ignored validator answers false and counts nothing");
      continue;
    }
    FUZZ_CHECK(count >= kStart && count - kStart <= limit, std::to_string(count));
  }
}

void CheckDetection(std::string_view bytes, TIgnoreEncodes ignore) {
  const std::int32_t code = CheckEncoding(bytes, ignore);
  FUZZ_CHECK(code >= kEncUndetermined && code <= kEncUTF7, std::to_string(code));
  const TBOMType bom = BOMCheck(bytes, ignore);
  FUZZ_CHECK(bom <= bt32BE, std::to_string(bom));
  if (ignore.Contains(ieBOM)) FUZZ_CHECK(bom == btNone, "ieBOM");
  if (ignore.Contains(ieJIS)) FUZZ_CHECK(!IsJIS(bytes, ignore), "ieJIS");
  if (IsJIS(bytes, ignore) && bom == btNone) FUZZ_CHECK(code == kEncJIS, std::to_string(code));
  CheckValidators(bytes, ignore);

  // The stream form: size 0, a negative size, or one past the end examine
  // everything; a shorter size examines that many bytes.
  TMemoryStream stream{std::string(bytes)};
  const auto size = static_cast<std::int64_t>(bytes.size());
  for (const std::int64_t whole : {std::int64_t{0}, std::int64_t{-1}, size + 1})
    FUZZ_CHECK(CheckEncoding(stream, whole, ignore) == code, std::to_string(whole));
  if (size > 1) {
    const std::int64_t part = size / 2;
    FUZZ_CHECK(CheckEncoding(stream, part, ignore) == CheckEncoding(bytes.substr(0, static_cast<std::size_t>(part)), ignore),
               std::to_string(part));
  }
}

void CheckNames(std::string_view bytes) {
  const UString encoding = GetEncodingName(bytes);
  const std::int32_t code = CheckEncoding(bytes);
  const bool named = code >= kEncSJIS && code <= kEncUTF7;
  FUZZ_CHECK(named != encoding.empty(), std::to_string(code));
  const UString lineBreak = GetLineBreakName(bytes);
  FUZZ_CHECK(lineBreak == u"CRLF" || lineBreak == u"CR" || lineBreak == u"LF" || lineBreak.empty(), "line-break name");
  const UString eof = GetEofName(bytes);
  FUZZ_CHECK(eof == u"CRLF" || eof == u"CR" || eof == u"LF" || eof == u"NONE", "EOF name");
  // Only the last two bytes name the end.
  if (bytes.size() > 2) FUZZ_CHECK(GetEofName(bytes.substr(bytes.size() - 2)) == eof, "EOF name of the tail");
  if (bytes.ends_with("\r\n")) FUZZ_CHECK(eof == u"CRLF", "CR LF at the end");
}

}  // namespace
}  // namespace larkspire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace larkspire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::CheckDetection(bytes, {});
  if (!bytes.empty()) {
    TIgnoreEncodes ignore;
    ignore.bits = static_cast<std::uint8_t>(data[0] & 0x3F);
    fuzz::CheckDetection(bytes, ignore);
  }
  fuzz::CheckNames(bytes);
  return 0;
}
