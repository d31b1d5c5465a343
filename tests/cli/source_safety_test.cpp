// The source tree is never written: folder layouts that would make a run
// write into it, check lists named over files that are not ours, signals
// in the middle of a run, and the messages of what failed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"

namespace {

namespace fs = std::filesystem;
using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::clitest::SpawnCli;
using larkspire::clitest::WaitCli;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

// Everything below `root` as it stands: kind, mode and bytes (or link
// target) of every entry, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string state = std::to_string(st.st_mode) + ":";
    if (S_ISLNK(st.st_mode)) state += fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode)) state += ReadBytes(it->path());
    entries[it->path().string()] = state;
  }
  return entries;
}

bool EndsWithNewline(const std::string& text) { return !text.empty() && text.back() == '\n'; }

TEST(SourceSafety, LayoutsThatWouldWriteIntoTheSourceAreRefusedBeforeAnyWrite) {
  const struct {
    const char* name;
    // Builds the layout below `d` and gives the arguments and the folder
    // whose tree must stay as it was.
    std::function<std::vector<std::string>(const std::string& d, std::string& guarded)> build;
    const char* message;  // part of standard error
  } cases[] = {
      {"SRC inside DST, a subfolder of its own name",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/main.c", "int m; // top\n");
         WriteBytes(d + "/proj/proj/main.c", "int n; // inner\n");
         guarded = d + "/proj";
         return std::vector<std::string>{"convert", d + "/proj", d};
       },
       "保存先 "},
      {"DST is an existing source subfolder, --yes given",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // outer\n");
         WriteBytes(d + "/proj/lib/a.c", "int b; // inner\n");
         guarded = d + "/proj";
         return std::vector<std::string>{"convert", d + "/proj", d + "/proj/lib", "--yes"};
       },
       "/proj/lib/a.c は変換で保存したファイルではなく読込元フォルダのファイル"},
      {"a DST subfolder is a link into SRC",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/sub/a.c", "int a; // c\n");
         fs::create_directories(d + "/dst");
         fs::create_directory_symlink("../proj/sub", d + "/dst/sub");
         guarded = d + "/proj";
         return std::vector<std::string>{"convert", d + "/proj", d + "/dst"};
       },
       "/dst/sub/a.c が読込元のファイルと重なる"},
      {"SRC given as a link to a folder inside DST",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/out/proj/main.c", "int m; // top\n");
         WriteBytes(d + "/out/proj/proj/main.c", "int n; // inner\n");
         fs::create_directory_symlink("out/proj", d + "/link");
         guarded = d + "/out/proj";
         return std::vector<std::string>{"convert", d + "/link", d + "/out"};
       },
       "/out/proj/main.c が読込元のファイルと重なる"},
      {"check --csv naming a source file",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         guarded = d + "/proj";
         return std::vector<std::string>{"check", d + "/proj", "--csv", d + "/proj/a.c"};
       },
       "it is a file of the source tree"},
      {"convert --csv naming a source file",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         guarded = d + "/proj";
         return std::vector<std::string>{"convert", d + "/proj", d + "/dst", "--csv", d + "/proj/a.c"};
       },
       "it is a file of the source tree"},
      {"--csv naming a link to a source file",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         fs::create_symlink("proj/a.c", d + "/list.csv");
         guarded = d;
         return std::vector<std::string>{"check", d + "/proj", "--csv", d + "/list.csv"};
       },
       "it is a file of the source tree"},
      {"--csv naming the file outside SRC that a listed link points to",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/outside/real.c", "int a; // c\n");
         fs::create_directories(d + "/proj");
         fs::create_symlink("../outside/real.c", d + "/proj/link.c");
         guarded = d + "/outside";
         return std::vector<std::string>{"check", d + "/proj", "--csv", d + "/outside/real.c"};
       },
       "it is a file of the source tree"},
      {"a link among many stale copies in DST, to a listed file",
       [](const std::string& d, std::string& guarded) {
         // Enough names in one folder that it is listed, not asked name by name.
         for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
           WriteBytes(d + "/proj/" + name + ".c", "int x; // c\n");
           if (std::string(name) != "f") WriteBytes(d + "/dst/" + name + ".c", "old");
         }
         fs::create_symlink("../proj/a.c", d + "/dst/f.c");
         guarded = d;
         return std::vector<std::string>{"convert", d + "/proj", d + "/dst"};
       },
       "/dst/f.c が読込元のファイルと重なる"},
      {"--csv naming the file outside SRC that one listed link among many points to",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/outside/real.c", "int a; // c\n");
         for (const char* name : {"a", "b", "c", "d", "e"}) WriteBytes(d + "/proj/" + name + ".c", "int x; // c\n");
         fs::create_symlink("../outside/real.c", d + "/proj/z.c");
         guarded = d + "/outside";
         return std::vector<std::string>{"check", d + "/proj", "--csv", d + "/outside/real.c"};
       },
       "it is a file of the source tree"},
      {"--csv naming a file the convert run writes",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         guarded = d;
         return std::vector<std::string>{"convert", d + "/proj", d + "/dst", "--csv", d + "/dst/a.c"};
       },
       "the convert run writes that file"},
      {"DST inside SRC, --copy-others: a handwritten file where a copy would go",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/README.md", "# top\n");
         WriteBytes(d + "/proj/docs/README.md", "handwritten\n");
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         guarded = d + "/proj";
         return std::vector<std::string>{"convert", d + "/proj", d + "/proj/docs", "--copy-others"};
       },
       "/proj/docs/README.md は変換で保存したファイルではなく読込元フォルダのファイル"},
      {"DST inside SRC: a file there the check passed over (empty) where a copy would go",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/pe/a.c", "int a; // c\n");
         WriteBytes(d + "/pe/sub/a.c", "");
         guarded = d + "/pe";
         return std::vector<std::string>{"convert", d + "/pe", d + "/pe/sub"};
       },
       "/pe/sub/a.c は変換で保存したファイルではなく読込元フォルダのファイル"},
      {"DST inside SRC: a file there over the size limit where a copy would go",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/pe/a.c", "int a; // c\n");
         WriteBytes(d + "/pe/sub/a.c", std::string(1300000, 'x'));
         guarded = d + "/pe";
         return std::vector<std::string>{"convert", d + "/pe", d + "/pe/sub"};
       },
       "/pe/sub/a.c は変換で保存したファイルではなく読込元フォルダのファイル"},
      {"--csv naming a folder",
       [](const std::string& d, std::string& guarded) {
         WriteBytes(d + "/proj/a.c", "int a; // c\n");
         fs::create_directories(d + "/taken");
         guarded = d;
         return std::vector<std::string>{"check", d + "/proj", "--csv", d + "/taken"};
       },
       "/taken: Is a directory (EISDIR)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string d = dir / "t";
    std::string guarded;
    const std::vector<std::string> args = c.build(d, guarded);
    const auto before = Snapshot(guarded);
    const Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(EndsWithNewline(r.err)) << r.err;
    EXPECT_EQ(Snapshot(guarded), before);
  }
}

// Folders below DST swapped for links into SRC while the run writes: the
// writes below DST follow no link, so each one that meets a swapped folder
// fails, and not one source file changes.
TEST(SourceSafety, FoldersSwappedForLinksMidRunNeverRedirectWrites) {
  TempDir dir;
  const std::string src = dir / "proj", dst = dir / "dst";
  constexpr int kFolders = 40, kFiles = 60;
  std::string body;
  for (int i = 0; i < 60; ++i) body += "int v" + std::to_string(i) + "; // note\n";
  for (int f = 0; f < kFolders; ++f) {
    // Made beforehand, so that files go in one by one, not as whole folders.
    fs::create_directories(dst + "/sub" + std::to_string(f));
    for (int i = 0; i < kFiles; ++i) WriteBytes(src + "/sub" + std::to_string(f) + "/f" + std::to_string(i) + ".c", body);
  }
  const auto before = Snapshot(src);
  const pid_t pid = SpawnCli(dir, {"convert", src, dst, "--jobs", "1"});
  ASSERT_GT(pid, 0);
  std::atomic<bool> ended{false};
  int swapped = 0;
  std::thread swapper([&] {
    std::error_code ec;
    while (!ended && !fs::exists(dst + "/sub0/f1.c", ec)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int f = 0; f < kFolders && !ended; ++f) {
      const std::string sub = dst + "/sub" + std::to_string(f);
      fs::rename(sub, sub + ".moved", ec);
      if (!ec && (fs::create_directory_symlink(src + "/sub" + std::to_string(f), sub, ec), !ec)) ++swapped;
    }
  });
  const Result r = WaitCli(dir, pid);
  ended = true;
  swapper.join();
  EXPECT_GT(swapped, 0);
  if (r.status != 0) {
    EXPECT_NE(r.err.find("Not a directory (ENOTDIR)"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Snapshot(src), before);
}

// With DST inside SRC, the check does not search DST, and a later run
// replaces what an earlier run wrote there (its record says so), but
// nothing else found there.
TEST(SourceSafety, ALaterRunIntoADestinationInsideTheSourceReplacesOnlyWhatRunsWrote) {
  TempDir dir;
  const std::string src = dir / "proj", out = src + "/out";
  WriteBytes(src + "/a.c", "int a; // one\n");
  Result r = RunCli(dir, {"convert", src, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(out + "/a.c"), "int a; \n");
  // The check of SRC with DST given lists nothing of DST.
  r = RunCli(dir, {"check", src, "--dest", out});
  EXPECT_EQ(r.out.find(out), std::string::npos) << r.out;
  WriteBytes(src + "/a.c", "int a2; // two\n");
  r = RunCli(dir, {"convert", src, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(out + "/a.c"), "int a2; \n");
  // A file put there by hand is the source tree's.
  WriteBytes(src + "/b.c", "int b; // b\n");
  WriteBytes(out + "/b.c", "mine\n");
  r = RunCli(dir, {"convert", src, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadBytes(out + "/b.c"), "mine\n");
}

// One run at a time writes into a destination folder (it is locked), and
// what a run killed outright left there is removed by the next, which
// names it.
TEST(SourceSafety, ARunLocksItsDestinationAndClearsWhatAKilledRunLeft) {
  TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  WriteBytes(src + "/a.c", "int a; // c\n");
  WriteBytes(src + "/sub/b.c", "int b; // c\n");
  WriteBytes(dst + "/.larkspire-staging-Ab12Cd/0/a.c", "int a; \n");
  WriteBytes(dst + "/.a.c.larkspire-0123456789abcdef.tmp", "half");
  WriteBytes(dst + "/.keep.tmp", "not ours");
  // Deeper down, found when the run first writes into that folder.
  WriteBytes(dst + "/sub/.b.c.larkspire-fedcba9876543210.tmp", "half");
  WriteBytes(dst + "/sub/.b.c.larkspire-backup.tmp.txt", "not ours");
  {
    const int fd = ::open(dst.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const Result busy = RunCli(dir, {"convert", src, dst});
    ::close(fd);
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("保存先フォルダは他の変換が使用中です。"), std::string::npos) << busy.err;
    EXPECT_FALSE(fs::exists(dst + "/a.c"));
    EXPECT_TRUE(fs::exists(dst + "/.larkspire-staging-Ab12Cd"));
  }
  const Result r = RunCli(dir, {"convert", src, dst});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(dst + "/.larkspire-staging-Ab12Cd 前の変換が中断して残したものを削除しました。"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(dst + "/.a.c.larkspire-0123456789abcdef.tmp 前の変換"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dst + "/.larkspire-staging-Ab12Cd"));
  EXPECT_FALSE(fs::exists(dst + "/.a.c.larkspire-0123456789abcdef.tmp"));
  EXPECT_EQ(ReadBytes(dst + "/.keep.tmp"), "not ours");
  EXPECT_EQ(ReadBytes(dst + "/a.c"), "int a; \n");
  EXPECT_NE(r.err.find(dst + "/sub/.b.c.larkspire-fedcba9876543210.tmp 前の変換"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dst + "/sub/.b.c.larkspire-fedcba9876543210.tmp"));
  EXPECT_EQ(ReadBytes(dst + "/sub/.b.c.larkspire-backup.tmp.txt"), "not ours");
  EXPECT_EQ(ReadBytes(dst + "/sub/b.c"), "int b; \n");
}

TEST(SourceSafety, AConfirmedInPlaceRunStillRewritesItsOwnFiles) {
  TempDir dir;
  WriteBytes(dir / "proj/a.c", "int a; // c\n");
  WriteBytes(dir / "proj/sub/b.c", "int b; /* c */\n");
  const Result r = RunCli(dir, {"convert", dir / "proj", dir / "proj/", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "proj/a.c"), "int a; \n");
  EXPECT_EQ(ReadBytes(dir / "proj/sub/b.c"), "int b; \n");
}

TEST(SourceSafety, SpecialFilesNamedForTheListAreWrittenThroughNeverReplaced) {
  TempDir dir;
  WriteBytes(dir / "proj/a.c", "int a; // c\n");

  // A link to a regular file: the target gets the list, the link stays.
  WriteBytes(dir / "real.csv", "old");
  fs::create_symlink("real.csv", dir / "link.csv");
  Result r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "link.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_NE(ReadBytes(dir / "real.csv").find("a.c"), std::string::npos);

  // A fifo: the reader at its other end gets the list.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadBytes(dir / "pipe"); });
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "pipe"});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(received.find("a.c"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A character device is written to as it is.
  r = RunCli(dir, {"check", dir / "proj", "--csv", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A link that loops names the reason.
  fs::create_symlink("loop2.csv", dir / "loop1.csv");
  fs::create_symlink("loop1.csv", dir / "loop2.csv");
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "loop1.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(ELOOP)"), std::string::npos) << r.err;

  // An earlier check list inside the source tree may be replaced.
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "proj/list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "proj/list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(SourceSafety, ASettingsFileThatIsNotRegularIsRefusedAtOnce) {
  TempDir dir;
  WriteBytes(dir / "proj/a.c", "int a;\n");
  ASSERT_EQ(::mkfifo((dir / "settings.ini").c_str(), 0600), 0);
  const Result r = RunCli(dir, {"check", dir / "proj", "--settings", dir / "settings.ini"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

TEST(SourceSafety, CopiesKeepThePermissionBitsOfTheirSource) {
  TempDir dir;
  const struct {
    const char* name;
    const char* bytes;
    fs::perms mode;
  } files[] = {
      {"private.c", "int p; // secret\n", fs::perms::owner_read | fs::perms::owner_write},
      {"run.sh.c", "int r; /* x */\n", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec},
      {"plain.c", "int plain;\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
  };
  for (const auto& f : files) {
    WriteBytes(dir / ("proj/" + std::string(f.name)), f.bytes);
    fs::permissions(dir / ("proj/" + std::string(f.name)), f.mode);
  }
  const Result r = RunCli(dir, {"convert", dir / "proj", dir / "dst"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fs::status(dir / ("dst/" + std::string(f.name))).permissions(), f.mode);
  }
}

TEST(SourceSafety, FailuresNameTheFileAndTheSystemsReason) {
  TempDir dir;
  WriteBytes(dir / "proj/sub/a.c", "int a; // c\n");
  WriteBytes(dir / "dst/sub", "a file where a folder belongs");
  const Result r = RunCli(dir, {"convert", dir / "proj", dir / "dst"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir / "dst/sub: Not a directory (ENOTDIR)"), std::string::npos) << r.err;
  EXPECT_TRUE(EndsWithNewline(r.err));
}

TEST(SourceSafety, FilesPassedOverAreNamedAndStrictSaysSo) {
  TempDir dir;
  WriteBytes(dir / "proj/a.c", "int a; // c\n");
  WriteBytes(dir / "proj/empty.c", "");
  fs::create_symlink("gone.c", dir / "proj/dangling.c");
  Result r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "list.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(dir / "proj/dangling.c\nリンク先がありません"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir / "proj/empty.c\n空のファイルです"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 files or folders passed over"), std::string::npos) << r.err;
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "list.csv", "--strict"});
  EXPECT_EQ(r.status, 3) << r.err;
  fs::remove(dir / "proj/empty.c");
  fs::remove(dir / "proj/dangling.c");
  r = RunCli(dir, {"check", dir / "proj", "--csv", dir / "list.csv", "--strict"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(SourceSafety, ControlCharactersInNamesAreEscapedOnTheTerminalButKeptInTheList) {
  TempDir dir;
  const std::string name = "\x1B[31mred\rx.c";
  WriteBytes(dir / ("proj/" + name), "");
  WriteBytes(dir / "proj/b.c", "int b; // c\n");
  const Result r = RunCli(dir, {"check", dir / "proj"});
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\\x1B[31mred\\x0Dx.c"), std::string::npos) << r.err;

  // A line feed in a name cannot fake a log line of its own.
  const std::string forged = "y.c\n変換が終了しました\nz.c";
  WriteBytes(dir / ("proj/" + forged), "int y; // y\n");
  const Result logged = RunCli(dir, {"convert", dir / "proj", dir / "out", "--verbose"});
  EXPECT_NE(logged.err.find("y.c\\x0A変換が終了しました\\x0Az.c ファイルを保存しました。"), std::string::npos)
      << logged.err;
  EXPECT_EQ(logged.err.find("\n変換が終了しました\nz.c"), std::string::npos) << logged.err;
  fs::remove(dir / ("proj/" + forged));

  // A name that lists: the CSV keeps its bytes.
  fs::rename(dir / ("proj/" + name), dir / "proj/keep.c");
  WriteBytes(dir / ("proj/" + name), "int c; // c\n");
  const Result listed = RunCli(dir, {"check", dir / "proj"});
  EXPECT_NE(listed.out.find(name), std::string::npos);
}

// SIGTERM and SIGHUP end a convert like Ctrl-C: the file being written is
// finished or removed, no temporary file stays, and the status is 1.
TEST(SourceSafety, StopSignalsEndTheRunCleanly) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    std::string body, converted;
    for (int i = 0; i < 400; ++i) {
      body += "int v" + std::to_string(i) + "; // note " + std::to_string(i) + "\n";
      converted += "int v" + std::to_string(i) + "; \n";
    }
    for (int i = 0; i < 1500; ++i) WriteBytes(dir / ("proj/f" + std::to_string(i) + ".c"), body);
    const pid_t pid = SpawnCli(dir, {"convert", dir / "proj", dir / "dst"});
    ASSERT_GT(pid, 0);
    // Signalled once the run has written a few files.
    for (int wait = 0; wait < 6000; ++wait) {
      std::error_code ec;
      if (fs::exists(dir / "dst/f5.c", ec)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, signal);
    const Result r = WaitCli(dir, pid);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("中断しました"), std::string::npos) << r.err;
    int written = 0;
    for (const auto& entry : fs::directory_iterator(dir / "dst")) {
      const std::string file = entry.path().filename().string();
      EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
      EXPECT_TRUE(ReadBytes(entry.path()) == converted) << file;
      ++written;
    }
    EXPECT_LT(written, 1500);
  }
}

// A stopped check never replaces a list file: a part of a list ends in the
// empty row like a whole one and would be converted by as if whole. The
// list there before stays, and no temporary file is left.
TEST(SourceSafety, AStoppedCheckLeavesTheListThereWas) {
  TempDir dir;
  std::string body;
  for (int i = 0; i < 400; ++i) body += "int v" + std::to_string(i) + "; // note " + std::to_string(i) + "\n";
  for (int i = 0; i < 1500; ++i) WriteBytes(dir / ("proj/f" + std::to_string(i) + ".c"), body);
  const std::string list = dir / "list.csv";
  const Result full = RunCli(dir, {"check", dir / "proj"});
  ASSERT_EQ(full.status, 0) << full.err;
  // Streamed as the rows come (a list outside SRC), or held and written
  // after the run (JSON lines).
  const std::vector<std::vector<std::string>> runs = {
      {"check", dir / "proj", "--csv", list},
      {"check", dir / "proj", "--format", "jsonl", "--output", list},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    WriteBytes(list, "the list there was");
    const pid_t pid = SpawnCli(dir, args);
    ASSERT_GT(pid, 0);
    // Signalled once the run is well under way.
    for (int wait = 0; wait < 200; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGTERM);
    const Result r = WaitCli(dir, pid);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // Finished before the signal came, or stopped: then the old list stays.
    if (r.status == 0) continue;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("中断しました"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(list), "the list there was");
  }
}

// A signal in any phase (the check, the cut, the delivery, the copies, the
// list written after the run, the scan of a list's files) ends the run
// with status 1 and leaves the list that was there: a run that says 0
// wrote everything, and no temporary file stays.
TEST(SourceSafety, ASignalInAnyPhaseEndsWithStatusOneAndKeepsTheList) {
  TempDir dir;
  const std::string src = dir / "proj";
  std::string body;
  for (int i = 0; i < 200; ++i) body += "int v" + std::to_string(i) + "; // note " + std::to_string(i) + "\n";
  for (int i = 0; i < 300; ++i) WriteBytes(src + "/f" + std::to_string(i) + ".c", body);
  WriteBytes(src + "/notes.txt", "other\n");
  const std::string made = dir / "made.csv";
  ASSERT_EQ(RunCli(dir, {"check", src, "--csv", made}).status, 0);
  const std::string list = dir / "list.csv";
  const std::vector<std::vector<std::string>> runs = {
      // Marked after the check, the list written after the run.
      {"convert", src, dir / "out", "--no-block", "--copy-others", "--csv", list},
      {"convert", src, dir / "out", "--list", made, "--copy-others"},
  };
  for (const auto& args : runs) {
    for (const int delay : {20, 80, 200, 400, 700, 1000}) {
      SCOPED_TRACE(args[4] + " after " + std::to_string(delay) + " ms");
      fs::remove_all(dir / "out");
      WriteBytes(list, "the list there was");
      const pid_t pid = SpawnCli(dir, args);
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      ::kill(pid, SIGTERM);
      const Result r = WaitCli(dir, pid);
      for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
      if (r.status == -1) {
        // Killed before the program could take the signal: nothing begun.
        EXPECT_FALSE(fs::exists(dir / "out"));
        EXPECT_EQ(ReadBytes(list), "the list there was");
      } else if (r.status == 0) {
        // Done before the signal came: everything is there.
        EXPECT_TRUE(fs::exists(dir / "out/f299.c"));
        EXPECT_TRUE(fs::exists(dir / "out/notes.txt"));
        if (args[4] == "--no-block") {
          EXPECT_NE(ReadBytes(list), "the list there was");
        }
      } else {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(ReadBytes(list), "the list there was");
      }
    }
  }
}

}  // namespace

