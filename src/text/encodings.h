#pragma once
// The encoding names of the check list and what each means: how a file of
// that name decodes, how the writer encodes a line of it, what it writes
// first, whether the writer produces it at all, and how its text is shown.

#include <string>
#include <string_view>

#include "platform/ustring.h"

namespace larkspire {

struct TEncodingInfo {
  std::u16string_view name;
  // Bytes -> UTF-16, lossless.
  UString (*decode)(std::string_view bytes);
  // One line (no line break inside) -> bytes; every line on its own.
  std::string (*encodeLine)(UStringView line);
  // Written at the start of a file ("UTF8": EF BB BF).
  std::string_view preamble;
  // The writer saves converted lines in this encoding; files of the other
  // names are copied unchanged.
  bool written;
  // What a byte means depends on escape sequences met before it, on earlier
  // lines too (ISO-2022-JP): the writer follows that state from line to
  // line (text/jis_source.h).
  bool shiftState;
  // Decoded text -> the text shown for it, where `decode` keeps codes of a
  // character's other form as their bytes; null when the text shows as it is.
  UString (*show)(UStringView text);
};

// The row of `encodingName`. A name outside the table gets the row of an
// unknown name: cp932 both ways, not written.
const TEncodingInfo& FindEncoding(UStringView encodingName);

// `line` encoded as the writer writes it for `encodingName` ("UTF8" and
// "UTF8N" UTF-8, "EUC" EUC-JP, "JIS" ISO-2022-JP starting and ending in
// ASCII, anything else cp932). The preamble is not included.
std::string EncodeLineByEncodingName(UStringView line, UStringView encodingName);

// `text` (decoded by `encodingName`) as the window, its text views and JSON
// lines show it: "EUC" by ShowEucOtherForms, "SJIS" by ShowSjisOtherForms,
// any other name unchanged. Display only: what is written comes from the
// decoded text, never from this.
UString ShowByEncodingName(UStringView text, UStringView encodingName);

// True for "", "SJIS", "EUC", "JIS", "UTF8" and "UTF8N".
bool WriterProducesEncoding(UStringView encodingName);

}  // namespace larkspire
