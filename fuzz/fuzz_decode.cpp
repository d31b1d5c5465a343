// Loading and decoding any bytes in every encoding: nothing is lost. Every
// encoding but ISO-2022-JP encodes its decoded text back to the bytes;
// ISO-2022-JP, whose text does not say which escapes it was read with,
// comes back through the line writer from its source, and every piece of a
// line traced back to its bytes reads as that piece.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/string_list.h"
#include "text/encodings.h"
#include "text/jis_source.h"
#include "text/text_load.h"

namespace larkspire::fuzz {
namespace {

void CheckJisPiece(const TJisSource& source, UStringView piece) {
  if (piece.empty()) return;
  const auto span = source.Find(piece);
  FUZZ_CHECK(span.has_value(), "a piece of a line is found");
  std::string alone(span->designation.empty() ? std::string_view("\x1B(B") : span->designation);
  alone += span->bytes;
  FUZZ_CHECK(DecodeJis(alone) == piece, Hex(alone));
}

// Whole lines written one after another come back as their bytes, after at
// most one escape sequence that puts the reader back into the set the line
// was read in (its bytes may have been read after escapes the lines leave
// out: within a break, or after the last one), and before an ESC ( B where
// they leave another set in force; each ends in one-byte Roman, and they
// read back as they were.
void CheckJis(std::string_view bytes, const UString& text) {
  const std::vector<UStringView> lines = SplitLineViews(text);
  const std::vector<std::string_view> byteLines = SplitByteLines(bytes, true);
  // Escape sequences after the last break read as no text, so as no line.
  FUZZ_CHECK(byteLines.size() == lines.size() || byteLines.size() == lines.size() + 1,
             "text and bytes have as many lines");
  const TJisSource source(bytes, text);
  TJisLineWriter writer(&source);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    const std::size_t before = out.size();
    writer.Append(out, lines[i]);
    std::string_view written = std::string_view(out).substr(before);
    FUZZ_CHECK(SameJisSet(JisDesignationAfter(written, "\x1B(B"), "\x1B(B"), "line " + std::to_string(i) + " ends in Roman");
    if (written.ends_with("\x1B(B") && !byteLines[i].ends_with("\x1B(B")) written.remove_suffix(3);
    const std::size_t extra = written.size() - std::min(written.size(), byteLines[i].size());
    FUZZ_CHECK(written.ends_with(byteLines[i]) && (extra == 0 || JisDesignationAt(written, 0) == extra),
               "line " + std::to_string(i) + ": " + Hex(written));
    CheckJisPiece(source, lines[i].substr(0, lines[i].size() / 2));
    CheckJisPiece(source, lines[i].substr(lines[i].size() / 3));
  }
  const UString readBack = DecodeJis(out);
  const std::vector<UStringView> readLines = SplitAt(UStringView(readBack), UStringView(u"\n"));
  FUZZ_CHECK(lines.empty() ? readBack.empty() : readLines == lines, "read back");
  // Text without escape units: encoded afresh, it reads the same.
  if (text.find(u'\x1B') == UString::npos) FUZZ_CHECK(DecodeJis(EncodeIso2022Jp(text)) == text, "ISO-2022-JP afresh");
}

void CheckLoad(std::string_view bytes) {
  const TLoadResult loaded = LoadTextBytes(std::string(bytes));
  std::string raw(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
  raw = NormaliseLineBreaks(raw, loaded.lineBreakName);
  FUZZ_CHECK(loaded.rawBytes == raw, "raw bytes");
  FUZZ_CHECK(loaded.text == DecodeByEncodingName(loaded.rawBytes, loaded.encodingName), "converted text");
  int pumps = 0;
  FUZZ_CHECK(NormaliseLineBreaks(bytes, u"LF", [&] { ++pumps; }) == NormaliseLineBreaks(bytes, u"LF"), "pumped LF");
  FUZZ_CHECK(NormaliseLineBreaks(bytes, u"CR", [&] { ++pumps; }) == NormaliseLineBreaks(bytes, u"CR"), "pumped CR");
}

}  // namespace
}  // namespace larkspire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace larkspire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::u16string_view name : fuzz::kEncodingNames) {
    const UString text = DecodeByEncodingName(bytes, name);
    if (FindEncoding(name).shiftState) {
      fuzz::CheckJis(bytes, text);
      continue;
    }
    const std::string back = EncodeLineByEncodingName(text, name);
    FUZZ_CHECK(back == bytes, ToUtf8(name) + ": " + fuzz::Hex(back));
  }
  fuzz::CheckLoad(bytes);
  return 0;
}
