// ISO-2022-JP files through a real check run and convert run: a designation
// that a removed comment left open must not change how the lines after it
// read, every kept line reads back as it read in the source, as the very
// bytes it was read from where it is kept whole, and ends in one-byte
// Roman (a reader such as iconv refuses a line left in another set).
#include "convert_test_support.h"
#include "platform/string_list.h"
#include "text/text_load.h"

namespace larkspire::test {
namespace {

#define ESC "\x1B"

struct Case {
  const char* name;
  std::string source;
  std::string converted;
  int untickLine = -1;  // the row starting on this line stays (unticked)
  bool trim = false;    // CheckBox11
};

const Case kCases[] = {
    {"ESC $ B left open in a removed // comment",
     "int a; // " ESC "$B$3$l\r\nint b;\r\n",
     "int a; \r\n" ESC "$Bint b;" ESC "(B\r\n"},
    {"ESC $ @ left open, closed by ESC ( J on the next kept line: the source's own spellings come back",
     "a; // " ESC "$@$3\r\nb;" ESC "(J\r\nc;\r\n",
     "a; \r\n" ESC "$@b;" ESC "(J\r\nc;\r\n"},
    {"ESC ( I (half-width katakana) left open in a removed comment",
     "a; // " ESC "(I12\r\nb;\r\n",
     "a; \r\n" ESC "(Ib;" ESC "(B\r\n"},
    {"ESC $ B left open in a removed block comment over lines",
     "int a; /* " ESC "$B$3$l\r\n*/\r\nint b;\r\n",
     "int a; \r\n" ESC "$Bint b;" ESC "(B\r\n"},
    {"a block comment over lines that closes its own designation: nothing to re-designate",
     "a; /* " ESC "$B$3" ESC "(B\r\n*/ b;\r\nc;\r\n",
     "a; \r\n b;\r\nc;\r\n"},
    {"lines untouched by any cut keep their bytes, ESC $ @, ESC ( J and ESC ( I included",
     ESC "$@$3$l" ESC "(J\r\nx; // c\r\n" ESC "(I12" ESC "(B y\r\n",
     ESC "$@$3$l" ESC "(J\r\nx; \r\n" ESC "(I12" ESC "(B y\r\n"},
    {"a comment kept (unticked) keeps the designation it leaves open, and the line after it its bytes",
     "x; // y\r\na; // " ESC "$B$3$l\r\nb;\r\n",
     "x; \r\na; // " ESC "$B$3$l" ESC "(B\r\n" ESC "$Bb;" ESC "(B\r\n", 1},
    {"the code in front of a removed comment, on a line read in JIS X 0208 first",
     "a; // " ESC "$B$3\r\n$l" ESC "(B b; // c\r\n",
     "a; \r\n" ESC "$B$l" ESC "(B b; \r\n"},
    {"code rebuilt around a block comment is encoded afresh, after a return to ASCII",
     "a; // c\r\nb;" ESC "$B$3\r\n" ESC "(Bx; /* c */ y;\r\n",
     "a; \r\nb;" ESC "$B$3" ESC "(B\r\nx;  y;\r\n"},
    {"leading blanks trimmed from a line read in JIS X 0208",
     "a; // " ESC "$B$3$l\r\n  int b;\r\n",
     "a; \r\n" ESC "$Bint b;" ESC "(B\r\n", -1, true},
};

TEST(JisWriter, KeptLinesReadBackAsTheyReadInTheSource) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "src/a.c", c.source);
    Rig rig;
    rig.SetFolders(dir / "src", dir / "dst");
    rig.form.CheckBox11.SetChecked(c.trim);
    rig.form.BitBtn3.Click();
    TStringGrid& grid = rig.form.StringGrid1;
    ASSERT_GT(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(colEncoding, 1), u"JIS");
    for (int row = 1; row < grid.RowCount(); ++row) {
      if (grid.CellEquals(colStartLine, row, IntToStr(c.untickLine))) grid.SetCell(colCheck, row, u"");
    }
    rig.form.BitBtn4.Click();
    EXPECT_TRUE(rig.host.boxes.empty());

    const std::string written = ReadBytes(dir / "dst/a.c");
    EXPECT_EQ(Visible(written), Visible(c.converted));
    // Read back by our own loader, the file holds the lines the removal
    // emitted (Memo3 shows them).
    const auto loaded = LoadTextFile(dir / "dst/a.c");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->encodingName, written.find('\x1B') != std::string::npos ? u"JIS" : u"");
    EXPECT_EQ(SplitLines(loaded->text), rig.form.Memo3.Lines().Lines());
  }
}

// Found by fuzzing: a kept empty line whose bytes are only an escape
// sequence was written as nothing (the next line then needed the escape).
TEST(JisWriterRegression, EmptyLineKeepsItsEscapeSequence) {
  TempDir dir;
  WriteBytes(dir / "src/a.c", "a; // c\r\n" ESC "$B\r\n$3\r\n");
  Rig rig;
  rig.SetFolders(dir / "src", dir / "dst");
  rig.form.CheckBox10.SetChecked(false);  // blank lines stay
  rig.form.BitBtn3.Click();
  rig.form.BitBtn4.Click();
  EXPECT_EQ(Visible(ReadBytes(dir / "dst/a.c")), Visible("a; \r\n" ESC "$B" ESC "(B\r\n" ESC "$B$3" ESC "(B\r\n"));
}

}  // namespace
}  // namespace larkspire::test
