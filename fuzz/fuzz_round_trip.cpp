// Comment removal and the writer as a round trip, in every encoding the
// writer produces: the input is a file, the scanner lists its comments, the
// input ticks some of them (and sets the keep and blank-line options), the
// removal cuts them and the writer writes the rest. Then:
// - no source line comes out twice, and every line that no ticked row
//   touches comes out (unless it is blank and blank lines are deleted);
// - every line that comes out untouched (passed through, or kept whole by
//   a keep rule) comes back byte for byte: in ISO-2022-JP after at most
//   one escape sequence that puts the reader back into the set the line was
//   read in;
// - read back by the loader's decoder, every such line is the text it was.
// With leading blanks trimmed, an untouched line comes back as its bytes
// after those blanks. Rows no scan makes (overlapping, repeated, running
// past the end) go through a removal of their own: no line comes out
// twice, and the sanitizers watch every read.
// No input is excused: bytes that start no character, lone bytes, and the
// NEC and IBM duplicates that cp932 does not write all decode as byte
// escapes, which encode back as themselves. Lines cut short or rebuilt are
// not compared: cutting can join bytes into new characters (a lone lead
// byte before the code after a comment), and text holding the characters
// of an ISO-2022-JP escape sequence has no bytes that read as it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "analysis/check_list.h"
#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "convert/removal.h"
#include "convert/writer.h"
#include "convert/selection.h"
#include "fuzz_forms.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "text/encodings.h"
#include "text/jis_source.h"

namespace larkspire::fuzz {
namespace {

struct TOptions {
  bool deleteBlankLines, keepJapanese, keepJapaneseAtStart, keepSeparated, trimLeadingBlanks;
  std::uint32_t tickMask;
  std::uint64_t oddRows;  // seed of the rows no scan makes
};

// splitmix64: the odd rows from their seed.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int IntCell(const TStringGrid& grid, int col, int row) {
  const std::int64_t value = StrToIntDef(grid.CellView(col, row), 0);
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7fffffff));
}

bool IsDesignation(std::string_view bytes) { return !bytes.empty() && JisDesignationAt(bytes, 0) == bytes.size(); }

// Where the bytes of a line's text after `blanks` leading blanks start (in
// ISO-2022-JP past the escape sequences among and after the blanks).
std::size_t AfterBlanks(std::string_view bytes, std::size_t blanks, bool jis) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < bytes.size();) {
    const std::size_t escape = jis ? JisDesignationAt(bytes, i) : 0;
    if (escape != 0) {
      i += escape;
    } else if (seen < blanks && (bytes[i] == ' ' || bytes[i] == '\t')) {
      ++seen;
      ++i;
    } else {
      break;
    }
  }
  return i;
}

class TRoundTrip {
 public:
  TRoundTrip(TFuzzForms& forms, const std::string& path, const TLoadResult& loaded, const TOptions& options)
      : m_forms(forms), m_form(forms.form), m_path(path), m_loaded(loaded), m_options(options) {}

  void Run(UStringView encodingName);

 private:
  void Scan(UStringView encodingName);
  // Ticks rows by the mask, hands them to the removal; returns the lines
  // the ticked rows touch.
  std::vector<bool> Remove(TCommentRemoval& removal, const TMarkerSet& markers);
  void Check(UStringView encodingName, const TCommentRemoval& removal, const std::vector<bool>& touched,
             const std::string& written);
  // Rows that overlap, repeat or run past the end, in start-line order: no
  // line comes out twice, nothing is read outside the text.
  void OddRows(UStringView encodingName, const TMarkerSet& markers);

  TFuzzForms& m_forms;
  TForm1Controls& m_form;
  const std::string& m_path;
  const TLoadResult& m_loaded;
  TOptions m_options;
};

void TRoundTrip::Scan(UStringView encodingName) {
  // The file as the scan would load it, in the encoding under test.
  auto loaded = std::make_shared<TLoadResult>(m_loaded);
  loaded->encodingName = UString(encodingName);
  loaded->text = DecodeByEncodingName(loaded->rawBytes, encodingName);
  TScanInput input;
  input.path = m_path;
  input.stamp = GetFileStamp(m_path);
  input.modified = FileAgeText(input.stamp);
  input.loaded = std::move(loaded);
  ClearCheckList(m_form.StringGrid1);
  m_forms.host.boxes.clear();
  m_form.runningFlag = 1;
  FileScan(m_form, std::move(input));
  m_form.runningFlag = 0;
}

std::vector<bool> TRoundTrip::Remove(TCommentRemoval& removal, const TMarkerSet& markers) {
  const TStringGrid& grid = m_form.StringGrid1;
  const int count = removal.LineCount();
  const UString pair = markers.BlockPair();
  std::vector<bool> touched(static_cast<std::size_t>(count), false);
  for (int row = 1; row + 1 < grid.RowCount(); ++row) {
    if (grid.CellEquals(colMarker, row, kNoComment)) continue;
    if (((m_options.tickMask >> ((row - 1) % 32)) & 1u) == 0) continue;
    const TRemovalRow fields{IntCell(grid, colStartLine, row), IntCell(grid, colEndLine, row),
                             IntCell(grid, colStartPos, row), IntCell(grid, colEndPos, row),
                             UString(grid.CellView(colMarker, row))};
    removal.HandleRow(fields);
    const int last = fields.marker == pair ? std::min(std::max(fields.endLine, fields.startLine), count - 1)
                                           : fields.startLine;
    for (int k = fields.startLine; k <= last && k < count; ++k) touched[static_cast<std::size_t>(k)] = true;
  }
  removal.PassRest(false);
  return touched;
}

void TRoundTrip::Check(UStringView encodingName, const TCommentRemoval& removal, const std::vector<bool>& touched,
                       const std::string& written) {
  const std::string name = ToUtf8(encodingName) + ": ";
  const std::vector<UStringView>& in = removal.Lines();
  const std::vector<UStringView>& out = removal.Output();
  const bool jis = FindEncoding(encodingName).shiftState;
  const std::vector<std::string_view> sourceLines = SplitByteLines(m_loaded.rawBytes, jis);
  // In ISO-2022-JP, escape sequences after the last break read as no line.
  const bool escapesAtTheEnd = jis && sourceLines.size() == in.size() + 1;
  FUZZ_CHECK(sourceLines.size() == in.size() || escapesAtTheEnd, name + "bytes and text have as many lines");

  const std::string_view preamble = FindEncoding(encodingName).preamble;
  FUZZ_CHECK(std::string_view(written).starts_with(preamble), name + "preamble");
  const std::string_view body = std::string_view(written).substr(preamble.size());
  const std::string_view separator = LineSeparatorFor(m_loaded.lineBreakName);
  const std::vector<std::string_view> pieces = SplitAt(body, separator);
  FUZZ_CHECK(out.empty() ? body.empty() : pieces.size() == out.size(), name + "one piece per line written");
  const UString readBack = DecodeByEncodingName(body, encodingName);
  const UString wideSeparator = FromUtf8(separator);
  const std::vector<UStringView> readLines = SplitAt(UStringView(readBack), UStringView(wideSeparator));

  // Source line by where its text starts; an untouched line comes out as
  // a view of it, whole or (trimmed) up to its end.
  std::map<const char16_t*, std::size_t> lineAt;
  for (std::size_t k = 0; k < in.size(); ++k) lineAt[in[k].data()] = k;
  std::vector<bool> emitted(in.size(), false);
  std::size_t previous = 0;
  bool any = false;
  const UString& text = removal.Text();
  const std::less_equal<const char16_t*> notAfter;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Text the removal built anew lies elsewhere.
    if (out[i].data() == nullptr || !notAfter(text.data(), out[i].data()) ||
        !notAfter(out[i].data() + out[i].size(), text.data() + text.size()))
      continue;
    auto found = lineAt.upper_bound(out[i].data());
    if (found == lineAt.begin()) continue;
    const std::size_t k = (--found)->second;
    const UStringView line = in[k];
    const auto dropped = static_cast<std::size_t>(out[i].data() - line.data());
    if (dropped > line.size() || dropped + out[i].size() != line.size()) continue;
    if (dropped > 0 && !m_options.trimLeadingBlanks) continue;
    // What is left of a line after a comment ends on it is a view too; only
    // blanks are ever trimmed off an untouched line.
    if (dropped > 0 && !BlankTest(line.substr(0, dropped))) continue;
    const std::string where = name + "output line " + std::to_string(i) + " = source line " + std::to_string(k);
    FUZZ_CHECK(!any || k > previous, where + ": no line comes out twice, none out of order");
    previous = k;
    any = true;
    emitted[k] = true;
    std::string_view piece = pieces[i];
    const std::string_view source = sourceLines[k].substr(dropped == 0 ? 0 : AfterBlanks(sourceLines[k], dropped, jis));
    // A line that leaves another set in force is closed by ESC ( B.
    if (jis && piece.ends_with("\x1B(B") && !source.ends_with("\x1B(B")) piece.remove_suffix(3);
    const bool same = piece == source ||
                      (jis && piece.ends_with(source) && IsDesignation(piece.substr(0, piece.size() - source.size())));
    FUZZ_CHECK(same, where + ": " + Hex(piece) + "/ " + Hex(source));
    FUZZ_CHECK(i < readLines.size() && readLines[i] == out[i], where + ": read back");
  }
  for (std::size_t k = 0; k < in.size(); ++k) {
    if (touched[k] || emitted[k]) continue;
    // A blank line trimmed to nothing is no view of its line.
    if (m_options.trimLeadingBlanks && BlankTest(in[k])) continue;
    FUZZ_CHECK(m_options.deleteBlankLines && BlankTest(in[k]), name + "untouched line " + std::to_string(k) + " lost");
  }
}

void TRoundTrip::OddRows(UStringView encodingName, const TMarkerSet& markers) {
  TCommentRemoval removal(m_form);
  removal.Load(markers, DecodeByEncodingName(m_loaded.rawBytes, encodingName));
  const std::vector<UStringView>& in = removal.Lines();
  const auto count = static_cast<std::uint64_t>(in.size());
  std::uint64_t state = m_options.oddRows;
  std::vector<TRemovalRow> rows(Next(state) % 8);
  for (TRemovalRow& row : rows) {
    row.startLine = static_cast<int>(Next(state) % (count + 1));
    row.endLine = Next(state) % 4 == 0 ? static_cast<int>(count) : row.startLine + static_cast<int>(Next(state) % 3);
    const auto length = row.startLine < static_cast<int>(count) ? in[static_cast<std::size_t>(row.startLine)].size() : 0;
    row.startPos = static_cast<int>(Next(state) % (length + 2));
    row.endPos = static_cast<int>(Next(state) % (length + 2));
    row.marker = Next(state) % 2 == 0 ? markers.BlockPair() : markers.singleLine;
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.startLine < b.startLine; });
  for (const TRemovalRow& row : rows) removal.HandleRow(row);
  removal.PassRest(false);
  const std::vector<UStringView>& out = removal.Output();
  FUZZ_CHECK(out.size() <= in.size(), "no more lines out than in");
  std::map<const char16_t*, std::size_t> lineAt;
  for (std::size_t k = 0; k < in.size(); ++k) lineAt[in[k].data()] = k;
  std::size_t next = 0;
  for (const UStringView line : out) {
    const auto found = lineAt.find(line.data());
    if (found == lineAt.end() || in[found->second].size() != line.size()) continue;
    FUZZ_CHECK(found->second >= next, "no line comes out twice");
    next = found->second + 1;
  }
  const auto written = BuildConvertedBytes(out, encodingName, m_loaded.lineBreakName, u"NONE", false, nullptr,
                                           TSourceText{m_loaded.rawBytes, removal.Text()});
  FUZZ_CHECK(written.has_value(), "written");
}

void TRoundTrip::Run(UStringView encodingName) {
  Scan(encodingName);
  const TMarkerSet markers = LanguageLookupFor(m_form, PathToText(m_path));
  m_form.CheckBox10.SetChecked(m_options.deleteBlankLines);
  m_form.CheckBox4.SetChecked(m_options.keepJapanese);
  m_form.CheckBox8.SetChecked(m_options.keepJapaneseAtStart);
  m_form.CheckBox7.SetChecked(m_options.keepSeparated);
  m_form.CheckBox11.SetChecked(m_options.trimLeadingBlanks);
  TCommentRemoval removal(m_form);
  removal.Load(markers, DecodeByEncodingName(m_loaded.rawBytes, encodingName));
  const std::vector<bool> touched = Remove(removal, markers);
  const auto written = BuildConvertedBytes(removal.Output(), encodingName, m_loaded.lineBreakName, u"NONE", false,
                                           nullptr, TSourceText{m_loaded.rawBytes, removal.Text()});
  FUZZ_CHECK(written.has_value(), "written");
  Check(encodingName, removal, touched, *written);
  // The removal works on text: one encoding is enough for rows no scan makes.
  if (encodingName == u"SJIS" || encodingName.empty()) OddRows(encodingName, markers);
}

}  // namespace
}  // namespace larkspire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace larkspire;
  static fuzz::TFuzzForms forms;
  FuzzedDataProvider input(data, size);
  const std::string extension = forms.ChooseLanguage(input);
  const auto flags = input.ConsumeIntegral<std::uint8_t>();
  const auto tickMask = input.ConsumeIntegral<std::uint32_t>();
  const fuzz::TOptions options{(flags & 1) != 0, (flags & 2) != 0,  (flags & 4) != 0,
                               (flags & 8) != 0, (flags & 16) != 0, tickMask,
                               input.ConsumeIntegral<std::uint64_t>()};
  const auto [path, bytes] = forms.TakeFile(input, extension);
  const TLoadResult loaded = LoadTextBytes(bytes);
  if (loaded.rawBytes.empty()) return 0;
  // The names the writer produces, by codec: "" writes as "SJIS" does, and
  // "UTF8N" as "UTF8" without the mark, so each input takes one of each pair.
  const bool aliases = (flags & 32) != 0;
  for (const std::u16string_view name : {aliases ? u"" : u"SJIS", u"EUC", u"JIS", aliases ? u"UTF8N" : u"UTF8"})
    fuzz::TRoundTrip(forms, path, loaded, options).Run(name);
  return 0;
}
