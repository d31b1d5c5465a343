// larkspire-cli convert --copy-others: the destination holds the whole
// tree, byte for byte except for the removed comments.

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace {

namespace fs = std::filesystem;
using larkspire::clitest::Result;
using larkspire::clitest::RunCli;
using larkspire::testsupport::ReadBytes;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

struct WholeTree {
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  WholeTree() {
    // Comments stand on lines of their own, so that a converted file
    // differs from its original by whole lines only.
    WriteBytes(src + "/a.c", "// head\nint a;\n/* block */\nint b;\n");
    WriteBytes(src + "/plain.c", "int plain;\n");  // no comments
    WriteBytes(src + "/Makefile", "# make\nall:\n\tcc a.c\n");
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    WriteBytes(src + "/data.bin", binary + binary);
    std::string big;
    for (int i = 0; big.size() < 2 * 1024 * 1024; ++i) big += "int v" + std::to_string(i) + "; // big\n";
    WriteBytes(src + "/big.c", big);  // over the size limit: never checked
    WriteBytes(src + "/empty.c", "");
    WriteBytes(src + "/.hidden/conf", "secret=1\n");
    WriteBytes(src + "/.hidden/h.c", "int h;\n// hidden\n");
    WriteBytes(src + "/tools/run.sh", "#!/bin/sh\necho run\n");
    fs::permissions(src + "/tools/run.sh", fs::perms(0755));
    WriteBytes(dir / "outside.txt", "outside\n");
    fs::create_symlink("a.c", src + "/link.c");                      // listed, converted, inside
    WriteBytes(src + "/lib/impl.dat", "int x; // SECRET\n");          // not listed
    fs::create_symlink("lib/impl.dat", src + "/api.c");              // listed through a link
    fs::create_symlink("../Makefile", src + "/tools/Makefile.lnk");  // inside, relative
    fs::create_symlink(src + "/data.bin", src + "/abs.lnk");         // inside, absolute
    fs::create_directory_symlink("tools", src + "/tools.lnk");      // a folder inside
    fs::create_symlink(dir / "outside.txt", src + "/outside.lnk");   // outside
    // Old times, so that a copy made now would show.
    const struct utimbuf old{1000000000, 1000000000};
    for (const char* name : {"/Makefile", "/data.bin", "/big.c", "/empty.c", "/.hidden/conf", "/tools/run.sh"})
      ::utime((src + name).c_str(), &old);
  }
};

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(CopyOthers, TheWholeTreeComesOutWithOnlyCommentLinesRemoved) {
  WholeTree tree;
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--copy-others", "--skip-uncommented"});
  EXPECT_EQ(r.status, 0) << r.err;

  // diff -r, links compared as links: only removed comment lines, the
  // absolute link made relative, and the link out of the tree left out.
  std::istringstream diff(Output("cd '" + tree.dir.Path() + "' && diff -r --no-dereference src dst"));
  std::vector<std::string> removed, other;
  for (std::string line; std::getline(diff, line);) {
    if (line.starts_with("< ")) removed.push_back(line.substr(2));
    else if (!line.starts_with("diff -r") && line.find_first_not_of("0123456789,d") != std::string::npos)
      other.push_back(line);
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"// hidden", "// head", "/* block */"}));
  EXPECT_EQ(other, (std::vector<std::string>{"Symbolic links src/abs.lnk and dst/abs.lnk differ",
                                              "File src/api.c is a symbolic link while file dst/api.c is a regular file",
                                              "File src/link.c is a symbolic link while file dst/link.c is a regular file",
                                              "Only in src: outside.lnk"}));
  EXPECT_EQ(fs::read_symlink(tree.dst + "/abs.lnk"), "data.bin");
  // A listed file reached through a link is the run's converted file, never
  // a link to the original: that would bring back what the run removed.
  EXPECT_EQ(ReadBytes(tree.dst + "/link.c"), "int a;\nint b;\n");
  EXPECT_EQ(ReadBytes(tree.dst + "/api.c"), "int x; \n");
  EXPECT_EQ(ReadBytes(tree.dst + "/lib/impl.dat"), "int x; // SECRET\n");
  EXPECT_EQ(fs::read_symlink(tree.dst + "/tools.lnk"), "tools");

  // Modes and times of what was copied.
  for (const char* name : {"/Makefile", "/data.bin", "/big.c", "/empty.c", "/.hidden/conf", "/tools/run.sh",
                           "/plain.c"}) {
    SCOPED_TRACE(name);
    struct stat from {}, to {};
    ASSERT_EQ(::stat((tree.src + name).c_str(), &from), 0);
    ASSERT_EQ(::stat((tree.dst + name).c_str(), &to), 0);
    EXPECT_EQ(from.st_mode, to.st_mode);
    EXPECT_EQ(from.st_mtim.tv_sec, to.st_mtim.tv_sec);
    EXPECT_EQ(from.st_mtim.tv_nsec, to.st_mtim.tv_nsec);
  }
  // The link out of the tree is named; without --verbose one line per
  // folder tells what was copied.
  EXPECT_NE(r.err.find(tree.src + "/outside.lnk  リンク先が読込元フォルダの外にあるためコピーしませんでした。"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("larkspire-cli: 2 files copied from " + tree.src + "/tools\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("larkspire-cli: 1 file copied from " + tree.src + "/.hidden\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("コピーしました。"), std::string::npos) << r.err;
}

TEST(CopyOthers, VerboseLogsEveryCopiedFile) {
  WholeTree tree;
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--copy-others", "--verbose"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* name : {"/Makefile", "/.hidden/conf", "/tools/run.sh", "/abs.lnk"})
    EXPECT_NE(r.err.find(tree.src + name + " コピーしました。"), std::string::npos) << name << r.err;
  EXPECT_EQ(r.err.find("files copied from"), std::string::npos);
}

// No copy lands on the run's own list: the list --csv writes, or the one
// --list reads. The run is refused before any write, naming the clash.
TEST(CopyOthers, ACopyOverTheRunsListIsRefused) {
  for (const char* option : {"--csv", "--list"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    const std::string src = dir / "src", dst = dir / "dst";
    WriteBytes(src + "/a.c", "int a; // a\n");
    WriteBytes(src + "/list.csv", "the source's own file\n");
    ASSERT_EQ(RunCli(dir, {"check", src, "--csv", dir / "list.csv"}).status, 0);
    const std::string list = ReadBytes(dir / "list.csv");
    WriteBytes(dst + "/list.csv", list);
    const Result r = RunCli(dir, {"convert", src, dst, "--copy-others", option, dst + "/list.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(src + "/list.csv \n保存先 " + dst + "/list.csv がチェックリストのファイルと重なるため"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dst + "/a.c"));
    if (std::string(option) == "--list") {
      EXPECT_EQ(ReadBytes(dst + "/list.csv"), list);
    }
  }
}

TEST(CopyOthers, ACopyThatWouldLandInTheSourceIsRefusedBeforeAnyWrite) {
  // A folder of DST is a link into SRC: the copies of tools/, which no
  // row names, would be written over the originals.
  WholeTree tree;
  fs::create_directories(tree.dst);
  fs::create_directory_symlink(tree.src + "/tools", tree.dst + "/tools");
  const std::string script = ReadBytes(tree.src + "/tools/run.sh");
  const Result r = RunCli(tree.dir, {"convert", tree.src, tree.dst, "--copy-others"});
  EXPECT_EQ(r.status, 1);
  // Named at the first entry that would land there, the folder itself.
  EXPECT_NE(r.err.find(tree.src + "/tools \n保存先 " + tree.dst + "/tools が読込元のファイルと重なるため"),
            std::string::npos)
      << r.err;
  // Nothing written, the listed files' copies included.
  EXPECT_FALSE(fs::exists(tree.dst + "/a.c"));
  EXPECT_EQ(ReadBytes(tree.src + "/tools/run.sh"), script);
  EXPECT_TRUE(fs::is_symlink(tree.src + "/tools/Makefile.lnk"));
  // Without the option nothing of the run lands there.
  const Result plain = RunCli(tree.dir, {"convert", tree.src, tree.dst});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(ReadBytes(tree.dst + "/a.c"), "int a;\nint b;\n");
}

}  // namespace
