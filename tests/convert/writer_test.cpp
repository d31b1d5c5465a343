// Output writer: the bytes of a destination file, where it goes, and that a
// failed or aborted write leaves nothing behind.
#include <sys/stat.h>

#include "analysis/destination.h"
#include "convert/convert_job.h"
#include "convert/writer.h"
#include "convert/write_gate.h"
#include "convert_test_support.h"
#include "platform/codepage.h"

namespace larkspire::test {
namespace {

using Lines = std::vector<UString>;

// The byte-level tests pass lines through Build to BuildConvertedBytes and compare the whole
// result. The file-level ones use a fixture whose Save encodes first, then opens a gate over the
// run's folders and hands both to SaveConvertedFile; files taken over as they are go to
// CopyUnchangedFile with a gate of their own. Form, scripted host and temporary folder are shared
// between Save and the assertions, so a flag, a ticked box or a file in the way has to be set up
// before the call. Views point into the list they are made from, so that list must outlive the
// call reading them.
std::vector<UStringView> Views(const Lines& lines) { return {lines.begin(), lines.end()}; }

std::string Build(const Lines& lines, UStringView encoding, UStringView lineBreak, UStringView eof,
                  bool joinLines = false) {
  // An empty result turns into "<aborted>", which no expected string equals, so it shows as a
  // plain mismatch rather than an exception.
  return BuildConvertedBytes(Views(lines), encoding, lineBreak, eof, joinLines, nullptr).value_or("<aborted>");
}

// The line break stands only between lines and the final break once after the last: CR with a
// final LF gives "first\rsecond\rthird\n". Joining drops the breaks between but keeps the final
// one. An empty list gets no final break, while {"a", ""} is two lines and so ends in two breaks.
TEST(WriterBytes, SeparatorsTerminatorsAndByteOrderMark) {
  const Lines three = {u"first", u"second", u"third"};
  struct Case {
    const char* name;
    Lines lines;
    UStringView encoding, lineBreak, eof;
    bool join;
    std::string expected;
  } cases[] = {
      {"LF, no final break", three, u"SJIS", u"LF", u"NONE", false, "first\nsecond\nthird"},
      {"joined, CRLF at the end", three, u"SJIS", u"LF", u"CRLF", true, "firstsecondthird\r\n"},
      {"CR lines, LF at the end", three, u"SJIS", u"CR", u"LF", false, "first\rsecond\rthird\n"},
      {"unknown names: CRLF between, nothing after", three, u"", u"", u"", false, "first\r\nsecond\r\nthird"},
      {"final CR", three, u"UTF8N", u"CRLF", u"CR", false, "first\r\nsecond\r\nthird\r"},
      {"UTF8 has a BOM", {u"a"}, u"UTF8", u"CRLF", u"CRLF", false, "\xEF\xBB\xBF" "a\r\n"},
      {"UTF8N has none", {u"a"}, u"UTF8N", u"CRLF", u"CRLF", false, "a\r\n"},
      {"no lines: empty, no terminator", {}, u"SJIS", u"CRLF", u"CRLF", false, ""},
      {"no lines in UTF8: the BOM only", {}, u"UTF8", u"CRLF", u"CRLF", false, "\xEF\xBB\xBF"},
      {"an empty last line still gets the terminator", {u"a", u""}, u"SJIS", u"LF", u"LF", false, "a\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(Build(c.lines, c.encoding, c.lineBreak, c.eof, c.join)), Visible(c.expected));
  }
}

TEST(WriterBytes, EncodingsByName) {
  const UString japanese = u"日本語ｶﾅ😀";
  EXPECT_EQ(Build({japanese}, u"UTF8N", u"LF", u"NONE"), EncodeUtf8(japanese));
  EXPECT_EQ(Build({u"日本"}, u"SJIS", u"LF", u"NONE"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(Build({u"日本"}, u"", u"LF", u"NONE"), "\x93\xFA\x96\x7B");
  // EUC is the JIS code with the high bit set in both bytes (日 is 46 7C, so C6 FC); half-width
  // kana take a leading 8E.
  EXPECT_EQ(Build({u"日本ｶ"}, u"EUC", u"LF", u"NONE"), "\xC6\xFC\xCB\xDC\x8E\xB6");
  // Characters outside cp932 survive in UTF-8 files and become "?" in
  // Shift_JIS ones; undecodable bytes come back as they were.
  EXPECT_EQ(Build({u"😀"}, u"SJIS", u"LF", u"NONE"), "?");
  // Neither 80 nor FF can stand alone in valid UTF-8, so getting exactly these two bytes shows
  // that escapes bypass the encoder.
  UString escapes;
  escapes += ByteEscape(0x80);
  escapes += ByteEscape(0xFF);
  EXPECT_EQ(Build({escapes}, u"UTF8N", u"LF", u"NONE"), "\x80\xFF");
  EXPECT_EQ(Build({escapes}, u"SJIS", u"LF", u"NONE"), "\x80\xFF");
}

TEST(WriterBytes, JisLinesEachStartAndEndInAscii) {
  const std::string bytes = Build({u"日本", u"abc", u"語"}, u"JIS", u"CRLF", u"CRLF");
  // ESC $ B switches to two-byte characters and ESC ( B back to ASCII before the break, so a line
  // never depends on the one above it; "abc" needs no switch at all.
  EXPECT_EQ(Visible(bytes), Visible("\x1B$BF|K\\\x1B(B\r\nabc\r\n\x1B$B8l\x1B(B\r\n"));
}

TEST(WriterBytes, AbortBetweenLinesGivesNothing) {
  int calls = 0;
  const std::vector<UStringView> lines = {u"a", u"b", u"c"};
  const auto result = BuildConvertedBytes(lines, u"SJIS", u"CRLF", u"CRLF", false, [&] {
    // The first call answers true (1 < 2) and the second false (2 < 2). The count must then stay
    // at 2 although there are three lines: no further question follows a refusal, and the part
    // already built is not returned.
    return ++calls < 2;
  });
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(calls, 2);
}

// What follows the source folder in the path is appended to the destination, so "/s/x/y/a.c" under
// "/s" keeps "x/y/a.c". Either folder may come with or without its trailing separator.
TEST(DestinationCopyJoin, ExactlyOneSeparatorAtTheJoin) {
  struct Case {
    UStringView source, destination, path;
    const char* expected;
  } cases[] = {
      {u"/s", u"/d", u"/s/a.c", "/d/a.c"},
      {u"/s/", u"/d", u"/s/a.c", "/d/a.c"},
      {u"/s", u"/d/", u"/s/a.c", "/d/a.c"},
      {u"/s/", u"/d/", u"/s/a.c", "/d/a.c"},
      {u"/s", u"/d", u"/s/x/y/a.c", "/d/x/y/a.c"},
      {u"/s", u"/", u"/s/a.c", "/a.c"},  // a root keeps its separator
      {u"/ソース", u"/出力", u"/ソース/日本.c", "/出力/日本.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DestinationCopy(c.source, c.destination, c.path), c.expected);
  }
}

// Members are initialized in the order they are declared: the form needs the host, the paths need
// dir, and folders needs both paths. Keep that order when adding one.
class WriterFiles : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedHost host;
  TForm1Controls form{host};
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  TRunFolders folders{PathToText(src), PathToText(dst)};

  // A run makes its destination folder before its first write.
  void SetUp() override { std::filesystem::create_directories(dst); }
  // Takes the folders as a parameter so that a test can ask for a layout other than the fixture's,
  // as the in-place copy does.
  static TWriteGate GateOf(const TRunFolders& f, bool inPlace = false) {
    return TWriteGate(RunLayoutOf(f, inPlace), std::span<const UString>());
  }

  // The path handed on is the source's; the gate's folders decide where the bytes go. The source
  // need not exist, since the lines come from the caller.
  bool Save(const std::string& relative, const Lines& lines, UStringView encoding = u"SJIS") {
    // Encoded as the run does on its own thread: an abort between two
    // lines leaves nothing to save.
    const auto bytes = BuildConvertedBytes(Views(lines), encoding, u"LF", u"LF", CutOptionsOf(form).joinLines, [this] {
      // Messages are pumped before the flag is read, so an abort raised by this very pump already
      // stops the build.
      host.ProcessMessages();
      return form.abortFlag == 0;
    });
    TWriteGate gate = GateOf(folders);
    // After an abort `bytes` is empty, so the writer is not called and the result is false.
    return bytes && SaveConvertedFile(form, gate, PathToText(src + "/" + relative), bytes, {});
  }
  // Names in `folder` that are not `keep` (temporary files left behind).
  static std::vector<std::string> Strays(const std::string& folder, const std::string& keep) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of throwing,
    // so an empty result alone does not prove the folder exists.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().filename() != keep) out.push_back(entry.path().filename().string());
    }
    return out;
  }
};

TEST_F(WriterFiles, CreatesMissingFoldersAndReplacesWholeFile) {
  ASSERT_TRUE(Save("one/two/a.c", {u"x", u"y"}));
  EXPECT_EQ(ReadBytes(dst + "/one/two/a.c"), "x\ny\n");
  // Far longer than the six bytes that replace it, so any remainder of the old file would show.
  WriteBytes(dst + "/b.c", std::string(5000, 'z'));
  ASSERT_TRUE(Save("b.c", {u"short"}));
  EXPECT_EQ(ReadBytes(dst + "/b.c"), "short\n");
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(WriterFiles, JoinLinesFollowsCheckBox9) {
  // Save reads the box through CutOptionsOf, so the LF between the lines goes and the final one
  // stays.
  form.CheckBox9.SetChecked(true);
  ASSERT_TRUE(Save("a.c", {u"x", u"y"}));
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "xy\n");
}

TEST_F(WriterFiles, AbortLeavesNoFileAndKeepsTheOldOne) {
  WriteBytes(dst + "/a.c", "old contents");
  // Set on the first pump, so the abort comes before anything is saved, both for a name that
  // exists and for a new one. It also shows no box, unlike a failed write.
  host.onProcessMessages = [&] { form.abortFlag = 1; };
  EXPECT_FALSE(Save("a.c", {u"new"}));
  EXPECT_FALSE(Save("fresh.c", {u"new"}));
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "old contents");
  EXPECT_FALSE(FileExists(dst + "/fresh.c"));
  EXPECT_TRUE(Strays(dst, "a.c").empty());
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(WriterFiles, FolderThatCannotBeMadeNamesItAndTheReason) {
  WriteBytes(dst + "/sub", "a regular file where a folder should be");
  // The source exists, so the copy's error can only concern the destination; it names the blocked
  // folder, not the file below it.
  WriteBytes(src + "/sub/a.c", "x");
  EXPECT_FALSE(Save("sub/a.c", {u"x"}));
  TIoError error;
  TWriteGate gate = GateOf(folders);
  EXPECT_FALSE(CopyUnchangedFile(gate, PathToText(src + "/sub/a.c"), &error));
  EXPECT_EQ(error.Text(), dst + "/sub: Not a directory (ENOTDIR)");
  // The copy is reported by the run; the save shows the writer's box.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"ファイルを保存出来ませんでした。\n" + PathToText(dst) + u"/sub: Not a directory (ENOTDIR)");
}

TEST_F(WriterFiles, UnwritableTargetShowsTheWritersMessage) {
  std::filesystem::create_directories(dst + "/a.c");  // a folder in the way
  EXPECT_FALSE(Save("a.c", {u"x"}));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"ファイルを保存出来ませんでした。\n" + PathToText(dst) + u"/a.c: Is a directory (EISDIR)");
  EXPECT_EQ(host.boxes[0].caption, u"Larkspire");
  EXPECT_TRUE(DirectoryExists(dst + "/a.c"));
  EXPECT_TRUE(Strays(dst, "a.c").empty());
}

TEST_F(WriterFiles, CopyIsByteExactAndOntoItselfLeavesTheFileAlone) {
  // The length is given because the text starts with a NUL byte; without it the string would be
  // empty.
  const std::string bytes("\x00\xFF\r\n\x82\xA0 text\r", 12);
  WriteBytes(src + "/deep/a.bin", bytes);
  TWriteGate gate = GateOf(folders);
  ASSERT_TRUE(CopyUnchangedFile(gate, PathToText(src + "/deep/a.bin")));
  EXPECT_EQ(ReadBytes(dst + "/deep/a.bin"), bytes);

  struct stat before {};
  ASSERT_EQ(::stat((src + "/deep/a.bin").c_str(), &before), 0);
  // Source and destination are the same folder, so the file's copy would be the file itself.
  const TRunFolders inPlace{PathToText(src), PathToText(src)};
  TWriteGate inPlaceGate = GateOf(inPlace, true);
  ASSERT_TRUE(CopyUnchangedFile(inPlaceGate, PathToText(src + "/deep/a.bin")));
  struct stat after {};
  ASSERT_EQ(::stat((src + "/deep/a.bin").c_str(), &after), 0);
  // Replacing the file by a renamed temporary one would give it a new inode even with equal bytes,
  // so the content check alone would miss it.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadBytes(src + "/deep/a.bin"), bytes);
  EXPECT_TRUE(Strays(src + "/deep", "a.bin").empty());
}

}  // namespace
}  // namespace larkspire::test
