// The exclusion-list dialog: staging copy, saving and loading list files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/exclusion_form.h"
#include "platform/codepage.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// These tests drive the dialog without a screen: a path is queued as the host's next dialog
// answer, then the button's handler is called, and the memo, the file and the host's records of
// dialogs, errors and boxes are compared. The answer has to be queued before the click, because a
// dialog without one counts as cancelled. Tests that care only about the file's content call
// LoadExclusionList directly and look at its return value.
const std::vector<UString> kJapaneseList = {u"著作権", u"TODO: 後で直す", u"全角\u3000空白", u"ＡＢＣ１２３"};

class Form2Test : public ::testing::Test {
 protected:
  // Runs after the form is constructed, yet the dialogs must start in this folder, so the form has
  // to see the string's later value. The same holds for `staging`, which a test fills before
  // FormCreate.
  void SetUp() override { programFolder = folder.Path() + "/"; }
  std::vector<UString> Lines() const { return form.Memo1.Lines().Lines(); }
  void Load(const std::string& path) {
    host.dialogAnswers.push_back(PathToText(path));
    form.BitBtn1Click();
  }
  void Save(const std::string& path) {
    host.dialogAnswers.push_back(PathToText(path));
    form.BitBtn2Click();
  }

  TempDir folder;
  ScriptedHost host;
  std::vector<UString> staging;
  std::string programFolder;
  TForm2 form{host, staging, programFolder};
};

TEST_F(Form2Test, CreationCopiesTheStagingList) {
  // Must be gone afterwards: creation replaces the memo's lines rather than adding to them.
  form.Memo1.Add(u"left over");
  staging = {u"alpha", u"著作権"};
  form.FormCreate();
  EXPECT_EQ(Lines(), staging);
  EXPECT_EQ(form.Caption(), u"除外する文字列一覧");
}

TEST_F(Form2Test, SaveWritesCp932WithCrLfAndTheDialogsAreSetUp) {
  form.Memo1.SetLines({u"alpha", u"", u"著作権"});
  const std::string path = folder / "list.txt";
  Save(path);
  // Each line gets its own CR LF, the last one included, so the blank second line shows as two
  // breaks in a row.
  EXPECT_EQ(ReadBytes(path), "alpha\r\n\r\n" + EncodeCp932(u"著作権") + "\r\n");
  ASSERT_EQ(host.dialogs.size(), 1u);
  const auto& save = host.dialogs[0];
  EXPECT_EQ(save.kind, TFileDialog::Kind::Save);
  EXPECT_EQ(save.title, u"除外リストファイル保存");
  EXPECT_EQ(save.filter, u"TXT files (*.txt)|*.txt");
  EXPECT_EQ(save.filterIndex, 1);
  EXPECT_EQ(save.initialDir, PathToText(folder.Path() + "/"));
  // No ofFileMustExist here, since saving may name a new file; the open dialog below does ask for
  // it.
  EXPECT_EQ(save.options, unsigned{ofHideReadOnly | ofPathMustExist | ofEnableSizing});
  EXPECT_TRUE(save.fileName.empty());
  EXPECT_TRUE(host.errors.empty());

  Load(path);
  ASSERT_EQ(host.dialogs.size(), 2u);
  const auto& open = host.dialogs[1];
  EXPECT_EQ(open.kind, TFileDialog::Kind::Open);
  EXPECT_EQ(open.title, u"除外リストファイル読み込み");
  EXPECT_EQ(open.options, unsigned{ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing});
  EXPECT_EQ(open.initialDir, PathToText(folder.Path() + "/"));
  // The saved text ends with a line break and the editor adds one more.
  EXPECT_EQ(Lines(), (std::vector<UString>{u"alpha", u"", u"著作権", u""}));
}

TEST_F(Form2Test, SaveReplacesAFileAndKeepsANameWithoutExtension) {
  const std::string path = folder / "words";
  // Longer than the new text, so a file that was not cut to its new length would show.
  WriteBytes(path, "a much longer old content\r\n\r\n\r\n");
  form.Memo1.SetLines({u"x"});
  Save(path);
  EXPECT_EQ(ReadBytes(path), "x\r\n");
  struct stat st {};
  // The stat has to fail: the .txt of the dialog's filter is not added to the name typed.
  EXPECT_NE(::stat((folder / "words.txt").c_str(), &st), 0);
}

TEST_F(Form2Test, CancelledDialogsChangeNothing) {
  form.Memo1.SetLines({u"keep"});
  form.BitBtn1Click();
  form.BitBtn2Click();
  EXPECT_EQ(Lines(), std::vector<UString>{u"keep"});
  // Both dialogs were shown, so the unchanged memo comes from the cancelling and not from a click
  // that did nothing.
  EXPECT_EQ(host.dialogs.size(), 2u);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Form2Test, AFileThatCannotBeCreatedIsReported) {
  const std::string blocker = folder / "plain";
  // A regular file used as a folder blocks creation whatever rights the test runs with, which a
  // read-only folder would not do for root.
  WriteBytes(blocker, "not a folder");
  const std::string path = blocker + "/list.txt";
  form.Memo1.SetLines({u"keep"});
  Save(path);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(PathToText(path)), UString::npos);
  EXPECT_EQ(Lines(), std::vector<UString>{u"keep"});
  EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

TEST_F(Form2Test, AFileThatCannotBeOpenedChangesNothing) {
  form.Memo1.SetLines({u"keep"});
  // A failed load is silent, unlike a failed save: neither an error nor a box is recorded.
  Load(folder / "missing.txt");
  EXPECT_FALSE(form.LoadExclusionList(folder / "missing.txt"));
  // A folder needs its own case because opening one for reading can succeed on Linux.
  EXPECT_FALSE(form.LoadExclusionList(folder.Path() + "/"));  // a folder
  EXPECT_EQ(Lines(), std::vector<UString>{u"keep"});
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.boxes.empty());
}

// The memo ends up with one line more than the file has breaks, a CR LF pair counting as one:
// "one\ntwo\nthree\n" has three breaks and gives four lines, the last empty, and an empty file
// gives a single empty line.
TEST_F(Form2Test, LoadReplacesTheListByTheFileLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<UString> lines;
  } cases[] = {
      {"empty file", "", {u""}},
      {"LF only", "one\ntwo\nthree\n", {u"one", u"two", u"three", u""}},
      {"CR only", "one\rtwo", {u"one", u"two"}},
      {"CR LF without final break", "one\r\ntwo", {u"one", u"two"}},
      {"Shift_JIS", EncodeCp932(u"著作権\r\nﾃｽﾄ\r\n"), {u"著作権", u"ﾃｽﾄ", u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so old lines that survive a load are noticed.
    form.Memo1.SetLines({u"old"});
    const std::string path = folder / "case.txt";
    WriteBytes(path, c.bytes);
    EXPECT_TRUE(form.LoadExclusionList(path));
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(Form2Test, ListFilesInOtherEncodingsAreShownInJapanese) {
  UString text;
  for (const auto& line : kJapaneseList) text += line + u"\r\n";
  std::string jis;
  // Each line is encoded on its own and the break added outside the encoder, while the other three
  // encodings take the whole text at once.
  for (const auto& line : kJapaneseList) jis += EncodeIso2022Jp(line) + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + EncodeUtf8(text)},
      {"UTF-8", EncodeUtf8(text)},
      {"EUC-JP", EncodeEucJp(text)},
      {"ISO-2022-JP", jis},
  };
  std::vector<UString> expected = kJapaneseList;
  // All four strings end in a break, so the memo shows a fifth, empty line.
  expected.emplace_back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "list.txt";
    WriteBytes(path, c.bytes);
    // Every case expects the same lines, so without clearing, a load that did nothing would pass
    // on the previous case's result.
    form.Memo1.Clear();
    EXPECT_TRUE(form.LoadExclusionList(path));
    EXPECT_EQ(Lines(), expected);
  }
}

}  // namespace
}  // namespace larkspire
