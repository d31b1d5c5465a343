// Lines of many comment markers (a line of 500,000 "/*" once took the
// code-part extraction ten minutes): the extraction against a plain model
// of it on every short line over a few marker alphabets, then lines of a
// few hundred thousand markers through the extraction and the file scan,
// which pumps events between the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "analysis/scan_test_support.h"
#include "platform/codepage.h"

namespace larkspire {
namespace {

using scantest::Rig;
using scantest::TempDir;
using scantest::WriteBytes;

// The model searches the rest of the line afresh on every pass, quotes
// counted from the rest's first character, and every string-literal test
// counts quotes from the line's first character: quadratic, and plainly
// what the extraction has to give.
int ModelSearch(UStringView text, UStringView marker) {
  if (text.empty() || marker.empty()) return 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!inString && text.substr(i, marker.size()) == marker) return static_cast<int>(i) + 1;
    if (text[i] == u'"' && (i == 0 || text[i - 1] != u'\\')) inString = !inString;
  }
  return 0;
}

bool ModelOutsideLiteral(UStringView line, int pos, int end) {
  const int length = static_cast<int>(line.size());
  if (length < 3 || length < pos || pos <= 0) return true;
  bool inString = false;
  for (int i = 0; i < pos - 1; ++i) {
    if (line[i] == u'"' && (i == 0 || line[i - 1] != u'\\')) inString = !inString;
  }
  if (!inString || length < end) return true;
  for (int i = end; i < length - 1; ++i) {
    if (line[i] == u'"' && (i == end || line[i - 1] != u'\\')) return false;
  }
  return true;
}

struct Extraction {
  bool endsOutside = true;
  UString code;
};

Extraction ModelExtraction(UStringView line, const TMarkerSet& m, bool startsInBlock) {
  Extraction out;
  std::size_t offset = 0;
  auto counted = [&](int at, UStringView marker) {
    const int pos = static_cast<int>(offset) + at;
    return at > 0 && ModelOutsideLiteral(line, pos, pos + static_cast<int>(Cp932Length(marker))) ? at : 0;
  };
  for (;;) {
    if (offset >= line.size()) break;
    const UStringView rest = line.substr(offset);
    const int startAt = counted(ModelSearch(rest, m.blockStart), m.blockStart);
    const int singleAt = counted(ModelSearch(rest, m.singleLine), m.singleLine);
    if (startAt > 0 && (singleAt == 0 || startAt < singleAt)) {
      out.code += rest.substr(0, static_cast<std::size_t>(startAt - 1));
      const std::size_t after = static_cast<std::size_t>(startAt - 1) + m.blockStart.size();
      const int found = after < rest.size() ? ModelSearch(rest.substr(after), m.blockEnd) : 0;
      const int endAt = counted(found > 0 ? static_cast<int>(after) + found : 0, m.blockEnd);
      if (endAt == 0) {
        out.endsOutside = false;
        break;
      }
      offset += static_cast<std::size_t>(endAt - 1) + m.blockEnd.size();
      out.endsOutside = true;
      continue;
    }
    const int endAt = counted(ModelSearch(rest, m.blockEnd), m.blockEnd);
    if (endAt > 0 && (singleAt == 0 || endAt < singleAt || (singleAt < endAt && startsInBlock))) {
      offset += static_cast<std::size_t>(endAt - 1) + m.blockEnd.size();
      out.endsOutside = true;
      continue;
    }
    out.code += singleAt > 0 ? rest.substr(0, static_cast<std::size_t>(singleAt - 1)) : rest;
    break;
  }
  if (startsInBlock && out.endsOutside && ModelSearch(line, m.blockEnd) == 0) out.endsOutside = false;
  return out;
}

Extraction Extract(UStringView line, const TMarkerSet& markers, bool startsInBlock) {
  Extraction out;
  out.endsOutside = CodePartExtraction(line, markers, startsInBlock, out.code);
  return out;
}

// Stops at the first line that differs, naming it.
void ExpectSameAsModel(UStringView line, const TMarkerSet& markers, bool& same) {
  for (const bool startsInBlock : {false, true}) {
    const Extraction want = ModelExtraction(line, markers, startsInBlock);
    const Extraction got = Extract(line, markers, startsInBlock);
    if (got.endsOutside == want.endsOutside && got.code == want.code) continue;
    ADD_FAILURE() << "line [" << ToUtf8(line) << "] starts in block " << startsInBlock << ": got "
                  << got.endsOutside << " [" << ToUtf8(got.code) << "], want " << want.endsOutside << " ["
                  << ToUtf8(want.code) << "]";
    same = false;
    return;
  }
}

struct Alphabet {
  const char* name;
  TMarkerSet markers;
  std::vector<UString> pieces;  // lines are every sequence of these
  int longest;                  // pieces per line, at most
};

TEST(LongMarkerLines, EveryShortLineMatchesTheModel) {
  const Alphabet alphabets[] = {
      {"C", {u"/*", u"*/", u"//"}, {u"/", u"*", u"\"", u"\\", u"x"}, 7},
      {"XML", {u"<!--", u"-->", u"//"}, {u"<!--", u"-->", u"-", u"\"", u"\\", u"/"}, 5},
      {"Pascal", {u"{", u"}", u"//"}, {u"{", u"}", u"/", u"\"", u"\\"}, 7},
      {"Ruby", {u"=begin", u"=end", u"#"}, {u"=begin", u"=end", u"=", u"#", u"\"", u"\\"}, 5},
      // Markers of two cp932 bytes per character: the literal test's end.
      {"full-width", {u"【", u"】", u"＃"}, {u"【", u"】", u"＃", u"\"", u"\\"}, 6},
      // Markers that are quotes themselves.
      {"quote markers", {u"\"\"\"", u"\"\"\"", u"#"}, {u"\"", u"\\", u"#", u"x"}, 8},
      {"no block markers", {u"", u"", u"#"}, {u"#", u"\"", u"\\", u"x"}, 6},
      // An end marker ending in a backslash: the rest after it starts with
      // a quote that the line as a whole does not count.
      {"backslash end marker", {u"/*", u"*\\", u"//"}, {u"/", u"*", u"\\", u"\"", u"x"}, 7},
  };
  for (const Alphabet& alphabet : alphabets) {
    SCOPED_TRACE(alphabet.name);
    bool same = true;
    std::vector<std::size_t> digits;
    while (same && static_cast<int>(digits.size()) <= alphabet.longest) {
      UString line;
      for (const std::size_t d : digits) line += alphabet.pieces[d];
      ExpectSameAsModel(line, alphabet.markers, same);
      // Next sequence: count in base pieces.size(), one digit more on wrap.
      std::size_t k = 0;
      while (k < digits.size() && ++digits[k] == alphabet.pieces.size()) digits[k++] = 0;
      if (k == digits.size()) digits.push_back(0);
    }
  }
}

TEST(LongMarkerLines, RepeatedMarkersMatchTheModel) {
  const struct {
    const char16_t* ext;
    const char16_t* unit;
  } units[] = {
      {u"c", u"/*"},      {u"c", u"x */"},   {u"c", u"\"/*"},    {u"c", u"\"*/"},      {u"c", u"//"},
      {u"c", u"/* \" */"}, {u"c", u"\"/**/"}, {u"c", u"\\\"/*"},  {u"c", u"/*\"*/\\\""}, {u"c", u"a/**/"},
      {u"xml", u"<!--"},  {u"xml", u"-->"},  {u"xml", u"<!-- \" -->"},                 {u"pas", u"{"},
      {u"pas", u"}"},     {u"pas", u"\"{}"}, {u"rb", u"=begin =end"},
  };
  const UString heads[] = {u"", u"\"", u"\\\"", u"a */ "};
  Rig rig;
  for (const auto& u : units) {
    const TMarkerSet markers = LanguageLookupFor(rig.form, u"f." + UString(u.ext));
    for (const UString& head : heads) {
      for (const int count : {1, 2, 3, 4, 5, 6, 7, 50, 333}) {
        UString line = head;
        for (int i = 0; i < count; ++i) line += u.unit;
        bool same = true;
        ExpectSameAsModel(line, markers, same);
      }
    }
  }
}

// A line of `count` copies of `unit`.
UString Repeat(UStringView unit, int count) {
  UString line;
  line.reserve(unit.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) line += unit;
  return line;
}

TEST(LongMarkerLines, ExtractionOfAFewHundredThousandMarkers) {
  // The code text is `piece` `times` times over.
  const struct {
    const char16_t* ext;
    const char16_t* unit;
    int count;
    bool startsInBlock;
    bool endsOutside;
    const char16_t* piece;
    int times;
  } cases[] = {
      // Every third start marker's "*" is left between two comments, and
      // the last start marker is never closed.
      {u"c", u"/*", 500000, false, false, u"*", 166666},
      {u"c", u"x */", 200000, true, true, u"", 0},
      {u"c", u"x */", 200000, false, true, u"", 0},
      // The first start marker outside a literal is never closed.
      {u"c", u"\"/*", 300000, false, false, u"\"/*\"", 1},
      {u"c", u"\"*/", 300000, true, true, u"", 0},
      {u"c", u"//", 524288, false, true, u"", 0},
      {u"c", u"//", 524288, true, false, u"", 0},
      {u"c", u"/* \" */", 200000, false, true, u"", 0},
      {u"c", u"\"/**/", 200000, false, true, u"\"/**/\"", 100000},
      {u"c", u"a/**/", 250000, false, true, u"a", 250000},
      {u"xml", u"<!--", 250000, false, false, u"", 0},
      {u"xml", u"<!-- -->", 125000, false, true, u"", 0},
      {u"xml", u"x -->", 200000, true, true, u"", 0},
      {u"pas", u"{", 500000, false, false, u"", 0},
      {u"pas", u"}", 500000, true, true, u"", 0},
      {u"pas", u"{x}", 300000, false, true, u"", 0},
      {u"pas", u"\"{", 300000, false, false, u"\"{\"", 1},
  };
  Rig rig;
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.unit) + " x" + std::to_string(c.count) + " ." + ToUtf8(c.ext) +
                 (c.startsInBlock ? " in block" : ""));
    const UString line = Repeat(c.unit, c.count);
    const Extraction got = Extract(line, LanguageLookupFor(rig.form, u"f." + UString(c.ext)), c.startsInBlock);
    EXPECT_EQ(got.endsOutside, c.endsOutside);
    EXPECT_TRUE(got.code == Repeat(c.piece, c.times)) << "code of " << got.code.size() << " units";
  }
}

TEST(LongMarkerLines, FileScanOfAOneLineFile) {
  // Rows as start line|end line|start pos|end pos|mark|marker.
  const struct {
    const char* file;
    std::string head;
    std::string unit;
    int count;
    std::vector<std::string> rows;
  } cases[] = {
      {"a.c", "", "/*", 500000, {"0|1|1|0|1|/* */"}},
      {"a.c", "/*\n", "x */", 200000, {"0|1|1|3|1|/* */"}},
      {"a.c", "", "\"/*", 300000, {"0|1|5|0|1|/* */"}},
      {"a.c", "", "\"/**/", 200000, {"0|0|7|9|1|/* */"}},
      {"a.c", "", "//", 524288, {"0|0|1|1048576|1|//"}},
      {"a.xml", "", "<!--", 250000, {"0|1|1|0|1|<!-- -->"}},
      {"a.xml", "<!--\n", "x -->", 200000, {"0|1|1|3|1|<!-- -->"}},
      {"a.pas", "", "{", 1000000, {"0|1|1|0|1|{ }"}},
      {"a.pas", "{\n", "}", 1000000, {"0|1|1|1|1|{ }"}},
  };
  Rig rig;
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit + " x" + std::to_string(c.count) + " in " + c.file);
    std::string bytes = c.head;
    for (int i = 0; i < c.count; ++i) bytes += c.unit;
    const std::string path = dir / c.file;
    WriteBytes(path, bytes);
    ClearCheckList(rig.form.StringGrid1);
    rig.form.runningFlag = 1;
    FileScan(rig.form, path);
    rig.form.runningFlag = 0;
    EXPECT_EQ(rig.Rows(), c.rows);
  }
}

// The extraction leaves pumping to its callers: the scan pumps before every
// line, with the whole code of the line before stored in the form, however
// many markers that line held.
TEST(LongMarkerLines, TheScanPumpsBetweenTheLines) {
  const int count = 50000;
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += ToUtf8(Repeat(u"a/**/", count)) + "\n";
  bytes += "x; // last";
  Rig rig;
  TempDir dir;
  const std::string path = dir / "long.c";
  WriteBytes(path, bytes);
  const UString code = Repeat(u"a", count);
  int empty = 0, whole = 0, other = 0;
  rig.host.onProcessMessages = [&] {
    const UString& stored = rig.form.codePartText;
    if (stored.empty()) ++empty;
    else if (stored == code) ++whole;
    else ++other;
  };
  ClearCheckList(rig.form.StringGrid1);
  rig.form.runningFlag = 1;
  FileScan(rig.form, path);
  rig.form.runningFlag = 0;
  rig.host.onProcessMessages = nullptr;
  EXPECT_GE(empty, 1);  // before line 1
  EXPECT_GE(whole, 3);  // before lines 2, 3 and 4
  EXPECT_EQ(other, 0);  // never a line's code in part
  EXPECT_EQ(rig.form.codePartText, u"x; ");
  EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"0|0|2|4|1|/* */", "1|1|2|4|1|/* */", "2|2|2|4|1|/* */",
                                                  "3|3|4|10|1|//"}));
}

}  // namespace
}  // namespace larkspire
