#pragma once
// Loading a file into the program's text: its encoding, line-break and EOF
// names, computed on the bytes, and its text decoded losslessly to UTF-16
// with line breaks normalised.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ustring.h"

namespace larkspire {

// Files are read up to this many bytes.
inline constexpr std::size_t kMaxFileBytes = 1048576;

// Encoding name of a byte text ("SJIS", "EUC", "JIS", "UTF16", "UTF8N",
// "UTF8", "UTF32", "UTF7" or ""), from the detection code of CheckEncoding.
UString GetEncodingName(std::string_view bytes);
// Line-break name ("CRLF", "CR", "LF" or "") from the first CR and first LF.
UString GetLineBreakName(std::string_view bytes);
// EOF name ("CRLF", "CR", "LF" or "NONE") from the last two bytes.
UString GetEofName(std::string_view bytes);

// ISO-2022-JP and EUC-JP bytes to UTF-16 (each escape sets what it
// designates; SS2 is half-width katakana, SS3 JIS X 0212). Lossless.
UString JisToSjis(std::string_view bytes);
UString EucToSjis(std::string_view bytes);

// Decodes bytes by encoding name: "JIS", "EUC", "UTF8"/"UTF8N" by their
// decoders, every other name through cp932. Lossless.
UString DecodeByEncodingName(std::string_view bytes, UStringView encodingName);

// Line breaks normalised to CR LF: LF-only when `lineBreakName` is "LF",
// CR-only when "CR"; any other name leaves the bytes unchanged.
std::string NormaliseLineBreaks(std::string_view bytes, UStringView lineBreakName);

struct TLoadOptions {
  // Convert run: normalise by this name (the row's) instead of the detected one.
  std::optional<UString> lineBreakName;
  // Check run only: compute the EOF name.
  bool computeEofName = true;
  // Called now and then while normalising (the host's rate-limited pump).
  std::function<void()> pump;
};

struct TLoadResult {
  UString encodingName;   // computed while a BOM is still in place
  UString lineBreakName;  // detected (even when options.lineBreakName is set)
  UString eofName;        // empty when not computed
  std::string rawBytes;   // as read, EF BB BF dropped, line breaks normalised
  UString rawText;        // rawBytes decoded through cp932 (what Memo2 shows)
  UString text;           // rawBytes decoded by encoding name: the converted text
};

// Reads at most kMaxFileBytes of `path`. nullopt when it cannot be opened.
std::optional<TLoadResult> LoadTextFile(const std::string& path, const TLoadOptions& options = {});

}  // namespace larkspire
