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
  EXPECT_EQ(rig.BoxTexts(), (std::vector<UString>{CannotReadBox(dir / "b.c", kNoSuchFile)}));
}

TEST(ScanPrefetch, LinesSearchedForOtherMarkersAreSearchedAgain) {
  TempDir dir;
  WriteBytes(dir / "a.c", "x = 1; # not here\ny = 2; // here\n");
  Rig rig;
  rig.form.runningFlag = 1;
  TMarkerSet shell;
  shell.blockStart = shell.blockEnd = u"";
  shell.singleLine = u"#";
  FileScan(rig.form, GatherScanInput(dir / "a.c", &shell));
  EXPECT_EQ(rig.Rows({colStartLine, colMarker}), (std::vector<std::string>{"1|//"}));
}

TEST(ScanPrefetch, ManyFilesThroughASmallQueueComeOutInOrder) {
  TempDir dir;
  std::vector<TScanRequest> requests;
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    const std::string path = dir / ("f" + std::to_string(i) + ".c");
    WriteBytes(path, std::string(static_cast<std::size_t>(i) * 500, ' ') + "int x; // " + std::to_string(i) + "\n");
    requests.push_back({path, TMarkerSet{}});
    expected.push_back(std::to_string(i * 500 + 8));
  }
  // Several workers finish the small files before the large ones before
  // them; the run still gets them in order.
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    Rig rig;
    rig.form.runningFlag = 1;
    TScanPrefetcher prefetcher(requests, 3, workers);
    for (const TScanRequest& request : requests) FileScan(rig.form, prefetcher.Take(request.path));
    // Each file's comment, where its own line puts it.
    EXPECT_EQ(rig.Rows({colStartPos}), expected);
  }
}

TEST(ScanPrefetch, PathsOutOfOrderAndAnEarlyEndAreSafe) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".c"));
    WriteBytes(paths.back(), "int x; // " + std::to_string(i) + "\n");
  }
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    Rig rig;
    rig.form.runningFlag = 1;
    {
      TScanPrefetcher prefetcher(paths, 2, workers);
      FileScan(rig.form, prefetcher.Take(paths[5]));  // not the next one: read on the spot
      FileScan(rig.form, prefetcher.Take(paths[0]));
      // Leaving with most paths untaken stops the workers.
    }
    EXPECT_EQ(rig.Rows({colContent}), (std::vector<std::string>{"int x; // 5", "int x; // 0"}));
  }
}

}  // namespace
}  // namespace larkspire::scantest
