// Writes below a folder opened once: no link below it is ever followed,
// whatever a write meets on its way or at its end.
#include "platform/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TByteSource Bytes(std::string text) {
  return [text = std::move(text)](const TByteSink& sink) { return sink(text); };
}

TEST(FolderTree, WritesMakeFoldersAndReplaceWhole) {
  TempDir dir;
  const auto tree = TFolderTree::Open(dir / "root");
  EXPECT_FALSE(tree);  // not there yet
  fs::create_directories(dir / "root");
  const auto made = TFolderTree::Open(dir / "root");
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->WriteFile("a/b/c.txt", Bytes("one"), 0640));
  ASSERT_TRUE(made->WriteFile("a/b/c.txt", Bytes("two"), std::nullopt));
  EXPECT_EQ(ReadBytes(dir / "root/a/b/c.txt"), "two");
  // The mode of the file replaced is kept when none is given.
  EXPECT_EQ(fs::status(dir / "root/a/b/c.txt").permissions() & fs::perms::all, fs::perms(0640));
  ASSERT_TRUE(made->MakeFolder("a/b"));
  ASSERT_TRUE(made->MakeLink("a/l", "b/c.txt"));
  EXPECT_EQ(fs::read_symlink(dir / "root/a/l"), "b/c.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "root/a/b"), fs::directory_iterator()), 1);
}

// Every way a path can lead out of the tree fails, and nothing outside changes.
TEST(FolderTree, NoLinkIsFollowedAndNoNameLeadsOut) {
  TempDir dir;
  WriteBytes(dir / "outside/x.c", "source");
  fs::create_directories(dir / "root/real");
  fs::create_directory_symlink(dir / "outside", dir / "root/sub");
  fs::create_symlink(dir / "outside/x.c", dir / "root/file.c");
  const auto tree = TFolderTree::Open(dir / "root");
  ASSERT_TRUE(tree);
  const struct {
    const char* name;
    std::function<bool(TIoError&)> write;
    int code;
  } cases[] = {
      {"a file below a linked folder", [&](TIoError& e) { return tree->WriteFile("sub/x.c", Bytes("cut"), {}, &e); },
       ENOTDIR},
      {"a folder below a linked folder", [&](TIoError& e) { return tree->MakeFolder("sub/new", &e); }, ENOTDIR},
      {"a linked folder as the folder", [&](TIoError& e) { return tree->MakeFolder("sub", &e); }, ENOTDIR},
      {"a link below a linked folder", [&](TIoError& e) { return tree->MakeLink("sub/l", "x", &e); }, ENOTDIR},
      {"modes through a linked folder",
       [&](TIoError& e) { return tree->SetFolderModeAndTimes("sub", 0700, nullptr, &e); }, ENOTDIR},
      {"a parent name", [&](TIoError& e) { return tree->WriteFile("../outside/x.c", Bytes("cut"), {}, &e); }, EINVAL},
      {"a dot name", [&](TIoError& e) { return tree->WriteFile("real/./x.c", Bytes("cut"), {}, &e); }, EINVAL},
      {"an empty name", [&](TIoError& e) { return tree->WriteFile("real//x.c", Bytes("cut"), {}, &e); }, EINVAL},
      {"a folder where the file goes", [&](TIoError& e) { return tree->WriteFile("real", Bytes("cut"), {}, &e); },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIoError error;
    EXPECT_FALSE(c.write(error));
    EXPECT_EQ(error.code, c.code) << error.Text();
    EXPECT_EQ(ReadBytes(dir / "outside/x.c"), "source");
    EXPECT_FALSE(fs::exists(dir / "outside/new"));
  }
  // A link at the end is replaced itself, never written through.
  ASSERT_TRUE(tree->WriteFile("file.c", Bytes("copy"), std::nullopt));
  EXPECT_FALSE(fs::is_symlink(dir / "root/file.c"));
  EXPECT_EQ(ReadBytes(dir / "root/file.c"), "copy");
  EXPECT_EQ(ReadBytes(dir / "outside/x.c"), "source");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace larkspire
