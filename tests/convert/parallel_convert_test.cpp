// The convert run with files cut and encoded on worker threads: files are
// still written one after the other in list order, so an abort or a
// failure leaves the files before it whole and nothing after it.
#include <chrono>
#include <filesystem>
#include <map>

#include "convert/convert_run.h"
#include "forms/messages.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

namespace msg = messages;

// Eight files in list order (a.c .. h.c), of very different sizes.
class ParallelConvert : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  Rig rig;
  TForm1& form = rig.form;
  std::vector<std::string> names;

  void SetUp() override {
    rig.SetFolders(src, dst);
    form.jobs = GetParam();
    for (char name = 'a'; name <= 'h'; ++name) {
      std::string text = "/* head */\nint " + std::string(1, name) + "; // note\n";
      for (int i = 0; i < (name - 'a') % 3 * 400; ++i) text += "int x" + std::to_string(i) + "; /* c */\n";
      names.push_back(std::string(1, name) + ".c");
      WriteBytes(src + "/" + names.back(), text);
    }
    form.BitBtn3.Click();
    form.Memo1.Clear();
  }
  UString P(const std::string& path) const { return PathToText(path); }
  void Run() { form.BitBtn4.Click(); }
  std::vector<UString> Log() const { return form.Memo1.Lines().Lines(); }

  // Every entry of the destination folder (temporary files included).
  std::map<std::string, std::string> Written() const {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(dst)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dst))
      files[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "(folder)";
    return files;
  }
  // The files the run writes when nothing stops it.
  std::map<std::string, std::string> Whole() {
    Run();
    auto files = Written();
    std::filesystem::remove_all(dst);
    form.Memo1.Clear();
    return files;
  }
};

INSTANTIATE_TEST_SUITE_P(Jobs, ParallelConvert, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& param) { return "jobs" + std::to_string(param.param); });

TEST_P(ParallelConvert, AnAbortAnywhereLeavesTheFirstFilesWholeAndNothingElse) {
  const auto whole = Whole();
  ASSERT_EQ(whole.size(), names.size());
  // The pumps of a run: one per file at least, and on one thread the lines
  // and the writer's lines.
  int pumps = 0;
  rig.host.onProcessMessages = [&] { ++pumps; };
  Run();
  std::filesystem::remove_all(dst);
  const int total = pumps;
  ASSERT_GE(total, static_cast<int>(names.size()));
  for (int abortAt = 1; abortAt < total; abortAt += std::max(1, total / 40)) {
    SCOPED_TRACE(abortAt);
    rig.host.boxes.clear();
    form.Memo1.Clear();
    pumps = 0;
    rig.host.onProcessMessages = [&] {
      if (++pumps == abortAt) form.BitBtn5.Click();
    };
    Run();
    const auto written = Written();
    // A prefix of the list, each file whole, no temporary file.
    std::size_t count = 0;
    while (count < names.size() && written.count(names[count])) {
      EXPECT_EQ(written.at(names[count]), whole.at(names[count]));
      ++count;
    }
    EXPECT_EQ(written.size(), count);
    if (count == names.size()) continue;
    EXPECT_EQ(rig.BoxTexts(), std::vector<UString>{msg::kAborted});
    const auto log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<UString>(log.end() - 4, log.end()),
              (std::vector<UString>{msg::kAborted, u" ", msg::kFinished, u" "}));
    std::filesystem::remove_all(dst);
  }
}

TEST_P(ParallelConvert, AFailedWriteStopsTheRunBeforeTheLaterFiles) {
  const auto whole = Whole();
  // A folder where d.c is to be written.
  std::filesystem::create_directories(dst + "/d.c/x");
  Run();
  const auto written = Written();
  EXPECT_EQ(written.size(), 4u);  // a.c to c.c, and the folder
  for (const char* name : {"a.c", "b.c", "c.c"}) EXPECT_EQ(written.at(name), whole.at(name));
  const auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], FormatMessage(msg::kSaved, {P(src + "/c.c")}));
  EXPECT_EQ(log[3], FormatMessage(msg::kSaveFailed, {P(src + "/d.c")}));
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0].text.rfind(msg::kCannotSave, 0), 0u);
}

TEST_P(ParallelConvert, AFileChangedAfterTheCheckStopsTheRunAtItsTurn) {
  const auto whole = Whole();
  std::filesystem::last_write_time(src + "/e.c",
                                   std::filesystem::last_write_time(src + "/e.c") + std::chrono::seconds(10));
  Run();
  const auto written = Written();
  ASSERT_EQ(written.size(), 4u);
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) EXPECT_EQ(written.at(name), whole.at(name));
  const auto log = Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], FormatMessage(msg::kSaved, {P(src + "/d.c")}));
  EXPECT_EQ(log[4].rfind(P(src + "/e.c"), 0), 0u);
  EXPECT_EQ(rig.BoxTexts().size(), 1u);
}

}  // namespace
}  // namespace larkspire::test
