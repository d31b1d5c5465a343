#pragma once
// Loading a file into the program's text: its encoding, line-break and EOF
// names, computed on the bytes, and its text decoded losslessly to UTF-16
// with line breaks normalised.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/ustring.h"

namespace larkspire {

// Files are read up to this many bytes.
inline constexpr std::size_t kMaxFileBytes = 1048576;

// Encoding name of a byte text ("SJIS", "EUC", "JIS", "UTF16", "UTF8N",
// "UTF8", "UTF32", "UTF7" or ""), from the detection code of CheckEncoding
// on all of `bytes` (zero bytes included). Empty input gives "".
UString GetEncodingName(std::string_view bytes);
// Line-break name ("CRLF", "CR", "LF" or "") from the first CR and first LF
// byte, wherever they stand: "CRLF" when the first LF directly follows the
// first CR, "CR" / "LF" when only that one occurs, "" otherwise.
UString GetLineBreakName(std::string_view bytes);
// EOF name ("CRLF", "CR", "LF" or "NONE"): the line-break rule applied to
// the last two bytes; "NONE" when it names nothing (empty input included).
UString GetEofName(std::string_view bytes);

// ISO-2022-JP ("JIS") and EUC-JP bytes to UTF-16 (each escape sets what it
// designates, and the designation holds across line breaks; SS2 is
// half-width katakana, SS3 JIS X 0212). JIS X 0208 reads as through the
// Shift_JIS arithmetic and cp932. Lossless: bytes above 0x7F that start no
// character are escapes, unknown escape sequences and bytes below 0x80
// that start no character are kept as themselves.
UString DecodeJis(std::string_view bytes);
UString DecodeEucJp(std::string_view bytes);
// Text decoded by DecodeEucJp, for display: each code that DecodeEucJp kept
// as escapes because its character is written with another code (NEC row 13
// duplicates, JIS X 0212 codes of JIS X 0208 characters) becomes that
// character. Other escapes and all other units stay as they are.
UString ShowEucOtherForms(UStringView text);
// Text decoded by DecodeCp932 from Shift_JIS, for display: each
// NEC-selected IBM extension code (lead byte ED or EE), which DecodeCp932
// keeps as its bytes because cp932 writes its character with another code,
// becomes that character. Other escapes and all other units stay as they are.
UString ShowSjisOtherForms(UStringView text);

// Decodes bytes by encoding name: "JIS", "EUC", "UTF8"/"UTF8N" by their
// decoders, every other name through cp932. Lossless.
UString DecodeByEncodingName(std::string_view bytes, UStringView encodingName);

// Line breaks normalised to CR LF: LF-only when `lineBreakName` is "LF",
// CR-only when "CR"; any other name leaves the bytes unchanged.
std::string NormaliseLineBreaks(std::string_view bytes, UStringView lineBreakName);
// The same, calling `pump` (when set) now and then on the way.
std::string NormaliseLineBreaks(std::string_view bytes, UStringView lineBreakName, const std::function<void()>& pump);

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
  UString text;           // rawBytes decoded by encoding name: the converted text

  // The text as the text views show it: decoded by the file's own encoding,
  // codes kept as their bytes shown as their characters (ShowByEncodingName).
  UString ShownText() const;
};

// Reads at most kMaxFileBytes of `path`. nullopt when it cannot be opened.
std::optional<TLoadResult> LoadTextFile(const std::string& path, const TLoadOptions& options = {});
// The load of bytes already read (whole: a zero byte is an ordinary byte).
TLoadResult LoadTextBytes(std::string bytes, const TLoadOptions& options = {});

}  // namespace larkspire
