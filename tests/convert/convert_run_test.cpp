// The convert-and-save run through the main window: start checks, the
// messages and the three ends, with check-list rows written by hand.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "convert/convert_run.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

namespace msg = messages;

class ConvertRun : public ::testing::Test {
 protected:
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  Rig rig;
  TForm1& form = rig.form;

  void SetUp() override { rig.SetFolders(src, dst); }
  UString P(const std::string& path) const { return PathToText(path); }
  UString Fmt(UStringView format, UStringView arg) const { return FormatMessage(format, {arg}); }
  void Run() { form.BitBtn4.Click(); }
  std::vector<UString> Log() const { return form.Memo1.Lines().Lines(); }
  std::vector<UString> Finished() const { return {msg::kFinished, u" "}; }
};

TEST_F(ConvertRun, StartChecksInOrder) {
  form.Edit1.SetText(u"");
  Run();
  form.Edit1.SetText(P(src));
  form.Edit2.SetText(u"");
  Run();
  EXPECT_EQ(rig.BoxTexts(), (std::vector<UString>{msg::kNoSourceFolder, msg::kNoDestinationFolder}));

  // The same folder, answered No: nothing happens at all.
  std::filesystem::create_directories(src);
  rig.host.boxes.clear();
  rig.host.boxAnswers = {TModalResult::No, TModalResult::No};
  form.Edit2.SetText(P(src));
  Run();
  form.Edit2.SetText(P(src + "/"));  // the same folder spelled differently
  Run();
  ASSERT_EQ(rig.host.boxes.size(), 2u);
  for (const auto& box : rig.host.boxes) {
    EXPECT_EQ(box.text, msg::kSameFolders);
    EXPECT_EQ(box.caption, u"Larkspire");
    EXPECT_EQ(box.buttons, TMsgButtons::YesNo);
  }

  // A destination whose parent is a regular file cannot be created.
  rig.host.boxes.clear();
  WriteBytes(dir / "plain", "x");
  form.Edit2.SetText(P(dir / "plain/out"));
  Run();
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kDestinationNotCreated + (u"\n" + P(dir / "plain")) +
                                                 u": Not a directory (ENOTDIR)"});

  // An empty list: the destination is created and nothing else happens.
  rig.host.boxes.clear();
  form.Edit2.SetText(P(dst + "/new/deeper"));
  Run();
  EXPECT_TRUE(DirectoryExists(dst + "/new/deeper"));
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(rig.host.cursor, TCursor::Default);
  EXPECT_FALSE(form.convertRunning);
}

TEST_F(ConvertRun, ConvertsCopiesAndSkipsPerFile) {
  WriteBytes(src + "/a.c", "int a; // one\r\nint b;\r\n");
  WriteBytes(src + "/sub/b.c", "int plain;\r\n");
  WriteBytes(src + "/c.c", "int c; // stays\r\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 14, u"//", u"SJIS");
  rig.AddRow(src + "/sub/b.c", 0, 0, 0, 0, kNoComment, u"SJIS");
  rig.AddRow(src + "/c.c", 0, 0, 8, 16, u"//", u"SJIS", u"CRLF", u"CRLF", u"0");
  form.Memo1.Add(u"earlier run");
  rig.host.cursor = TCursor::Default;
  TCursor during = TCursor::Default;
  rig.host.onProcessMessages = [&] { during = rig.host.cursor; };
  Run();

  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \r\nint b;\r\n");
  EXPECT_EQ(ReadBytes(dst + "/sub/b.c"), "int plain;\r\n");
  EXPECT_FALSE(FileExists(dst + "/c.c"));
  EXPECT_EQ(Log(), (std::vector<UString>{u"earlier run", Fmt(msg::kSaved, P(src + "/a.c")),
                                         Fmt(msg::kCopied, P(src + "/sub/b.c")), msg::kFinished, u" "}));
  EXPECT_EQ(form.StatusBar1.SimpleText(), msg::kFinished);
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_EQ(during, TCursor::HourGlass);
  EXPECT_EQ(rig.host.cursor, TCursor::Default);
  // Memo2 shows the last file loaded; it was copied, so Memo3 is empty.
  ASSERT_GE(form.Memo2.LineCount(), 1);
  EXPECT_EQ(form.Memo2.Line(0), u"int plain;");
  EXPECT_EQ(form.Memo3.LineCount(), 0);
}

// Both views show the file being converted in its own encoding, a
// Shift_JIS code kept as its bytes (the NEC-selected form of 髙, of 﨑) as
// its character; the file written keeps the bytes.
TEST_F(ConvertRun, TextViewsShowCodesKeptAsBytesAsTheirCharacters) {
  const std::string first = EncodeCp932(u"日本語のテキストです。") + "\r\n";
  const std::string code = "s = \"\xEE\xE0\xED\x95\";";
  WriteBytes(src + "/a.c", first + code + " // \xEE\xE0\r\n");
  rig.AddRow(src + "/a.c", 1, 1, 13, 17, u"//", u"SJIS");
  Run();
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_EQ(Visible(ReadBytes(dst + "/a.c")), Visible(first + code + " \r\n"));
  EXPECT_EQ(form.Memo2.Lines().Lines(), (std::vector<UString>{u"日本語のテキストです。", u"s = \"髙﨑\"; // 髙"}));
  EXPECT_EQ(form.Memo3.Lines().Lines(), (std::vector<UString>{u"日本語のテキストです。", u"s = \"髙﨑\"; "}));
}

// The list's EOF name reads "LF" for a file ending "LF }" (the last two
// bytes hold an LF); the converted file must not gain a final line break.
TEST_F(ConvertRun, FileWithoutFinalBreakGainsNone) {
  WriteBytes(src + "/a.c", "int a; // c\n}");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  WriteBytes(src + "/b.c", "int b; // c\n}\n");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  Run();
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \n}");
  EXPECT_EQ(ReadBytes(dst + "/b.c"), "int b; \n}\n");
}

TEST_F(ConvertRun, DeletedFileEndsTheRunAndTheFileBeforeIsNotWritten) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/b.c", "int b; // c\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  std::filesystem::remove(src + "/b.c");
  Run();
  EXPECT_EQ(rig.BoxTexts(),
            std::vector<UString>{Fmt(msg::kFileMissing, P(src + "/b.c")) + u"\nNo such file or directory (ENOENT)"});
  EXPECT_FALSE(FileExists(dst + "/a.c"));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(rig.host.cursor, TCursor::Default);
}

TEST_F(ConvertRun, FileReplacedByAFolderEndsTheRun) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  std::filesystem::remove(src + "/a.c");
  std::filesystem::create_directories(src + "/a.c");
  Run();
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{Fmt(msg::kFileMissing, P(src + "/a.c")) + u"\nIs a directory (EISDIR)"});
  EXPECT_FALSE(std::filesystem::exists(dst + "/a.c"));
}

TEST_F(ConvertRun, ChangedFileShowsTimeAndSizeAndEndsTheRun) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/b.c", "int b; // c\n");
  WriteBytes(src + "/big.c", "int d; // c\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/big.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  // b.c touched (same bytes, new time).
  std::filesystem::last_write_time(src + "/b.c",
                                   std::filesystem::last_write_time(src + "/b.c") + std::chrono::seconds(10));
  Run();
  const UString time = FromUtf8(FileAgeText(src + "/b.c"));
  const UString changed = FormatMessage(msg::kFileChanged, {P(src + "/b.c"), time, u"12"});
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \n");
  EXPECT_FALSE(FileExists(dst + "/b.c"));
  EXPECT_EQ(Log(), (std::vector<UString>{Fmt(msg::kSaved, P(src + "/a.c")), changed}));
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0].text, changed + u"\n\n中断しました。");
  EXPECT_EQ(rig.host.boxes[0].icon, TMsgIcon::Warning);

  // A file grown past the size limit after the check is caught the same way.
  rig.host.boxes.clear();
  form.Memo1.Clear();
  std::filesystem::remove_all(dst);
  form.StringGrid1.SetCell(colCheck, 2, u"0");
  WriteBytes(src + "/big.c", std::string(1048576 + 10, 'x'));
  Run();
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_NE(rig.host.boxes[0].text.find(u"1048586"), UString::npos);
  EXPECT_FALSE(FileExists(dst + "/big.c"));
  EXPECT_TRUE(FileExists(dst + "/a.c"));
}

TEST_F(ConvertRun, AbortKeepsFinishedFilesAndWritesNothingOfTheFileInProgress) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/b.c", "int b; // c\nint e;\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  // The Abort button is pressed once b.c is loaded.
  rig.host.onProcessMessages = [&] {
    if (!form.Memo2.Lines().Lines().empty() && form.Memo2.Line(0) == u"int b; // c") form.BitBtn5.Click();
  };
  Run();
  EXPECT_TRUE(FileExists(dst + "/a.c"));
  EXPECT_FALSE(FileExists(dst + "/b.c"));
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
  EXPECT_EQ(Log(), (std::vector<UString>{Fmt(msg::kSaved, P(src + "/a.c")), msg::kAborted, u" ", msg::kFinished,
                                         u" "}));
  EXPECT_EQ(rig.host.cursor, TCursor::Default);
}

// Wherever the abort lands (the rows, the removal, the writer's lines), the
// run says so and leaves either the whole file or none of it.
TEST_F(ConvertRun, AnAbortAtAnyPointSaysSoAndLeavesNoPartialFile) {
  WriteBytes(src + "/a.c", "int a; // c\nint b;\nint c; /* d */\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/a.c", 2, 2, 8, 14, u"/* */", u"SJIS", u"LF", u"LF");
  // The writer pumps events only when the run cuts and writes on its own
  // thread.
  form.jobs = 1;
  bool writerStopped = false;
  for (int abortAt = 1; abortAt <= 40; ++abortAt) {
    SCOPED_TRACE(abortAt);
    std::filesystem::remove_all(dst);
    rig.host.boxes.clear();
    form.Memo1.Clear();
    int pumps = 0;
    rig.host.onProcessMessages = [&] {
      if (++pumps == abortAt) form.BitBtn5.Click();
    };
    Run();
    const std::vector<UString> log = Log();
    if (FileExists(dst + "/a.c")) {
      EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \nint b;\nint c; \n");
      continue;
    }
    EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<UString>(log.end() - 3, log.end()), (std::vector<UString>{u" ", msg::kFinished, u" "}));
    if (log.front() == Fmt(msg::kSaveFailed, P(src + "/a.c"))) writerStopped = true;
    EXPECT_TRUE(std::filesystem::is_empty(dst));
  }
  EXPECT_TRUE(writerStopped);
}

TEST_F(ConvertRun, AFileReplacedAfterItWasReadAheadIsConvertedAsItIsNow) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/b.c", "int b; // x\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  // Once a.c is loaded (b.c has been read ahead by then), b.c is replaced
  // by a file of the same size and time: the list cannot tell, the read
  // ahead must.
  bool replaced = false;
  rig.host.onProcessMessages = [&] {
    if (replaced || form.Memo2.Lines().Lines().empty() || form.Memo2.Line(0) != u"int a; // c") return;
    replaced = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    struct stat old {};
    ASSERT_EQ(::stat((src + "/b.c").c_str(), &old), 0);
    WriteBytes(src + "/b.new", "int q; // y\n");
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (src + "/b.new").c_str(), times, 0), 0);
    std::filesystem::rename(src + "/b.new", src + "/b.c");
  };
  Run();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \n");
  EXPECT_EQ(ReadBytes(dst + "/b.c"), "int q; \n");
  EXPECT_EQ(Log().back(), u" ");
  // The view still shows the last file's lines once the run has let them go.
  EXPECT_EQ(form.Memo3.Lines().Lines(), std::vector<UString>{u"int q; "});
}

TEST_F(ConvertRun, EqualFoldersAnsweredYesRewriteInPlace) {
  WriteBytes(src + "/a.c", "int a; /* c */ int b;\r\n// gone\r\nint c;");
  rig.AddRow(src + "/a.c", 0, 0, 8, 13, u"/* */", u"SJIS", u"CRLF", u"NONE");
  rig.AddRow(src + "/a.c", 1, 1, 1, 7, u"//", u"SJIS", u"CRLF", u"NONE");
  WriteBytes(src + "/u.c", "int u; // c\n");
  rig.AddRow(src + "/u.c", 0, 0, 0, 0, kNoComment, u"SJIS", u"LF", u"LF");
  form.Edit2.SetText(P(src));
  rig.host.boxAnswers = {TModalResult::Yes};
  Run();
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kSameFolders});
  EXPECT_EQ(ReadBytes(src + "/a.c"), "int a;  int b;\r\nint c;");
  EXPECT_EQ(ReadBytes(src + "/u.c"), "int u; // c\n");  // copied onto itself: untouched
  EXPECT_EQ(Log().back(), u" ");

  // A second run over the same list stops at the rewritten file.
  rig.host.boxes.clear();
  rig.host.boxAnswers = {TModalResult::Yes};
  Run();
  ASSERT_EQ(rig.host.boxes.size(), 2u);
  EXPECT_EQ(rig.host.boxes[1].icon, TMsgIcon::Warning);
  EXPECT_EQ(ReadBytes(src + "/a.c"), "int a;  int b;\r\nint c;");
}

TEST_F(ConvertRun, FileInAnEncodingTheWriterLacksIsCopiedPerTickedRow) {
  const std::string bytes = "+ZeVnLIqe- a; // one\r\nb; // two\r\n";
  WriteBytes(src + "/u7.c", bytes);
  rig.AddRow(src + "/u7.c", 0, 0, 13, 20, u"//", u"UTF7");
  rig.AddRow(src + "/u7.c", 1, 1, 4, 9, u"//", u"UTF7");
  rig.AddRow(src + "/u7.c", 1, 1, 4, 9, u"//", u"UTF7", u"CRLF", u"CRLF", u"0");
  Run();
  EXPECT_EQ(ReadBytes(dst + "/u7.c"), bytes);
  const UString copied = Fmt(msg::kCopied, P(src + "/u7.c"));
  EXPECT_EQ(Log(), (std::vector<UString>{copied, copied, msg::kFinished, u" "}));
}

TEST_F(ConvertRun, FailingWriteLeavesNoPartialFile) {
  std::string big;
  for (int i = 0; i < 200; ++i) big += "int v" + std::to_string(i) + "; // note\n";
  WriteBytes(src + "/a.c", big);
  rig.AddRow(src + "/a.c", 0, 0, 8, 15, u"//", u"SJIS", u"LF", u"LF");
  WriteBytes(dst + "/a.c", "previous");
  // A file size limit makes every larger write fail as a full disk would.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Run();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{u"ファイルを保存出来ませんでした。\n" + P(dst) +
                                                 u"/a.c: File too large (EFBIG)"});
  EXPECT_EQ(Log(), std::vector<UString>{Fmt(msg::kSaveFailed, P(src + "/a.c"))});
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "previous");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dst), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(ReadBytes(src + "/a.c"), big);
}

TEST_F(ConvertRun, UnwritableSubfolderIsLoggedAsASaveFailureWithItsReason) {
  WriteBytes(src + "/sub/a.c", "int a; // c\n");
  WriteBytes(src + "/sub/b.c", "int b;\n");
  rig.AddRow(src + "/sub/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  WriteBytes(dst + "/sub", "a file where the folder should be");
  Run();
  const UString reason = P(dst) + u"/sub: Not a directory (ENOTDIR)";
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{u"ファイルを保存出来ませんでした。\n" + reason});
  EXPECT_EQ(Log(), std::vector<UString>{Fmt(msg::kSaveFailed, P(src + "/sub/a.c"))});

  // A copy says the same in its own words.
  rig.host.boxes.clear();
  form.Memo1.Clear();
  ClearCheckList(form.StringGrid1);
  rig.AddRow(src + "/sub/b.c", 0, 0, 0, 0, kNoComment, u"SJIS", u"LF", u"LF");
  Run();
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{Fmt(msg::kCopyFailed, P(src + "/sub/b.c")) + u"\n" + reason});
  EXPECT_EQ(Log(), std::vector<UString>{Fmt(msg::kCopyFailed, P(src + "/sub/b.c"))});
}

TEST_F(ConvertRun, RunsNeverOverlapAndTheFoldersAreFixedAtTheStart) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/b.c", "int b; // c\n");
  rig.AddRow(src + "/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  rig.AddRow(src + "/b.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");

  form.runningFlag = 1;  // a check run in progress
  Run();
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_FALSE(DirectoryExists(dst));
  form.runningFlag = 0;

  int pumps = 0;
  rig.host.onProcessMessages = [&] {
    if (++pumps != 3) return;
    EXPECT_TRUE(form.convertRunning);
    // Typed while the run pumps: must not send the rest to the source.
    form.Edit2.SetText(P(src));
    form.BitBtn4.Click();  // a second convert
    form.BitBtn8.Click();  // the two dialogs
    form.BitBtn9.Click();
    form.BitBtn3.Click();  // the check run
  };
  Run();
  EXPECT_TRUE(rig.host.shownForms.empty());
  EXPECT_EQ(form.StringGrid1.RowCount(), 4);
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \n");
  EXPECT_EQ(ReadBytes(dst + "/b.c"), "int b; \n");
  EXPECT_EQ(ReadBytes(src + "/b.c"), "int b; // c\n");
  EXPECT_EQ(Log(), (std::vector<UString>{Fmt(msg::kSaved, P(src + "/a.c")), Fmt(msg::kSaved, P(src + "/b.c")),
                                         msg::kFinished, u" "}));
  EXPECT_FALSE(form.convertRunning);
}

TEST_F(ConvertRun, DestinationInsideTheSourceNeverConvertsItsOwnOutput) {
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/zzz/x.c", "int x; /* c */\n");
  rig.SetFolders(src, src + "/out");
  form.BitBtn3.Click();
  form.Memo1.Clear();
  Run();
  EXPECT_EQ(ReadBytes(src + "/out/a.c"), "int a; \n");
  EXPECT_EQ(ReadBytes(src + "/out/zzz/x.c"), "int x; \n");
  EXPECT_TRUE(rig.host.boxes.empty());
  // The same list again: the output is ours to replace.
  Run();
  EXPECT_TRUE(rig.host.boxes.empty());

  // A new check does not search the output; what runs wrote there is
  // replaced, a file no run wrote is the source tree's: the run stops
  // before its first write.
  form.BitBtn3.Click();
  EXPECT_EQ(form.StringGrid1.RowCount(), 4);  // a.c, zzz/x.c
  WriteBytes(src + "/b.c", "int b; // b\n");
  WriteBytes(src + "/out/b.c", "put there by hand\n");
  form.BitBtn3.Click();
  form.Memo1.Clear();
  Run();
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{FormatMessage(msg::kTargetNotWritten, {P(src + "/b.c"),
                                                                                          P(src + "/out/b.c")}) +
                                                 msg::kAbortedSuffix});
  EXPECT_EQ(ReadBytes(src + "/out/b.c"), "put there by hand\n");
  EXPECT_FALSE(std::filesystem::exists(src + "/out/out"));
  EXPECT_EQ(ReadBytes(src + "/a.c"), "int a; // c\n");
}

TEST_F(ConvertRun, AFileRewrittenInTheSameSecondAtTheSameSizeIsRefused) {
  WriteBytes(src + "/a.c", "int a; // note\n");
  WriteBytes(src + "/b.c", "int b; // note\n");
  form.BitBtn3.Click();
  ASSERT_EQ(form.StringGrid1.RowCount(), 4);
  // Same size, and the very same time stamp to the nanosecond: only the
  // content tells the change.
  struct stat st {};
  ASSERT_EQ(::stat((src + "/b.c").c_str(), &st), 0);
  WriteBytes(src + "/b.c", "int b=1; // no\n");
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (src + "/b.c").c_str(), times, 0), 0);
  form.Memo1.Clear();
  Run();
  const UString message = Fmt(msg::kContentChanged, P(src + "/b.c"));
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{message + msg::kAbortedSuffix});
  EXPECT_EQ(Log(), (std::vector<UString>{Fmt(msg::kSaved, P(src + "/a.c")), message}));
  EXPECT_FALSE(std::filesystem::exists(dst + "/b.c"));
  EXPECT_EQ(ReadBytes(src + "/b.c"), "int b=1; // no\n");
}

TEST_F(ConvertRun, ListFromAnotherSourceFolderIsRefused) {
  WriteBytes(dir / "other/a.c", "int a; // c\n");
  rig.AddRow(dir / "other/a.c", 0, 0, 8, 11, u"//", u"SJIS", u"LF", u"LF");
  form.Edit1.SetText(P(dir / "oth"));
  form.Edit2.SetText(P(dir / "oth"));
  Run();
  ASSERT_EQ(rig.host.boxes.size(), 2u);
  EXPECT_EQ(rig.host.boxes[1].text, Fmt(msg::kOutsideSource, P(dir / "other/a.c")));
  EXPECT_EQ(ReadBytes(dir / "other/a.c"), "int a; // c\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "oth/er"));
}

}  // namespace
}  // namespace larkspire::test
