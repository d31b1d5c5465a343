// The table of encoding names.
#include "text/encodings.h"

#include "platform/codepage.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

// Shift_JIS and every name the program does not convert go through cp932,
// which keeps undecodable bytes as escapes.
const TEncodingInfo kEncodings[] = {
    // name     decode       encodeLine       preamble        written shiftState
    {u"SJIS",  DecodeCp932, EncodeCp932,     "",             true,   false},
    {u"EUC",   DecodeEucJp, EncodeEucJp,     "",             true,   false},
    {u"JIS",   DecodeJis,   EncodeIso2022Jp, "",             true,   true},
    {u"UTF8",  DecodeUtf8,  EncodeUtf8,      "\xEF\xBB\xBF", true,   false},
    {u"UTF8N", DecodeUtf8,  EncodeUtf8,      "",             true,   false},
    {u"",      DecodeCp932, EncodeCp932,     "",             true,   false},
    {u"UTF16", DecodeCp932, EncodeCp932,     "",             false,  false},
    {u"UTF32", DecodeCp932, EncodeCp932,     "",             false,  false},
    {u"UTF7",  DecodeCp932, EncodeCp932,     "",             false,  false},
};

// Any other name (its `name` field is not looked at).
const TEncodingInfo kUnknownEncoding = {u"", DecodeCp932, EncodeCp932, "", false, false};

}  // namespace

const TEncodingInfo& FindEncoding(UStringView encodingName) {
  for (const auto& info : kEncodings)
    if (info.name == encodingName) return info;
  return kUnknownEncoding;
}

std::string EncodeLineByEncodingName(UStringView line, UStringView encodingName) {
  return FindEncoding(encodingName).encodeLine(line);
}

bool WriterProducesEncoding(UStringView encodingName) { return FindEncoding(encodingName).written; }

}  // namespace larkspire
