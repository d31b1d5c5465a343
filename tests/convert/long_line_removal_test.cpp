// Files of one line of a few hundred thousand comment markers: checked by
// the file scan, then cut by the comment removal row by row as the convert
// run hands the rows over (such a line once took ten minutes or more).
#include <optional>
#include <string>
#include <vector>

#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "convert/removal.h"
#include "convert_test_support.h"
#include "text/text_load.h"

namespace larkspire::test {
namespace {

// An output line: `piece` `times` times over.
struct Line {
  const char16_t* piece;
  int times;
};

UString Repeat(UStringView piece, int times) {
  UString text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The rows of the check list, as the convert run reads them.
std::vector<TRemovalRow> ListedRows(const TStringGrid& grid) {
  std::vector<TRemovalRow> rows;
  for (int row = 1; row < grid.RowCount() - 1; ++row) {
    rows.push_back({static_cast<int>(StrToIntDef(grid.Cell(colStartLine, row), -1)),
                    static_cast<int>(StrToIntDef(grid.Cell(colEndLine, row), -1)),
                    static_cast<int>(StrToIntDef(grid.Cell(colStartPos, row), -1)),
                    static_cast<int>(StrToIntDef(grid.Cell(colEndPos, row), -1)), grid.Cell(colMarker, row)});
  }
  return rows;
}

TEST(LongMarkerLines, CheckedThenCut) {
  const struct {
    const char* file;
    std::string head, unit, tail;
    int count;
    bool keepRules;  // CheckBox4, CheckBox7 and CheckBox8
    std::vector<Line> expected;
  } cases[] = {
      // Never closed: cut from its start marker to the end of the file;
      // what the code-part extraction leaves of the line stays.
      {"a.c", "", "/*", "", 500000, false, {{u"*", 166666}}},
      {"a.c", "a; /*\n", "x */", " b;", 200000, false, {{u"a; ", 1}, {u" b;", 1}}},
      {"a.c", "", "\"/**/", "", 200000, false, {{u"\"/**/\"", 100000}}},
      {"a.c", "", "//", "", 524288, false, {}},
      // Every keep rule looks at the whole comment body; the separator
      // rule keeps it.
      {"a.c", "", "//", "", 524288, true, {{u"/", 1048576}}},
      {"a.xml", "<a/>", "<!-- c -->", "<b/>", 100000, false, {{u"<a/><b/>", 1}}},
      {"a.pas", "x := 1; {\n", "}", "y := 2;", 1000000, false, {{u"x := 1; ", 1}, {u"y := 2;", 1}}},
  };
  Rig rig;
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit + " x" + std::to_string(c.count) + " in " + c.file);
    std::string bytes = c.head;
    for (int i = 0; i < c.count; ++i) bytes += c.unit;
    bytes += c.tail;
    const std::string path = dir / c.file;
    WriteBytes(path, bytes);

    ClearCheckList(rig.form.StringGrid1);
    rig.form.runningFlag = 1;
    FileScan(rig.form, path);
    rig.form.runningFlag = 0;
    const std::vector<TRemovalRow> rows = ListedRows(rig.form.StringGrid1);
    ASSERT_FALSE(rows.empty());

    rig.form.CheckBox4.SetChecked(c.keepRules);
    rig.form.CheckBox7.SetChecked(c.keepRules);
    rig.form.CheckBox8.SetChecked(c.keepRules);
    const std::optional<TLoadResult> loaded = LoadTextFile(path);
    ASSERT_TRUE(loaded);
    TCommentRemoval removal(rig.form);
    removal.Load(LanguageLookupFor(rig.form, PathToText(path)), loaded->text);
    for (const TRemovalRow& row : rows) removal.HandleRow(row);
    removal.PassRest(true);

    ASSERT_EQ(removal.Output().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const UStringView got = removal.Output()[i];
      EXPECT_TRUE(got == Repeat(c.expected[i].piece, c.expected[i].times))
          << "line " << i << ": " << got.size() << " units, starting [" << ToUtf8(got.substr(0, 20)) << "]";
    }
  }
}

}  // namespace
}  // namespace larkspire::test
