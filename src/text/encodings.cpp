// The table of encoding names.
#include "text/encodings.h"

#include <algorithm>

#include "platform/codepage.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

// Shift_JIS and every name the program does not convert go through cp932,
// which keeps undecodable bytes as escapes.
const TEncodingInfo kEncodings[] = {
    // name     decode       encodeLine       preamble        written shiftState show
    {u"SJIS",  DecodeCp932, EncodeCp932,     "",             true,   false,     ShowSjisOtherForms},
    {u"EUC",   DecodeEucJp, EncodeEucJp,     "",             true,   false,     ShowEucOtherForms},
    {u"JIS",   DecodeJis,   EncodeIso2022Jp, "",             true,   true,      nullptr},
    {u"UTF8",  DecodeUtf8,  EncodeUtf8,      "\xEF\xBB\xBF", true,   false,     nullptr},
    {u"UTF8N", DecodeUtf8,  EncodeUtf8,      "",             true,   false,     nullptr},
    {u"",      DecodeCp932, EncodeCp932,     "",             true,   false,     nullptr},
    {u"UTF16", DecodeCp932, EncodeCp932,     "",             false,  false,     nullptr},
    {u"UTF32", DecodeCp932, EncodeCp932,     "",             false,  false,     nullptr},
    {u"UTF7",  DecodeCp932, EncodeCp932,     "",             false,  false,     nullptr},
};

// Any other name (its `name` field is not looked at).
const TEncodingInfo kUnknownEncoding = {u"", DecodeCp932, EncodeCp932, "", false, false, nullptr};

}  // namespace

const TEncodingInfo& FindEncoding(UStringView encodingName) {
  for (const auto& info : kEncodings)
    if (info.name == encodingName) return info;
  return kUnknownEncoding;
}

std::string EncodeLineByEncodingName(UStringView line, UStringView encodingName) {
  return FindEncoding(encodingName).encodeLine(line);
}

UString ShowByEncodingName(UStringView text, UStringView encodingName) {
  const auto show = FindEncoding(encodingName).show;
  if (show == nullptr || std::ranges::none_of(text, IsByteEscape)) return UString(text);
  return show(text);
}

bool WriterProducesEncoding(UStringView encodingName) { return FindEncoding(encodingName).written; }

}  // namespace larkspire
