// The convert run over files staged by the check that ran just before it:
// the same files, log and boxes as a run over the held list, whatever
// happens between the two, and nothing of the staging left behind.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "analysis/check_list_csv.h"
#include "convert/convert_run.h"
#include "convert/convert_staging.h"
#include "convert/list_load.h"
#include "forms/messages.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

namespace msg = messages;
namespace fs = std::filesystem;

// Jobs, whether cut files wait on disk (else in memory), and whether the
// workers cut every file (else the run's thread does).
class StagedConvert : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {
 protected:
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "out/dst";
  Rig rig;
  TForm1& form = rig.form;
  std::vector<std::string> names;

  void SetUp() override {
    rig.SetFolders(src, dst);
    form.jobs = std::get<0>(GetParam());
    // a.c .. h.c of very different sizes, one without comments, one in
    // Shift_JIS with CR line breaks and no final break; and i.c.
    for (char name = 'a'; name <= 'h'; ++name) {
      std::string text = "/* head */\nint " + std::string(1, name) + "; // note\n";
      for (int i = 0; i < (name - 'a') % 3 * 400; ++i) text += "int x" + std::to_string(i) + "; /* c */\n";
      if (name == 'c') text = "int plain;\n";
      if (name == 'f') text = "/* \x93\xfa\x96\x7b */\rint f; // \x83\x52\x83\x81\x83\x93\x83\x67\rint g;";
      names.push_back(std::string(1, name) + ".c");
      WriteBytes(src + "/" + (name > 'd' ? "sub/" : "") + names.back(), text);
    }
    // One in UTF-16, which the run copies as it is.
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("/* c */\r\nint i;\r\n")) utf16 += std::string{ch, '\0'};
    names.push_back("i.c");
    WriteBytes(src + "/sub/i.c", utf16);
  }
  bool OnDisk() const { return std::get<1>(GetParam()); }

  // The check with staging, `between` after it, then the staged run; the
  // staging is gone when this returns.
  TConvertResult Staged(const std::function<void()>& between = {}, std::size_t budget = kStagedBytesBudget,
                        bool leaveRows = false) {
    TConvertStaging staging(form, budget, std::get<2>(GetParam()) ? 0 : SIZE_MAX);
    if (OnDisk()) staging.StageOnDisk();
    if (leaveRows) staging.LeaveRowsInGrid();
    form.RunCheck(&staging);
    if (between) between();
    if (form.abortFlag != 0) return TConvertResult::Aborted;
    return ConvertStaged(form, staging);
  }
  // The same over the held list.
  TConvertResult Held(const std::function<void()>& between = {}) {
    form.BitBtn3.Click();
    if (between) between();
    return ConvertRun(form);
  }

  // Every entry below `root`, hidden ones included.
  static std::map<std::string, std::string> Entries(const std::string& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      entries[fs::relative(entry.path(), root).string()] =
          entry.is_regular_file() ? ReadBytes(entry.path()) : "(folder)";
    return entries;
  }
  struct Outcome {
    TConvertResult result;
    std::map<std::string, std::string> written;
    std::vector<UString> log, boxes;
  };
  Outcome Take(TConvertResult result) {
    Outcome outcome{result, Entries(dir / "out"), form.Memo1.Lines().Lines(), rig.BoxTexts()};
    fs::remove_all(dir / "out");
    form.Memo1.Clear();
    rig.host.boxes.clear();
    return outcome;
  }
  static void ExpectSame(const Outcome& staged, const Outcome& held) {
    EXPECT_EQ(staged.result, held.result);
    EXPECT_EQ(staged.written, held.written);
    EXPECT_EQ(staged.log, held.log);
    EXPECT_EQ(staged.boxes, held.boxes);
  }
};

INSTANTIATE_TEST_SUITE_P(Runs, StagedConvert,
                         ::testing::Combine(::testing::Values(1, 4), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& param) {
                           return "jobs" + std::to_string(std::get<0>(param.param)) +
                                  (std::get<1>(param.param) ? "_disk" : "_memory") +
                                  (std::get<2>(param.param) ? "_cutAhead" : "_cutInTurn");
                         });

TEST_P(StagedConvert, WritesWhatTheHeldListWrites) {
  const Outcome held = Take(Held());
  ASSERT_EQ(held.result, TConvertResult::Finished);
  ASSERT_EQ(held.written.size(), names.size() + 2);  // and the folders dst and sub
  ExpectSame(Take(Staged()), held);
  // The boxes that shape the cut are taken when the check starts.
  form.CheckBox11.SetChecked(true);
  form.CheckBox9.SetChecked(true);
  const Outcome trimmed = Take(Held());
  EXPECT_NE(trimmed.written, held.written);
  ExpectSame(Take(Staged()), trimmed);
}

// Regression: a file cut during the check kept the boxes of that moment
// while a file past the budget was cut by the boxes the run started with.
TEST_P(StagedConvert, BoxesChangedBetweenCheckAndRunApplyToEveryFile) {
  WriteBytes(src + "/j.c", "  int j; // j\n\tint k; /* k */\n");
  WriteBytes(src + "/sub/k.c", "    int k;\n  // k\n");
  const auto tick = [this] {
    form.CheckBox11.SetChecked(true);
    form.CheckBox10.SetChecked(false);
  };
  tick();
  const Outcome trimmed = Take(Held());
  ASSERT_EQ(trimmed.written.at("dst/j.c"), "int j; \nint k; \n");
  for (const std::size_t budget : {kStagedBytesBudget, std::size_t{200}}) {
    SCOPED_TRACE(budget);
    form.CheckBox11.SetChecked(false);
    form.CheckBox10.SetChecked(true);
    ExpectSame(Take(Staged(tick, budget)), trimmed);
  }
}

TEST_P(StagedConvert, WithTheRowsLeftInTheGridTheRunTakesTheCutsOfJobsStillTheSame) {
  // The list stays in the grid (to be written or marked after the check);
  // a bulk box then unticks the "//" rows of every file.
  const auto untick = [this] { form.CheckBox2.Click(); };
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    form.CheckBox2.SetChecked(true);
    const Outcome held = Take(Held(marked ? untick : std::function<void()>()));
    ASSERT_EQ(held.result, TConvertResult::Finished);
    form.CheckBox2.SetChecked(true);
    const std::string list = CheckListCsv(form.StringGrid1);
    ExpectSame(Take(Staged(marked ? untick : std::function<void()>(), kStagedBytesBudget, true)), held);
    EXPECT_EQ(CheckListCsv(form.StringGrid1), list);
  }
}

// A list saved by a check, edited as a spreadsheet would (a row unticked,
// the rows in another order), then loaded: its scan cuts the files the
// run then places, and the run writes what a run over the loaded list
// writes, also when the boxes change between the load and the run.
TEST_P(StagedConvert, AListLoadedForTheRunIsCutDuringItsScanAsTheRunWouldCutIt) {
  form.BitBtn3.Click();
  TStringGrid& grid = form.StringGrid1;
  int unticked = 0;
  for (int row = 1; row < grid.RowCount() && !unticked; ++row)
    if (grid.CellView(colFile, row).ends_with(u"/b.c") && grid.CellView(colMarker, row) == u"//") unticked = row;
  ASSERT_GT(unticked, 0);
  grid.SetCell(colCheck, unticked, u"0");
  const std::string csv = CheckListCsv(grid);
  // The header, then the rows last to first, then the empty last row.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find('\n', at) + 1;
    lines.push_back(csv.substr(at, end - at));
    at = end;
  }
  ASSERT_TRUE(lines.back().starts_with("\"\",\"\","));
  std::string edited = lines.front();
  for (std::size_t i = lines.size() - 2; i > 0; --i) edited += lines[i];
  edited += lines.back();
  const std::string list = dir / "list.csv";
  WriteBytes(list, edited);

  const auto tick = [this] { form.CheckBox11.SetChecked(true); };
  for (const bool boxesChanged : {false, true}) {
    SCOPED_TRACE(boxesChanged);
    form.CheckBox11.SetChecked(false);
    ASSERT_TRUE(LoadCheckListFile(form, list)) << ToUtf8(rig.BoxTexts().empty() ? UString() : rig.BoxTexts().back());
    if (boxesChanged) tick();
    form.Memo1.Clear();
    const Outcome held = Take(ConvertRun(form));
    ASSERT_EQ(held.result, TConvertResult::Finished);
    EXPECT_NE(held.written.at("dst/b.c").find("// note"), std::string::npos) << "the unticked row stays";
    for (const std::size_t budget : {kStagedBytesBudget, std::size_t{200}}) {
      SCOPED_TRACE(budget);
      form.CheckBox11.SetChecked(false);
      TConvertResult result = TConvertResult::NotStarted;
      {
        TConvertStaging staging(form, budget, std::get<2>(GetParam()) ? 0 : SIZE_MAX);
        if (OnDisk()) staging.StageOnDisk();
        staging.LeaveRowsInGrid();
        ASSERT_TRUE(LoadCheckListFile(form, list, &staging));
        if (boxesChanged) tick();
        form.Memo1.Clear();
        result = ConvertStaged(form, staging);
      }
      ExpectSame(Take(result), held);
    }
  }
}

TEST_P(StagedConvert, FoldersFilledInSeveralRunsOrMadeMeanwhileEndAsTheHeldRunDoes) {
  // sub's files stand in runs around sub/m's and around a file copied as
  // it is (no comment).
  WriteBytes(src + "/sub/m/x.c", "int x; // m\n");
  WriteBytes(src + "/sub/z.c", "int z; /* z */\n");
  WriteBytes(src + "/sub/fa.c", "int plain;\n");
  const Outcome held = Take(Held());
  ASSERT_EQ(held.result, TConvertResult::Finished);
  ExpectSame(Take(Staged()), held);
  // A destination folder someone made after the check keeps what it held.
  const auto made = [this] { WriteBytes(dst + "/sub/keep.txt", "kept"); };
  const Outcome heldIntoMade = Take(Held(made));
  ASSERT_EQ(heldIntoMade.written.at("dst/sub/keep.txt"), "kept");
  ExpectSame(Take(Staged(made)), heldIntoMade);
}

TEST_P(StagedConvert, FilesPastTheMemoryBudgetAreReadAndCutAtTheirTurn) {
  const Outcome held = Take(Held());
  // Room for the small files only (on disk the budget holds only what
  // could not be staged).
  ExpectSame(Take(Staged({}, 200)), held);
}

TEST_P(StagedConvert, ADestinationThatCannotBeMadeStopsAsTheHeldRunDoes) {
  WriteBytes(dst, "a file where the folder should be");
  const Outcome held = Take(Held());
  EXPECT_EQ(held.result, TConvertResult::NotStarted);
  ASSERT_EQ(held.boxes.size(), 1u);
  WriteBytes(dst, "a file where the folder should be");
  ExpectSame(Take(Staged()), held);
}

TEST_P(StagedConvert, AFileChangedAfterTheCheckStopsTheRunAtItsTurn) {
  const auto later = [this] {
    fs::last_write_time(src + "/sub/e.c", fs::last_write_time(src + "/sub/e.c") + std::chrono::seconds(10));
  };
  const Outcome held = Take(Held(later));
  EXPECT_EQ(held.result, TConvertResult::Failed);
  // a.c to d.c and their folder only.
  EXPECT_EQ(held.written.size(), 5u);
  fs::last_write_time(src + "/sub/e.c", fs::last_write_time(src + "/sub/e.c") - std::chrono::seconds(10));
  ExpectSame(Take(Staged(later)), held);
}

TEST_P(StagedConvert, AFileRewrittenUnderTheSameTimeAndSizeIsReadAgain) {
  const auto rewrite = [this] {
    const auto time = fs::last_write_time(src + "/b.c");
    std::string bytes = ReadBytes(src + "/b.c");
    const std::size_t at = bytes.find("nt b;") - 1;
    bytes[at] = bytes[at] == 'i' ? 'I' : 'i';
    WriteBytes(src + "/b.c", bytes);
    fs::last_write_time(src + "/b.c", time);
  };
  const Outcome held = Take(Held(rewrite));
  // The content check stops it: the list no longer tells this file.
  ASSERT_EQ(held.result, TConvertResult::Failed);
  ASSERT_EQ(held.log.back(), FormatMessage(msg::kContentChanged, {PathToText(src + "/b.c")}));
  ExpectSame(Take(Staged(rewrite)), held);
}

TEST_P(StagedConvert, AFailedWriteStopsTheRunAndTheRestIsRemoved) {
  const auto block = [this] { fs::create_directories(dst + "/sub/f.c/x"); };
  const Outcome held = Take(Held(block));
  EXPECT_EQ(held.result, TConvertResult::Failed);
  ExpectSame(Take(Staged(block)), held);
}

TEST_P(StagedConvert, CopiesGetTheSourcesPermissionsAsTheyAreAtTheirTurn) {
  const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
  fs::permissions(src + "/a.c", fs::perms(0640));
  // A creation mask that would take bits away, and a mode changed after
  // the check.
  const mode_t mask = ::umask(077);
  const auto chmod = [this] { fs::permissions(src + "/b.c", fs::perms(0604)); };
  const TConvertResult result = Staged(chmod);
  ::umask(mask);
  ASSERT_EQ(result, TConvertResult::Finished);
  EXPECT_EQ(mode(dst + "/a.c"), fs::perms(0640));
  EXPECT_EQ(mode(dst + "/b.c"), fs::perms(0604));
  EXPECT_EQ(mode(dst + "/d.c"), mode(src + "/d.c"));
}

TEST_P(StagedConvert, ARefusedTargetLeavesTheDestinationAsItWas) {
  // A link in the destination that would put g.c's copy over a.c.
  fs::create_directories(dst + "/sub");
  fs::create_symlink(src + "/a.c", dst + "/sub/g.c");
  const auto before = Entries(dir / "out");
  const Outcome held = Take(Held());
  EXPECT_EQ(held.result, TConvertResult::Failed);
  EXPECT_EQ(held.written, before);
  fs::create_directories(dst + "/sub");
  fs::create_symlink(src + "/a.c", dst + "/sub/g.c");
  ExpectSame(Take(Staged()), held);
}

TEST_P(StagedConvert, ACheckThatDoesNotEndWellLeavesNoTrace) {
  // The destination is not there yet: nothing below "out" may be made.
  int pumps = 0;
  rig.host.onProcessMessages = [&] { ++pumps; };
  Take(Staged());
  const int total = pumps;
  for (int abortAt = 1; abortAt < total; abortAt += std::max(1, total / 25)) {
    SCOPED_TRACE(abortAt);
    pumps = 0;
    rig.host.onProcessMessages = [&] {
      if (++pumps == abortAt && form.runningFlag) form.BitBtn5.Click();
    };
    const Outcome outcome = Take(Staged());
    if (outcome.result != TConvertResult::Aborted) continue;
    EXPECT_TRUE(outcome.written.empty());
  }
  // A destination that was there stays, empty.
  pumps = 0;
  rig.host.onProcessMessages = [&] {
    if (++pumps == total / 2 && form.runningFlag) form.BitBtn5.Click();
  };
  fs::create_directories(dst);
  EXPECT_EQ(Take(Staged()).written, (std::map<std::string, std::string>{{"dst", "(folder)"}}));
}

TEST(StagingFolder, ASecondInterruptRemovesItWithItsFoldersAndFiles) {
  TempDir dir;
  TStagingFolder folder(dir.Path());
  ASSERT_TRUE(folder.Ready());
  for (std::size_t n : {0u, 2u, 11u})
    for (const char* name : {"a.c", "b.c"}) ASSERT_TRUE(folder.Write(n, name, "bytes", 0644));
  ASSERT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  RemovePendingTemporaryFile();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 0);
}

TEST(StagingFolder, FilesAndFoldersMovedIntoPlaceKeepTheirBytesAndModes) {
  TempDir dir;
  const std::string target = dir / "target.c";
  WriteBytes(target, "old");
  {
    TStagingFolder folder(dir.Path());
    const auto tree = TFolderTree::Open(dir.Path());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(folder.Write(3, "x.c", "new bytes", 0640));
    ASSERT_TRUE(tree->MoveFileIn(folder.FileName(3, "x.c"), "target.c"));
    // A folder in the way is named in the error, and the file stays staged.
    fs::create_directories(dir / "busy");
    ASSERT_TRUE(folder.Write(4, "y.c", "more", 0644));
    TIoError error;
    EXPECT_FALSE(tree->MoveFileIn(folder.FileName(4, "y.c"), "busy", &error));
    EXPECT_EQ(error.path, tree->Root() + "busy");
    EXPECT_TRUE(fs::exists(folder.FileName(4, "y.c")));
    // A whole folder goes where nothing is, never over anything.
    ASSERT_TRUE(folder.Write(5, "z.c", "zz", 0600));
    EXPECT_FALSE(tree->MoveFolderIn(folder.FolderName(5), "busy"));
    ASSERT_TRUE(tree->MoveFolderIn(folder.FolderName(5), "made"));
  }
  EXPECT_EQ(ReadBytes(target), "new bytes");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(ReadBytes(dir / "made/z.c"), "zz");
  EXPECT_EQ(fs::status(dir / "made/z.c").permissions() & fs::perms::all, fs::perms(0600));
  // A staged folder is made as any other folder is made.
  const auto mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "made").permissions() & fs::perms::all), 0777u & ~mask);
  // The staging folder and what it still held are gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace larkspire::test
