// Files read ahead of the check run: what the run lists is what the file
// holds when its turn comes.
#include "analysis/scan_prefetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "scan_test_support.h"

namespace larkspire::scantest {
namespace {

// Waits until the worker has had time to read ahead.
void LetTheWorkerRun() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

TEST(ScanPrefetch, AFileChangedAfterItWasReadAheadIsReadAgain) {
  TempDir dir;
  WriteBytes(dir / "a.c", "int a; // first\n");
  WriteBytes(dir / "b.c", "int b; // old\n");
  Rig rig;
  rig.form.runningFlag = 1;
  TScanPrefetcher prefetcher({dir / "a.c", dir / "b.c"});
  FileScan(rig.form, prefetcher.Take(dir / "a.c"));
  LetTheWorkerRun();
  WriteBytes(dir / "b.c", "int b = 2; /* new */ int c; // newer\n");
  FileScan(rig.form, prefetcher.Take(dir / "b.c"));
  EXPECT_EQ(rig.Rows({colContent, colMarker}),
            (std::vector<std::string>{"int a; // first|//", "int b = 2; /* new */ int c; // newer|/* */"}));
}

TEST(ScanPrefetch, AFileRemovedAfterItWasReadAheadIsReportedMissing) {
  TempDir dir;
  WriteBytes(dir / "a.c", "int a;\n");
  WriteBytes(dir / "b.c", "int b; // gone soon\n");
  Rig rig;
  rig.form.runningFlag = 1;
  TScanPrefetcher prefetcher({dir / "a.c", dir / "b.c"});
  FileScan(rig.form, prefetcher.Take(dir / "a.c"));
  LetTheWorkerRun();
  std::filesystem::remove(dir / "b.c");
  FileScan(rig.form, prefetcher.Take(dir / "b.c"));
  EXPECT_EQ(rig.Rows({colMarker}), (std::vector<std::string>{"コメントなし"}));
  EXPECT_EQ(rig.BoxTexts(), (std::vector<UString>{u"ファイルが読み込めませんでした。"}));
}

TEST(ScanPrefetch, PathsOutOfOrderAndAnEarlyEndAreSafe) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".c"));
    WriteBytes(paths.back(), "int x; // " + std::to_string(i) + "\n");
  }
  Rig rig;
  rig.form.runningFlag = 1;
  {
    TScanPrefetcher prefetcher(paths, 2);
    FileScan(rig.form, prefetcher.Take(paths[5]));  // not the next one: read on the spot
    FileScan(rig.form, prefetcher.Take(paths[0]));
    // Leaving with most paths untaken stops the worker.
  }
  EXPECT_EQ(rig.Rows({colContent}), (std::vector<std::string>{"int x; // 5", "int x; // 0"}));
}

}  // namespace
}  // namespace larkspire::scantest
