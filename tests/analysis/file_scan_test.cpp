// The file scan: small fixtures with the rows they must give next to them.
// Rows are written as start line|end line|start pos|end pos|mark|marker.
#include "analysis/file_scan.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "analysis/check_list_csv.h"
#include "analysis/check_list_json.h"
#include "analysis/scan_test_support.h"
#include "forms/language_form.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

namespace msg = messages;

using scantest::ReadBytes;
using scantest::Rig;
using scantest::TempDir;
using scantest::WriteBytes;
using scantest::CannotReadBox;
using scantest::kIsAFolder;
using scantest::kNoSuchFile;
using Rows = std::vector<std::string>;

// Scans `bytes` stored as `name` in a fresh folder, as the check run does
// (running flag set, list emptied first).
struct Scan {
  // Scans on one object share the form: boxes and log lines add up over several runs, while the
  // list starts empty each time.
  Rig rig;
  TempDir dir;
  // Built from `dir`, so it has to be declared after it; members are initialised in the order of
  // declaration.
  std::string path;

  explicit Scan(const std::string& name = "f.c") : path(dir / name) {}

  // Tests whose path holds no ordinary file, or that prepare the file themselves, call RunExisting
  // directly.
  Rows Run(const std::string& bytes) {
    WriteBytes(path, bytes);
    return RunExisting();
  }
  Rows RunExisting() {
    ClearCheckList(rig.form.StringGrid1);
    // The scan gives up when it finds this flag at 0, so it must be set before the call.
    rig.form.runningFlag = 1;
    FileScan(rig.form, path);
    rig.form.runningFlag = 0;
    return rig.Rows();
  }
};

struct Fixture {
  const char* name;
  const char* file;  // file name: its extension picks the language
  const char* text;
  Rows rows;
};

TEST(FileScan, CFixtures) {
  const Fixture fixtures[] = {
      {"block over lines 3 to 5", "f.c",
       "int a;\nint b;\nint c;\nx /* start\n middle\n end */ y\nint d;\n", {"3|5|3|6|1|/* */"}},
      {"never closed in a 10-line file", "f.c",
       "a\nb\n/* open\nc\nd\ne\nf\ng\nh\ni\n", {"2|10|1|0|1|/* */"}},
      {"complete block then a single-line comment: one block row", "f.c",
       "a /* b */ c // d\n", {"0|0|3|8|1|/* */"}},
      {"single-line marker then a block start: one single-line row, no block", "f.c",
       "a // b /* c\nd */\n", {"0|0|3|11|1|//"}},
      {"markers inside literals, escaped quotes", "f.c",
       "printf(\"// no\");\ns = \"a\\\"// no\";\nc = '/'; // yes\n", {"2|2|10|15|1|//"}},
      {"a quote in a character literal hides the rest of the line", "f.c",
       "c = '\"'; // hidden\n", {"0||0||1|コメントなし"}},
      {"addresses and declarations are no comments", "f.c",
       "a; // see http://x\nb; // //w3c\nc; // //W3C\nd; // //DTD\ne; // -->\n", {"0||0||1|コメントなし"}},
      {"rows come out in the order of their start lines", "f.c",
       "/* a\n*/ // b\nc; // d\n/* e */\n", {"0|1|1|1|1|/* */", "2|2|4|7|1|//", "3|3|1|6|1|/* */"}},
      {"a second start marker inside an open comment restarts the row", "f.c",
       "/* a\nb /* c\nd */\n", {"1|2|3|3|1|/* */"}},
      {"a comment closing and a new one opening on one line", "f.c",
       "/* a\nb */ c /* d\ne */\n", {"0|1|1|3|1|/* */", "1|2|8|3|1|/* */"}},
      {"a comment closing, then a complete one on the same line", "f.c",
       "/* a\nb */ c /* d */ e\nf;\n", {"0|1|1|3|1|/* */", "1|1|8|13|1|/* */"}},
      {"a stray end marker before a complete comment", "f.c",
       "a */ b /* c */ d\ne;\n", {"0|0|8|13|1|/* */"}},
      {"two complete comments on one line, the second left open", "f.c",
       "/* a */ b /* c\nd */\n", {"0|1|1|3|1|/* */"}},
      {"no comment at all", "f.c", "int a;\n", {"0||0||1|コメントなし"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    // A new Scan for each fixture, since the file name is fixed when it is made and its extension
    // picks the markers.
    Scan scan(f.file);
    EXPECT_EQ(scan.Run(f.text), f.rows);
    // Finding no comment is an ordinary result and brings up no box.
    EXPECT_TRUE(scan.rig.host.boxes.empty());
  }
}

TEST(FileScan, EveryBuiltInLanguage) {
  // Walks the built-in table itself, so a language added there is tested without a fixture of its
  // own.
  for (const TBuiltInLanguage& lang : kBuiltInLanguages) {
    const std::string ext = ToUtf8(lang.ext);
    SCOPED_TRACE(ext);
    const std::string start = ToUtf8(lang.blockStart), end = ToUtf8(lang.blockEnd), single = ToUtf8(lang.singleLine);
    const std::string text = "code " + start + " c " + end + "\n" +  // 0: block on one line
                             "code " + single + " s\n" +              // 1: single-line comment
                             start + "\n" +                           // 2: block over lines 2 to 4
                             "x\n" + end + " tail\n";
    const std::string pair = start + " " + end;
    // "code " fills positions 1 to 5, so a marker after it starts at 6. The block's end marker
    // follows the start marker and the three characters of " c ": for C, 6 + 2 + 3 = 11. The
    // single-line comment ends two characters after its marker: 7 + 2 = 9 for "//". The sizes are
    // in bytes, so the sums hold for ASCII markers.
    const Rows expected = {
        "0|0|6|" + std::to_string(6 + start.size() + 3) + "|1|" + pair,
        "1|1|6|" + std::to_string(7 + single.size()) + "|1|" + single,
        "2|4|1|1|1|" + pair,
    };
    Scan scan("f." + ext);
    EXPECT_EQ(scan.Run(text), expected);
  }
}

// The same text can give different rows under another extension: "x --> // y" is listed for XML,
// while a C line with "-->" in its comment is not. One-character markers follow the same position
// rules, so "{ a }" starting at 9 ends at 13.
TEST(FileScan, OtherLanguageFixtures) {
  const Fixture fixtures[] = {
      // "-->" only keeps a line from being listed when it is not the
      // language's own end marker.
      {"XML comment over two lines", "f.xml", "<a>\n<!-- note\n done --> <b/>\n", {"1|2|1|7|1|<!-- -->"}},
      {"XML single-line marker beside a comment end", "f.xml", "x --> // y\n", {"0|0|7|10|1|//"}},
      {"Ruby block and hash comments", "f.rb",
       "=begin\ndoc\n=end\nputs 1 # say\n", {"0|2|1|1|1|=begin =end", "3|3|8|12|1|#"}},
      {"Pascal header comment opened by a lone brace", "f.pas",
       "{\n header\n}\nbegin end. // x\n", {"0|2|1|1|1|{ }", "3|3|12|15|1|//"}},
      {"Pascal one-line comments", "f.pas", "x := 1; { a } y := 2;\n", {"0|0|9|13|1|{ }"}},
      {"VB apostrophe comments", "f.vb", "Dim a ' note\n", {"0|0|7|12|1|'"}},
      {"capital extension takes the small-letter entry", "F.RB", "# c\n", {"0|0|1|3|1|#"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    Scan scan(f.file);
    EXPECT_EQ(scan.Run(f.text), f.rows);
  }
}

TEST(FileScan, RowCellsDescribeTheFileAndTheStartLine) {
  Scan scan;
  const std::string text = "int a;\nx /* start\n end */\n";
  scan.Run(text);
  const TStringGrid& grid = scan.rig.form.StringGrid1;
  // The header, the one comment and the open last row.
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(colNo, 1), u"1");
  EXPECT_EQ(grid.Cell(colRun, 1), u"");
  EXPECT_EQ(grid.Cell(colFile, 1), PathToText(scan.path));
  EXPECT_EQ(grid.Cell(colContent, 1), u"x /* start");
  // The text is plain ASCII, which fits several encodings alike, and the cell stays empty.
  EXPECT_EQ(grid.Cell(colEncoding, 1), u"");
  EXPECT_EQ(grid.Cell(colLineBreak, 1), u"LF");
  EXPECT_EQ(grid.Cell(colEof, 1), u"LF");
  EXPECT_EQ(ToUtf8(grid.Cell(colModified, 1)), FileAgeText(scan.path));
  // The size is that of the whole file in bytes, line breaks included: 7 + 11 + 8 = 26.
  EXPECT_EQ(grid.Cell(colSize, 1), IntToStr(static_cast<std::int64_t>(text.size())));
  // The open last row stays empty.
  for (int col = 1; col < kCheckListColumns; ++col) EXPECT_TRUE(grid.CellIsEmpty(col, 2)) << col;
  // Three lines of text; the final line break does not start a fourth.
  EXPECT_EQ(scan.rig.form.Memo2.LineCount(), 3);
  EXPECT_EQ(scan.rig.form.Memo3.Line(1), u"x /* start");
  EXPECT_EQ(scan.rig.form.StatusBar1.SimpleText(), PathToText(scan.path));
}

// An EUC-JP code of another form (the JIS X 0212 tilde, a NEC row 13
// duplicate) is listed and exported as its character, and the text after it
// reads as it should; the rest of the row is measured on the file's text.
TEST(FileScan, EucCodesOfAnotherFormShowAsTheirCharacters) {
  Scan scan;
  // A full Japanese sentence stands before and after the line under test so that the file reads as
  // EUC-JP. The check of colEncoding below makes sure it was taken as such.
  const std::string euc = EncodeEucJp(u"日本語のテキストです。\n");
  scan.Run(euc + "x = 1; // \xA4\xDE\x8F\xA2\xB7\xA4\xAD\xA4\xE5 \xAD\xF0\n" + euc);
  const TStringGrid& grid = scan.rig.form.StringGrid1;
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(colEncoding, 1), u"EUC");
  // In EUC-JP the JIS code is each byte less 0x80, so the file's AD F0 is 0x2D, 0x70 here.
  const UString shown = u"x = 1; // ま\uFF5Eきゅ " + UString{DecodeJis0208(0x2D, 0x70)};
  EXPECT_EQ(grid.Cell(colContent, 1), shown);
  // Ten ASCII characters up to the marker's space, four two-byte codes, the three-byte code and
  // one space: 10 + 8 + 3 + 1 = 22.
  EXPECT_EQ(grid.Cell(colEndPos, 1), u"22");  // the code's three bytes, as the file has them
  EXPECT_NE(CheckListCsv(grid).find("\"" + EncodeCp932(shown) + "\","), std::string::npos);
}

// A Shift_JIS NEC-selected IBM code is kept in the list as its bytes, so
// the CSV writes exactly the file's bytes, and shown as its character in
// the window and in JSON lines.
TEST(FileScan, ShiftJisNecSelectedCodesKeepTheirBytesAndShowAsCharacters) {
  Scan scan;
  const std::string sjis = EncodeCp932(u"日本語のテキストです。\n");
  const std::string line = "x = 1; // \xEE\xE0\xED\x95 \xED\x40";
  scan.Run(sjis + line + "\n" + sjis);
  const TStringGrid& grid = scan.rig.form.StringGrid1;
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(colEncoding, 1), u"SJIS");
  // The cell holds what decoding the raw bytes gives, not the characters on show; ShownContent
  // makes those when they are needed.
  EXPECT_EQ(grid.Cell(colContent, 1), DecodeCp932(line));
  UString room;
  EXPECT_EQ(ShownContent(grid, 1, room), u"x = 1; // 髙﨑 纊");
  // The end position counts the file's bytes: ten up to the text, three two-byte codes and a space
  // make 17.
  EXPECT_EQ(grid.Cell(colEndPos, 1), IntToStr(static_cast<std::int64_t>(line.size())));
  EXPECT_NE(CheckListCsv(grid).find("\"" + line + "\","), std::string::npos);
  std::string jsonLines;
  WriteCheckListJsonLines(grid, u"", [&jsonLines](std::string_view bytes) {
    jsonLines += bytes;
    return true;
  });
  EXPECT_NE(jsonLines.find("\"text\":\"x = 1; // 髙﨑 纊\""), std::string::npos) << jsonLines;
}

// Both text views show the file read in its own encoding, codes kept as
// their bytes shown as their characters.
TEST(FileScan, TextViewsShowTheFileInItsOwnEncoding) {
  const UString first = u"// 日本語のコメントです。", second = u"int a; // テキスト";
  const UString text = first + u"\n" + second + u"\n";
  struct Case {
    const char* name;
    std::string bytes;
    UString last;  // the last line the views show
  } cases[] = {
      {"UTF-8", EncodeUtf8(text), second},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + EncodeUtf8(text), second},
      {"Shift_JIS", EncodeCp932(text), second},
      {"EUC-JP", EncodeEucJp(text), second},
      {"ISO-2022-JP", EncodeIso2022Jp(first) + "\n" + EncodeIso2022Jp(second) + "\n", second},
      {"Shift_JIS NEC-selected codes", EncodeCp932(text) + "// \xEE\xE0\xED\x95\n", u"// 髙﨑"},
      {"EUC-JP JIS X 0212 tilde", EncodeEucJp(text) + "// \x8F\xA2\xB7\n", u"// \uFF5E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    scan.Run(c.bytes);
    // Both views are filled from the same file and must agree, so each case checks them alike.
    for (const TMemo* memo : {&scan.rig.form.Memo2, &scan.rig.form.Memo3}) {
      SCOPED_TRACE(ToUtf8(memo->Name()));
      // The first line and the last are checked by their places, as the cases with an added line
      // have three lines instead of two.
      ASSERT_GE(memo->LineCount(), 2);
      EXPECT_EQ(memo->Line(0), first);
      EXPECT_EQ(memo->Line(memo->LineCount() - 1), c.last);
    }
  }
}

TEST(FileScan, PositionsCountUtf16AndColumn7CountsShiftJisBytes) {
  // The marker is the fourth UTF-16 unit, after two kanji and a space. The end position counts
  // Shift_JIS bytes: 4 + 1 + 2 + 1 + 8 = 16.
  const std::string line = "日本 // コメント";
  for (const char* encoding : {"UTF-8", "Shift_JIS"}) {
    SCOPED_TRACE(encoding);
    Scan scan;
    const std::string bytes =
        std::string(encoding) == "UTF-8" ? line + "\r\n" : EncodeCp932(FromUtf8(line)) + "\r\n";
    // Both encodings must give the same row. Counted in UTF-8 bytes the line would end at 22, so
    // the end position does not depend on how the file is stored.
    EXPECT_EQ(scan.Run(bytes), Rows{"0|0|4|16|1|//"});
    EXPECT_EQ(ToUtf8(scan.rig.form.StringGrid1.Cell(colContent, 1)), line);
  }
}

TEST(FileScan, LineBreakStylesGiveTheSameLineIndexes) {
  for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
    // Printed with escapes, since a bare line break in the trace could not be told from the
    // others.
    SCOPED_TRACE(::testing::PrintToString(lineBreak));
    std::string text;
    for (const char* line : {"a;", "/* b", "c */", "d; // e"}) text += std::string(line) + lineBreak;
    Scan scan;
    EXPECT_EQ(scan.Run(text), (Rows{"1|2|1|3|1|/* */", "3|3|4|7|1|//"}));
  }
}

TEST(FileScan, ExcludedStringsLeaveTheMarkEmpty) {
  Scan scan;
  scan.rig.SetExclusions({u"KEEP"});
  // An excluded comment keeps its row and loses its mark. For a block the string may stand on any
  // of its lines: here it is on the middle one, which the list does not show.
  EXPECT_EQ(scan.Run("/* a\n KEEP me\n */\nx; // KEEP\ny; // drop\n/* KEEP */\n"),
            (Rows{"0|2|1|2||/* */", "3|3|4|10||//", "4|4|4|10|1|//", "5|5|1|9||/* */"}));
}

TEST(FileScan, AbortInsideABlockEndsTheRowAtTheStoppingLine) {
  Scan scan;
  // At the pump before line 3 the code-part text still holds line 2.
  scan.rig.host.onProcessMessages = [&] {
    if (scan.rig.form.codePartText == u"LINE2") scan.rig.form.abortFlag = 1;
  };
  EXPECT_EQ(scan.Run("a;\n/* open\nLINE2\nLINE3\n*/\n"), Rows{"1|3|1|0|1|/* */"});
}

TEST(FileScan, ClearedRunningFlagBeforeAnyRowWritesTheNoCommentRow) {
  Scan scan;
  scan.rig.host.onProcessMessages = [&] { scan.rig.form.runningFlag = 0; };
  EXPECT_EQ(scan.Run("// a\n"), Rows{"0||0||1|コメントなし"});
}

TEST(FileScan, SizeLimit) {
  Scan scan;
  const std::string comment = "// c\n";
  // Filled up so that comment and filler together come to exactly kMaxScanBytes, the largest size
  // still scanned.
  std::string exact(static_cast<std::size_t>(kMaxScanBytes) - comment.size(), 'x');
  exact = comment + exact;
  EXPECT_EQ(scan.Run(exact), Rows{"0|0|1|4|1|//"});

  EXPECT_EQ(scan.Run(exact + "x"), Rows{});
  // The log is not emptied between the two runs, so a single line also shows that the file of
  // exactly the limit was scanned without a message.
  ASSERT_EQ(scan.rig.form.Memo1.LineCount(), 1);
  EXPECT_EQ(scan.rig.form.Memo1.Line(0), PathToText(scan.path) + msg::kLogTooLarge);
  EXPECT_TRUE(scan.rig.host.boxes.empty());
}

TEST(FileScan, FilesWithoutTextShowTheCannotReadBox) {
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {{"empty", ""}, {"BOM only", "\xEF\xBB\xBF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    EXPECT_EQ(scan.Run(c.bytes), Rows{});
    // A file with nothing but a byte order mark counts as empty, with the same reason as one of
    // zero bytes.
    EXPECT_EQ(scan.rig.BoxTexts(), std::vector<UString>{CannotReadBox(scan.path, msg::kReasonEmpty)});
    EXPECT_EQ(scan.rig.host.boxes[0].caption, u"Larkspire");
    EXPECT_EQ(scan.rig.form.Memo1.Lines().Lines(),
              std::vector<UString>{PathToText(scan.path) + msg::kLogCannotRead + u" (" + msg::kReasonEmpty + u")"});
  }
}

TEST(FileScan, MissingFileOrFolderInItsPlace) {
  Scan scan;
  EXPECT_EQ(scan.RunExisting(), Rows{});
  // The second run finds a folder under the same name. Its box joins the first one, and the two
  // must give different reasons.
  std::filesystem::create_directory(scan.path);
  EXPECT_EQ(scan.RunExisting(), Rows{});
  EXPECT_EQ(scan.rig.BoxTexts(),
            (std::vector<UString>{CannotReadBox(scan.path, kNoSuchFile), CannotReadBox(scan.path, kIsAFolder)}));
}

TEST(FileScan, AFifoIsReportedAndNeverOpened) {
  Scan scan("pipe.c");
  // Opening a pipe for reading waits until someone writes to it, so a scan that opened this one
  // would hang the test.
  ASSERT_EQ(::mkfifo(scan.path.c_str(), 0600), 0);
  EXPECT_EQ(scan.RunExisting(), Rows{});
  ASSERT_EQ(scan.rig.form.Memo1.LineCount(), 1);
  EXPECT_EQ(scan.rig.form.Memo1.Line(0), PathToText(scan.path) + msg::kLogNotRegularFile);
}

TEST(FileScan, UnreadableFileIsLogged) {
  // Root may read a file whatever its mode, so the scan would succeed and the test could not show
  // anything.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Scan scan;
  WriteBytes(scan.path, "// c\n");
  ::chmod(scan.path.c_str(), 0);
  EXPECT_EQ(scan.RunExisting(), Rows{});
  EXPECT_EQ(scan.rig.form.Memo1.Line(0), PathToText(scan.path) + msg::kLogCannotOpen);
}

TEST(FileScan, BinaryBytesAreScannedLikeText) {
  Scan scan;
  std::string bytes;
  // Takes in NUL, both line break characters and both quotes.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The comment gets a line of its own: an open quote hides what follows it on the same line, and
  // byte 34 is one.
  bytes += "\n// tail\n";
  const Rows rows = scan.Run(bytes);
  ASSERT_FALSE(rows.empty());
  // What the bytes before it come out as is left open. The last row is checked by its marker
  // alone, the text after the final bar.
  EXPECT_EQ(rows.back().substr(rows.back().rfind('|')), "|//");
}

}  // namespace
}  // namespace larkspire
