// Real paths of the write rules: a folder asked about often is listed once
// instead of asked name by name, and must resolve every kind of entry as
// the file system does.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/write_gate.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using larkspire::TRealPaths;
using larkspire::testsupport::TempDir;
using larkspire::testsupport::WriteBytes;

// One resolution of the whole path (empty where it fails, as in a loop).
std::string Reference(const std::string& path) {
  std::error_code ec;
  return fs::weakly_canonical(fs::absolute(path, ec), ec).string();
}

TEST(RealPaths, EveryKindOfEntryResolvesAsTheFileSystemDoes) {
  TempDir dir;
  const std::string d = dir / "t";
  WriteBytes(d + "/other/target.c", "x");
  fs::create_directories(d + "/other/sub");
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) WriteBytes(d + "/many/" + name, "x");
  fs::create_symlink("../other/target.c", d + "/many/to_file.c");
  fs::create_symlink(d + "/other/target.c", d + "/many/absolute.c");
  fs::create_directory_symlink("../other/sub", d + "/many/to_folder");
  fs::create_symlink("gone.c", d + "/many/dangling.c");
  fs::create_symlink("loop2.c", d + "/many/loop1.c");
  fs::create_symlink("loop1.c", d + "/many/loop2.c");
  fs::create_directory_symlink("many", d + "/alias");
  const char* names[] = {"a.c",       "to_file.c", "absolute.c", "to_folder", "dangling.c",
                         "loop1.c",   "missing.c", "b.c",        "c.c",       "d.c"};
  // Asked often enough that each folder is listed, in every order.
  for (const char* folder : {"/many/", "/alias/", "/absent/", "/many/a.c/", "/many/to_folder/"}) {
    for (int round = 0; round < 2; ++round) {
      TRealPaths real;
      for (int i = 0; i < 10; ++i) {
        const std::string path = d + folder + names[round == 0 ? i : 9 - i];
        EXPECT_EQ(real.Of(path), Reference(path)) << path;
      }
    }
  }
}

TEST(RealPaths, AFolderThatCannotBeListedIsAskedNameByName) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists any folder";
  TempDir dir;
  const std::string d = dir / "t";
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) WriteBytes(d + "/shut/" + name, "x");
  WriteBytes(d + "/target.c", "x");
  fs::create_symlink("../target.c", d + "/shut/link.c");
  ASSERT_EQ(::chmod((d + "/shut").c_str(), 0111), 0);
  TRealPaths real;
  for (const char* name : {"a.c", "b.c", "c.c", "d.c", "link.c"})
    EXPECT_EQ(real.Of(d + "/shut/" + name), Reference(d + "/shut/" + name)) << name;
  EXPECT_EQ(real.Of(d + "/shut/link.c"), Reference(d + "/target.c"));
  ::chmod((d + "/shut").c_str(), 0755);
}

}  // namespace
