// The save button of the check list: the folder step, the dialog loop,
// the messages, and the files it refuses to write over.
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "app/program_entry.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "support/list_rows.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Presses the save button on a scripted host and checks the dialogs, boxes, errors and files that
// follow. A test lists rows with AddRow, types the destination into Edit2, queues the dialog's
// answers in the host and calls BitBtn6Click; the host's records then tell what was asked and
// said. The order of the members matters: the host must outlive the forms made on it, and form and
// grid refer into forms. cwd is taken before the first press, and the destructor goes back there
// before dir is destroyed.
struct CsvExportTest : ::testing::Test {
  ScriptedHost host;
  std::unique_ptr<TApplicationForms> forms = CreateForms(host, std::string());
  TForm1& form = forms->form1;
  TStringGrid& grid = form.StringGrid1;
  TempDir dir;
  std::string cwd = std::filesystem::current_path().string();

  // The save button changes the working folder.
  ~CsvExportTest() override { std::filesystem::current_path(cwd); }

  void AddRow(const UString& file, const UString& content) { testsupport::AddListRow(grid, file, content); }

  // Holds the box texts only, in the order shown; what goes to host.errors is kept apart, as
  // FolderProblems shows.
  std::vector<UString> Boxes() const {
    std::vector<UString> out;
    for (const auto& box : host.boxes) out.push_back(box.text);
    return out;
  }
};

TEST_F(CsvExportTest, SaveButtonWritesToTheChosenFile) {
  AddRow(u"/s/a.c", u"// x");
  form.Edit2.SetText(PathToText(dir / "out/"));
  // The capital ending is taken at the first dialog, so csv is matched without regard to case.
  host.dialogAnswers = {PathToText(dir / "out/list.CSV")};
  form.BitBtn6Click();
  ASSERT_EQ(host.dialogs.size(), 1u);
  const auto& call = host.dialogs[0];
  EXPECT_EQ(call.kind, TFileDialog::Kind::Save);
  EXPECT_EQ(call.title, u"検索結果を保存");
  EXPECT_EQ(call.filter, u"CSV files (*.csv)|*.csv|All files (*.*)|*.*");
  EXPECT_EQ(call.filterIndex, 1);
  EXPECT_EQ(call.options, unsigned{ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn |
                                   ofEnableSizing});
  // The destination folder was created; the default name stands in it.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out"));
  EXPECT_EQ(call.fileName, PathToText(dir / "out/チェック結果内容.csv"));
  EXPECT_EQ(call.initialDir, PathToText(dir / "out/"));
  // Compared with CheckListCsv over the same grid: this pins that the button writes those bytes,
  // not what the format is.
  EXPECT_EQ(ReadBytes(dir / "out/list.CSV"), CheckListCsv(grid));
  EXPECT_EQ(Boxes(), std::vector<UString>{u"ファイルを保存しました。"});
  EXPECT_EQ(form.runningFlag, 0);
}

TEST_F(CsvExportTest, DefaultPathIsTheSameWithOrWithoutTrailingSeparator) {
  AddRow(u"/s/a.c", u"// x");
  for (const std::string& typed : {dir.Path(), dir.Path() + "/"}) {
    form.Edit2.SetText(PathToText(typed));
    form.BitBtn6Click();  // cancelled
  }
  // For a folder /t/x the first dialog starts in /t/ and the second in /t/x/, so adding x and a
  // slash to the first must give the second.
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[0].fileName, PathToText(dir / "チェック結果内容.csv"));
  EXPECT_EQ(host.dialogs[1].fileName, host.dialogs[0].fileName);
  // Without a trailing separator the dialog opens in the parent folder.
  EXPECT_EQ(host.dialogs[0].initialDir + PathToText(std::filesystem::path(dir.Path()).filename().string()) + u"/",
            host.dialogs[1].initialDir);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CsvExportTest, ANameNotEndingInCsvBringsTheDialogBack) {
  AddRow(u"/s/a.c", u"// x");
  form.Edit2.SetText(PathToText(dir.Path()));
  // Both answers serve one press: the first is turned down, and the next dialog offers it again
  // with .csv added.
  host.dialogAnswers = {PathToText(dir / "list.txt"), PathToText(dir / "list.txt.csv")};
  form.BitBtn6Click();
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[1].fileName, PathToText(dir / "list.txt.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir / "list.txt.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "list.txt"));

  // Three letters csv without a dot are enough.
  host.dialogAnswers = {PathToText(dir / "mycsv")};
  form.BitBtn6Click();
  EXPECT_TRUE(std::filesystem::exists(dir / "mycsv"));
}

TEST_F(CsvExportTest, NothingHappensForAnEmptyListOrDuringARun) {
  // The destination is valid from the start, so the empty list alone stops the first press and the
  // running flag alone the second.
  form.Edit2.SetText(PathToText(dir.Path()));
  form.BitBtn6Click();
  AddRow(u"/s/a.c", u"// x");
  form.runningFlag = 1;
  form.BitBtn6Click();
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CsvExportTest, FolderProblems) {
  AddRow(u"/s/a.c", u"// x");
  form.Edit2.SetText(u"");
  form.BitBtn6Click();
  EXPECT_EQ(host.errors, std::vector<UString>{u"ディレクトリを作成できません"});

  // A plain file stands where a parent folder is needed, so creating file/sub must fail.
  WriteBytes(dir / "file", "x");
  form.Edit2.SetText(PathToText(dir / "file/sub"));
  form.BitBtn6Click();
  // One text only: the empty destination before it went to host.errors and added no box.
  EXPECT_EQ(Boxes(), std::vector<UString>{u"保存先フォルダが作成出来ませんでした。"});
  EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(CsvExportTest, AFileThatCannotBeWrittenIsReported) {
  AddRow(u"/s/a.c", u"// x");
  form.Edit2.SetText(PathToText(dir.Path()));
  // The name passes the csv rule but belongs to a folder, so the failure comes at the write
  // itself.
  std::filesystem::create_directory(dir / "taken.csv");
  host.dialogAnswers = {PathToText(dir / "taken.csv")};
  form.BitBtn6Click();
  EXPECT_EQ(Boxes(), std::vector<UString>{u"ファイルを保存出来ませんでした。\n" + PathToText(dir / "taken.csv") +
                                          u": Is a directory (EISDIR)"});
}

TEST_F(CsvExportTest, NeverOverASourceFileOrADestinationCopy) {
  // The dialog only gives names ending in "csv"; the rows name any file.
  WriteBytes(dir / "src/t.csv", "listed\n");
  // No row names this file; lying under Edit1's folder is enough to protect it.
  WriteBytes(dir / "src/data.csv", "kept\n");
  WriteBytes(dir / "dst/t.csv", "converted\n");
  form.Edit1.SetText(PathToText(dir / "src"));
  form.Edit2.SetText(PathToText(dir / "dst"));
  AddRow(PathToText(dir / "src/t.csv"), u"x // y");
  namespace msg = messages;
  const struct {
    const char* name;
    std::string chosen;
    UString box;
  } cases[] = {
      {"a listed file", dir / "src/t.csv", FormatMessage(msg::kSavedOverSource, {PathToText(dir / "src/t.csv")})},
      {"another file of the source tree", dir / "src/data.csv",
       FormatMessage(msg::kSavedOverSource, {PathToText(dir / "src/data.csv")})},
      {"a destination copy", dir / "dst/t.csv", FormatMessage(msg::kSavedOverTarget, {PathToText(dir / "dst/t.csv")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes add up over presses, so each case starts from none.
    host.boxes.clear();
    host.dialogAnswers = {PathToText(c.chosen)};
    const std::string before = ReadBytes(c.chosen);
    form.BitBtn6Click();
    EXPECT_EQ(Boxes(), std::vector<UString>{c.box});
    EXPECT_EQ(ReadBytes(c.chosen), before);
  }
  // An earlier list in the source tree may be replaced.
  host.boxes.clear();
  // The first press creates the file, the second meets it there and replaces it, unlike data.csv,
  // which also lies in the source tree unlisted.
  host.dialogAnswers = {PathToText(dir / "src/list.csv")};
  form.BitBtn6Click();
  host.dialogAnswers = {PathToText(dir / "src/list.csv")};
  form.BitBtn6Click();
  EXPECT_EQ(Boxes(), (std::vector<UString>{u"ファイルを保存しました。", u"ファイルを保存しました。"}));
}

}  // namespace
}  // namespace larkspire
