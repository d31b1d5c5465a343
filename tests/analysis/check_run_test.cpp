// The check run: folder search, selection, abort and stop, the count
// message; and the destination copy it shares with the writer.
#include "analysis/check_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/check_list_csv.h"
#include "analysis/destination.h"
#include "analysis/scan_test_support.h"
#include "forms/language_form.h"
#include "forms/messages.h"
#include "platform/files.h"

namespace larkspire {
namespace {

namespace msg = messages;

using scantest::Rig;
using scantest::TempDir;
using scantest::WriteBytes;
using scantest::CannotReadBox;
using scantest::kIsAFolder;
using scantest::kNoSuchFile;
using Names = std::vector<std::string>;

struct CheckRunTest : ::testing::Test {
  Rig rig;
  TempDir dir;
  TForm1Controls& form = rig.form;

  // The default text holds a single comment and so gives one row; tests that use it can read the
  // number of rows as the number of files.
  void Write(const std::string& name, const std::string& text = "// c\n") { WriteBytes(dir / name, text); }

  // The folder goes in through Edit1, as a user would enter it. Without a sink the rows land in
  // the grid, where ListedFiles and the tests look for them.
  void Run(const std::string& folderText, TCheckSink* sink = nullptr) {
    form.Edit1.SetText(PathToText(folderText));
    CheckRun(form, sink);
  }

  // Column 3 of the data rows, relative to the temporary folder.
  Names ListedFiles() const {
    Names names;
    const TStringGrid& grid = form.StringGrid1;
    // Row 0 is the header and the last row is the open empty one, so neither is read.
    for (int row = 1; row < grid.RowCount() - 1; ++row) {
      const std::string path = ToUtf8(grid.Cell(colFile, row));
      // Cuts the temporary folder and the slash after it. The min keeps substr from throwing when
      // a cell is shorter than the folder's path, an empty one for instance.
      names.push_back(path.substr(std::min(path.size(), dir.Path().size() + 1)));
    }
    return names;
  }

  // Fills one entry of the language form's table. The flag "1" makes it active, and "//" is the
  // only comment marker set.
  void AddLanguage(int row, const UString& flag, const UString& ext) {
    TStringGrid& table = rig.form3.StringGrid1;
    table.SetCell(lcFlag, row, flag);
    table.SetCell(lcExt, row, ext);
    table.SetCell(lcLanguage, row, u"Test");
    table.SetCell(lcSingle, row, u"//");
  }

  std::vector<UString> Log() const { return form.Memo1.Lines().Lines(); }
};

// Sets access and modification time to a whole second, with no nanoseconds, so that two files
// given the same `when` compare as equal. A failed ASSERT leaves this helper only, not the calling
// test.
void SetModified(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Names sort by character code: "." before "Z" before "a". A subfolder's files come where the
// folder's own name sorts, so b/e/f.h stands between b/c.c and b/g.c. The .jpg, .md and .TTF files
// are not selected.
TEST_F(CheckRunTest, ListsFilesInNameOrderWithSubfoldersWhereTheyStand) {
  for (const char* name : {"a.c", "Z.C", ".hidden.c", "b/c.c", "b/e/f.h", "b/g.c", "x.jpg", "y.md", "font.TTF"})
    Write(name);
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{".hidden.c", "Z.C", "a.c", "b/c.c", "b/e/f.h", "b/g.c"}));
  const std::vector<UString> log = Log();
  // Six files give one line each, followed by the count and a blank line: 6 + 2 = 8.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], PathToText(dir / ".hidden.c") + msg::kLogSearching);
  EXPECT_EQ(log[6], u"6行見つかりました。");
  EXPECT_EQ(log[7], u" ");
  EXPECT_EQ(form.StatusBar1.SimpleText(), u"6行見つかりました。");
  EXPECT_EQ(form.runningFlag, 0);

  // CheckBox5 decides whether subfolders are searched; without it the files directly in the folder
  // remain.
  form.CheckBox5.SetChecked(false);
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{".hidden.c", "Z.C", "a.c"}));
}

// Every cell of every row; column 0 (the row number, which clearing the
// list keeps) only of the data rows.
std::vector<UString> AllCells(const TStringGrid& grid) {
  std::vector<UString> cells;
  for (int row = 0; row < grid.RowCount(); ++row)
    for (int col = row < grid.RowCount() - 1 ? 0 : 1; col < grid.ColCount(); ++col) cells.push_back(grid.Cell(col, row));
  return cells;
}

TEST_F(CheckRunTest, ARunAfterALongerOneListsWhatAFreshWindowLists) {
  for (int i = 0; i < 30; ++i)
    Write("f" + std::to_string(i) + ".c", "int a; // one\n/* two\n */ x; /* three */ // four\nint b;\n");
  Run(dir.Path());
  // The first list has to be much longer than the second, or no old rows would be left over that
  // the second run could fail to clear.
  ASSERT_GT(form.StringGrid1.RowCount(), 90);
  for (int i = 1; i < 30; ++i) std::filesystem::remove(dir / ("f" + std::to_string(i) + ".c"));
  Write("g.c", "int c; /* five */\n");
  Run(dir.Path());
  // A second window that has never held a list gives the reference. Any cell left from the longer
  // run shows up as a difference in AllCells.
  Rig fresh;
  fresh.form.Edit1.SetText(PathToText(dir.Path()));
  CheckRun(fresh.form);
  EXPECT_EQ(form.StringGrid1.RowCount(), fresh.form.StringGrid1.RowCount());
  EXPECT_EQ(AllCells(form.StringGrid1), AllCells(fresh.form.StringGrid1));
}

TEST_F(CheckRunTest, AFolderTextWithATrailingSeparatorGivesTheSamePaths) {
  Write("s/a.c");
  Run(dir / "s/");
  EXPECT_EQ(form.StringGrid1.Cell(colFile, 1), PathToText(dir / "s/a.c"));
  Run(dir / "s");
  EXPECT_EQ(form.StringGrid1.Cell(colFile, 1), PathToText(dir / "s/a.c"));
}

TEST_F(CheckRunTest, TheLanguageTableSelectsByLowerCasedExtension) {
  // The file's extension is lower-cased before it is looked up, but the table's text is taken as
  // it stands: c.MD finds "md", while d.sh does not find "SH".
  for (const char* name : {"a.jpg", "b.md", "c.MD", "d.sh", "e.py"}) Write(name);
  AddLanguage(15, u"1", u"jpg");  // pictures stay skipped
  AddLanguage(16, u"1", u"md");
  AddLanguage(17, u"1", u"SH");   // capitals select nothing
  AddLanguage(18, u"0", u"py");   // inactive
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{"b.md", "c.MD"}));

  // An active entry without an extension ends the walk of the table.
  AddLanguage(15, u"1", u"");
  Run(dir.Path());
  // Row 15 stands before the "md" entry in row 16, so that entry is no longer reached and the two
  // files listed a moment ago drop out.
  EXPECT_EQ(ListedFiles(), Names{});
}

TEST_F(CheckRunTest, UpdatedOnlyListsFilesNewerThanTheirCopy) {
  const std::time_t now = std::time(nullptr);
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) {
    Write(std::string("src/") + name);
    SetModified(dir / ("src/" + std::string(name)), now - 3600);
  }
  Write("dst/b.c");
  SetModified(dir / "dst/b.c", now - 3600);  // same time
  Write("dst/c.c");
  SetModified(dir / "dst/c.c", now);         // later
  Write("dst/d.c");
  SetModified(dir / "dst/d.c", now - 7200);  // older
  // CheckBox6 turns the comparison on, and Edit2 names the folder with the copies. a.c is listed
  // because it has no copy, d.c because it is 3600 seconds newer than its copy. An equal time does
  // not count as updated.
  form.CheckBox6.SetChecked(true);
  form.Edit2.SetText(PathToText(dir / "dst/"));
  Run(dir / "src");
  EXPECT_EQ(ListedFiles(), (Names{"src/a.c", "src/d.c"}));
}

TEST_F(CheckRunTest, AbortStopsTheFileLoopAndKeepsTheRowsFound) {
  for (const char* name : {"a.c", "b.c", "c.c"}) Write(name);
  // The host calls this whenever the run pumps messages, which is how the tests act as a user in
  // the middle of a run.
  rig.host.onProcessMessages = [&] {
    // An empty list has two rows, the header and the open one. A count above 2 therefore means
    // that the first comment is in.
    if (form.StringGrid1.RowCount() > 2) form.abortFlag = 1;
  };
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), Names{"a.c"});
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
  const std::vector<UString> log = Log();
  // The end of the log is compared from the back, since the lines before it depend on how many
  // files were reached. The count still follows the abort message.
  EXPECT_EQ(std::vector<UString>(log.end() - 4, log.end()),
            (std::vector<UString>{msg::kAborted, u" ", u"1行見つかりました。", u" "}));
}

TEST_F(CheckRunTest, AbortDuringTheFolderSearchEmptiesTheList) {
  Write("a.c");
  // A leftover row is planted so that the test can tell an emptied list from one that was never
  // touched.
  form.StringGrid1.SetCell(colFile, 1, u"stale");
  form.StringGrid1.SetRowCount(3);
  // The flag is set at the first pump, while the folder is still being searched. Unlike an abort
  // in the file loop, the status bar then keeps the abort text and shows no count.
  rig.host.onProcessMessages = [&] { form.abortFlag = 1; };
  Run(dir.Path());
  EXPECT_EQ(form.StringGrid1.RowCount(), 2);
  EXPECT_TRUE(form.StringGrid1.CellIsEmpty(colFile, 1));
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
  EXPECT_EQ(form.StatusBar1.SimpleText(), msg::kAborted);
}

// With workers walking the files ahead, the run's thread puts whole files
// into the list: an abort is noticed before the next file, and a file's
// rows are never cut short. One job stops at the line.
TEST_F(CheckRunTest, WithWorkersAnAbortEndsTheRunAfterTheFileInHand) {
  Write("a.c", "// one\n/* two\n */\n// three\n");
  Write("b.c");
  form.jobs = 2;
  rig.host.onProcessMessages = [&] {
    // The condition would hold after one row. With workers, the first pump to see it finds all
    // three rows of a.c already in the list, and b.c is not started.
    if (form.StringGrid1.RowCount() > 2) form.abortFlag = 1;
  };
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{"a.c", "a.c", "a.c"}));
  EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"0|0|1|6|1|//", "1|2|1|2|1|/* */", "3|3|1|8|1|//"}));
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
}

// A file walked ahead with the excluded strings of the run's start is
// walked again when the list changed meanwhile (the window lets the user
// edit it during a run).
TEST_F(CheckRunTest, WithWorkersAChangedExclusionListIsHeeded) {
  Write("a.c", "// KEEP a\n");
  Write("b.c", "// KEEP b\n");
  form.jobs = 2;
  rig.SetExclusions({u"NONE"});
  rig.host.onProcessMessages = [&] {
    // The list changes once the row of a.c is in. That row keeps its mark, while b.c, which a
    // worker may already have walked with "NONE", must come out with an empty mark.
    if (form.StringGrid1.RowCount() > 2) rig.SetExclusions({u"KEEP"});
  };
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{"a.c", "b.c"}));
  EXPECT_EQ(rig.Rows({colCheck}), (std::vector<std::string>{"1", ""}));
}

// A front end that only writes the list out takes the rows as they come:
// the CSV it writes is the one the grid would give, whole runs and runs
// stopped at any point (inside a block comment too), on one thread or with
// workers, and it knows the listed files without the grid.
TEST_F(CheckRunTest, ASinkTakesTheRowsTheGridWouldHold) {
  Write("a.c", "// one\n/* two\n three */ int x; // \"four\"\n/* five\n");
  Write("b.c", "int plain;\n");
  Write("sub/c.c", "int y; /* six */ // seven\n/*\n eight\n */\n");
  Write("sub/empty.c", "");
  rig.SetExclusions({u"three"});
  const auto run = [&](int jobs, int stopAt, TCheckListCsvStream* stream) {
    form.jobs = jobs;
    int pumps = 0;
    rig.host.onProcessMessages = [&] {
      // Pumps are counted from 1, so a stopAt of 0 never matches and the run goes through to its
      // end.
      if (++pumps == stopAt) form.abortFlag = 1;
    };
    Run(dir.Path(), stream);
  };
  for (const int jobs : {1, 3}) {
    for (const int stopAt : {0, 3, 9, 12, 14, 17, 20, 40}) {
      SCOPED_TRACE(testing::Message() << "jobs " << jobs << ", stopped at pump " << stopAt);
      run(jobs, stopAt, nullptr);
      // The expected bytes are taken before the second run, because both runs use the same form.
      const std::string expected = CheckListCsv(form.StringGrid1);
      std::vector<UString> listed;
      for (int row = 1; row < form.StringGrid1.RowCount(); ++row) {
        const UString file = form.StringGrid1.Cell(colFile, row);
        // A file's rows stand together, so comparing with the last name is enough to drop repeats.
        // The empty name of the open last row is passed over.
        if (!file.empty() && (listed.empty() || listed.back() != file)) listed.push_back(file);
      }
      std::string streamed;
      TCheckListCsvStream stream(form.StringGrid1, [&streamed](std::string_view bytes) {
        streamed.append(bytes);
        return true;
      });
      run(jobs, stopAt, &stream);
      // The output is compared after Close, when the stream has nothing more to write.
      EXPECT_TRUE(stream.Close());
      EXPECT_EQ(streamed, expected);
      EXPECT_EQ(stream.ListedFiles(), listed);
    }
  }
}

TEST_F(CheckRunTest, ASecondPressStopsTheRun) {
  for (const char* name : {"a.c", "b.c", "c.c"}) Write(name);
  // Without this flag each later pump would press again, as the row count stays above 2.
  bool pressed = false;
  rig.host.onProcessMessages = [&] {
    if (!pressed && form.StringGrid1.RowCount() > 2) {
      pressed = true;
      // The call comes from inside the run that is pumping. It starts nothing of its own: it makes
      // the outer run stop, with one abort box and the count of the rows found.
      CheckRun(form);
    }
  };
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), Names{"a.c"});
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
  EXPECT_EQ(form.StatusBar1.SimpleText(), u"1行見つかりました。");
}

TEST_F(CheckRunTest, NothingStartsWithoutASourceOrDuringAConvertRun) {
  Write("a.c");
  // A run that starts clears the log, so this line surviving proves that neither call got that
  // far.
  form.Memo1.Add(u"kept");
  Run("");
  form.convertRunning = true;
  Run(dir.Path());
  EXPECT_EQ(Log(), std::vector<UString>{u"kept"});
  EXPECT_EQ(form.StringGrid1.RowCount(), 2);
  EXPECT_TRUE(rig.host.boxes.empty());
}

TEST_F(CheckRunTest, ASourceFolderThatCannotBeListedEmptiesTheListAndSaysWhy) {
  Write("a.c");
  Run(dir.Path());
  // Makes sure that there is a list to lose before the missing folder is tried.
  ASSERT_EQ(form.StatusBar1.SimpleText(), UString(u"1") + msg::kRowsFoundSuffix);
  Run(dir / "missing");
  EXPECT_EQ(form.StringGrid1.RowCount(), 2);
  EXPECT_TRUE(form.StringGrid1.CellIsEmpty(colFile, 1));
  const UString line = PathToText(dir / "missing") + msg::kLogFolderUnreadable + u" (" + kNoSuchFile + u")";
  EXPECT_EQ(Log(), std::vector<UString>{line});
  // The same line goes to the log and to skippedFiles, so a caller can learn of the failure
  // without reading the log.
  ASSERT_EQ(form.skippedFiles.size(), 1u);
  EXPECT_EQ(form.skippedFiles[0].line, line);
  EXPECT_EQ(form.StatusBar1.SimpleText(), u"");
  EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{UString(msg::kSourceFolderUnreadable) + u"\n" +
                                                 PathToText(dir / "missing") + u"\n" + kNoSuchFile});
}

// A run that lists nothing leaves no status text or text view of the last
// list on show.
TEST_F(CheckRunTest, ARunThatListsNothingLeavesNothingOfTheLastListOnShow) {
  Write("a.c", "int a; // c\n");
  Run(dir.Path());
  ASSERT_EQ(form.StatusBar1.SimpleText(), UString(u"1") + msg::kRowsFoundSuffix);
  // Both text views must hold something first; otherwise the checks for zero lines at the end
  // would prove nothing.
  ASSERT_GT(form.Memo2.LineCount(), 0);
  ASSERT_GT(form.Memo3.LineCount(), 0);
  std::filesystem::create_directories(dir / "empty");
  Run(dir / "empty");
  EXPECT_TRUE(CheckListIsEmpty(form.StringGrid1));
  EXPECT_EQ(form.StatusBar1.SimpleText(), u"");
  EXPECT_EQ(form.Memo2.LineCount(), 0);
  EXPECT_EQ(form.Memo3.LineCount(), 0);
}

TEST_F(CheckRunTest, HourglassWhileRunning) {
  Write("a.c");
  // Starts as the default cursor, so the test also fails if the run never pumps.
  TCursor seen = TCursor::Default;
  rig.host.onProcessMessages = [&] { seen = rig.host.cursor; };
  Run(dir.Path());
  EXPECT_EQ(seen, TCursor::HourGlass);
  EXPECT_EQ(rig.host.cursor, TCursor::Default);
}

TEST_F(CheckRunTest, LinksFifosAndFilesThatChangeUnderTheRun) {
  Write("a.c");
  Write("b.c");
  Write("d/e.c");
  // A link to its own folder would lead the search round in circles if it were followed. The link
  // to a file is listed under the link's own name.
  std::filesystem::create_directory_symlink(".", dir / "loop");
  std::filesystem::create_symlink("a.c", dir / "link.c");
  ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0600), 0);
  // The first file's scan removes b.c and turns d/e.c into a folder.
  rig.host.onProcessMessages = [&] {
    // The status bar holds the path of the file being scanned, so the change comes after the
    // search has already collected b.c and d/e.c. The check for b.c makes it happen once.
    if (form.StatusBar1.SimpleText() == PathToText(dir / "a.c") && std::filesystem::exists(dir / "b.c")) {
      std::filesystem::remove(dir / "b.c");
      std::filesystem::remove(dir / "d/e.c");
      std::filesystem::create_directory(dir / "d/e.c");
    }
  };
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), (Names{"a.c", "link.c"}));
  // Files that vanish or change bring up a box each. The pipe is named in the log and in
  // skippedFiles, without a box.
  EXPECT_EQ(rig.BoxTexts(), (std::vector<UString>{CannotReadBox(dir / "b.c", kNoSuchFile),
                                                  CannotReadBox(dir / "d/e.c", kIsAFolder)}));
  const std::vector<UString> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), PathToText(dir / "pipe.c") + msg::kLogNotRegularFile), log.end());
  // Each one passed over is named with its reason.
  std::vector<UString> skipped;
  for (const auto& entry : form.skippedFiles) skipped.push_back(entry.line);
  EXPECT_EQ(skipped, (std::vector<UString>{PathToText(dir / "b.c") + msg::kLogCannotRead + u" (" + kNoSuchFile + u")",
                                           PathToText(dir / "d/e.c") + msg::kLogCannotRead + u" (" + kIsAFolder + u")",
                                           PathToText(dir / "pipe.c") + msg::kLogNotRegularFile}));
}

TEST_F(CheckRunTest, VeryDeepFoldersAreNotSearched) {
  std::string deep;
  // Runs kMaxFolderDepth + 1 times, so the innermost folder lies one level beyond the limit.
  for (int i = 0; i <= kMaxFolderDepth; ++i) deep += "d/";
  Write("a.c");
  Write(deep + "z.c");
  Run(dir.Path());
  EXPECT_EQ(ListedFiles(), Names{"a.c"});
  // The message comes from the folder search and so stands ahead of the line for a.c, though "d"
  // sorts after it. The slash at the end of `deep` is cut, as the log names folders without one.
  EXPECT_EQ(Log().front(), PathToText(dir / deep.substr(0, deep.size() - 1)) + msg::kLogTooDeep);
}

// The part of the path after the source folder is put behind the destination, with one slash
// between them whichever of the texts ends in one. When nothing is left of the path, the result is
// the destination folder with a slash.
TEST(DestinationCopy, OneSeparatorAtTheJoin) {
  const struct {
    const char16_t *source, *dest, *path;
    const char* expected;
  } cases[] = {
      {u"/s", u"/d", u"/s/a/b.c", "/d/a/b.c"},
      {u"/s/", u"/d", u"/s/a/b.c", "/d/a/b.c"},
      {u"/s", u"/d/", u"/s/a/b.c", "/d/a/b.c"},
      {u"/s/", u"/d/", u"/s/a/b.c", "/d/a/b.c"},
      {u"/s", u"/", u"/s/b.c", "/b.c"},
      {u"/s", u"/d", u"/s", "/d/"},              // the folder itself
      {u"/longer/than", u"/d", u"/s", "/d/"},    // a path not below the folder
      {u"/s", u"/d/日本", u"/s/名前.c", "/d/日本/名前.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DestinationCopy(c.source, c.dest, c.path), c.expected);
  }
}

}  // namespace
}  // namespace larkspire
