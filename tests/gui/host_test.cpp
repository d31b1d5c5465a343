// The Qt host: message boxes, file dialogs, the rate-limited pump, the
// cursor and started programs, with real Qt windows on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <thread>

#include "gui/binders.h"
#include "gui/qt_host.h"
#include "gui/qt_support.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using guitest::ModalAnswerer;
using testsupport::TempDir;
using guitest::TestApp;

// The text is read as description|patterns pairs. A description that already shows its patterns is
// not given them twice, a bare one gets them in brackets with spaces for semicolons, so
// Sources|*.c;*.h gives Sources (*.c *.h), and *.* becomes *, which also matches names without a
// dot.
TEST(QtNameFiltersTest, FormLibraryFiltersBecomeQtFilters) {
  struct Case {
    const char16_t* filter;
    QStringList expected;
  };
  const Case cases[] = {
      {u"CSV files (*.csv)|*.csv|All files (*.*)|*.*", {"CSV files (*.csv)", "All files (*)"}},
      {u"TXT files (*.txt)|*.txt", {"TXT files (*.txt)"}},
      {u"EXE files (*.exe)|*.exe", {"EXE files (*.exe)"}},
      // Several patterns; a description without patterns of its own.
      {u"Sources|*.c;*.h", {"Sources (*.c *.h)"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.filter).toStdString());
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
}

// What the user types into the file name field of a shown dialog.
void TypeFileName(QFileDialog& dialog, const std::string& path) {
  // The field is found by the object name it has in Qt's own file dialog, so a dialog drawn by the
  // platform would fail here. The assertion leaves only this helper; the caller still goes on to
  // accept the dialog.
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(path));
}

// The host member is constructed before SetUp calls TestApp, and each test gets a fresh one, so
// the cursor state and the pump interval start anew with every test.
class QtHostTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { NoteRunEnded(); }  // the pumps here were no run
  QtHost host;
};

TEST_F(QtHostTest, MessageBoxesShowTextCaptionButtonsAndAnswer) {
  ModalAnswerer answerer;
  // Answers are used in the order of the boxes. Only the two MessageBox calls have one queued;
  // ShowMessage and ShowError return nothing to check and are recorded as boxes 2 and 3.
  answerer.answers = {QMessageBox::No, QMessageBox::Cancel};
  EXPECT_EQ(host.MessageBox(u"削除してよろしいですか？", u"言語毎のコメント設定", TMsgButtons::YesNo, TMsgIcon::Question),
            TModalResult::No);
  EXPECT_EQ(host.MessageBox(u"a <b>&amp;</b>", u"", TMsgButtons::OKCancel, TMsgIcon::Warning), TModalResult::Cancel);
  host.ShowMessage(u"ファイルを保存しました。");
  host.ShowError(u"ディレクトリを作成できません");
  ASSERT_EQ(answerer.boxes.size(), 4u);
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("言語毎のコメント設定"));
  EXPECT_EQ(answerer.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Question);
  // An empty caption shows as empty (not as the program's name, which the
  // title bar puts in place of a title of no characters); plain text.
  EXPECT_FALSE(answerer.boxes[1].caption.isEmpty());
  // Each character must be an invisible format character, so the caption is not empty for Qt and
  // still looks empty to the user.
  for (const QChar ch : answerer.boxes[1].caption) EXPECT_EQ(ch.category(), QChar::Other_Format);
  EXPECT_EQ(answerer.boxes[1].text, QStringLiteral("a <b>&amp;</b>"));
  EXPECT_EQ(answerer.boxes[2].caption, QStringLiteral("Larkspire"));
  EXPECT_EQ(answerer.boxes[2].buttons, QMessageBox::Ok);
  EXPECT_EQ(answerer.boxes[3].caption, QStringLiteral("Larkspire"));
  EXPECT_EQ(answerer.boxes[3].icon, QMessageBox::Critical);
  // A short text does not cut the caption.
  for (const auto& box : answerer.boxes) {
    SCOPED_TRACE(box.caption.toStdString());
    EXPECT_GT(box.width, QFontMetrics(QApplication::font()).horizontalAdvance(box.caption) + 100);
  }
}

TEST_F(QtHostTest, FileDialogTakesSettingsAndReturnsTheChoice) {
  TempDir folder;
  testsupport::WriteBytes(folder / "list.txt", "a\r\n");
  ModalAnswerer answerer;
  QString title;
  QStringList filters;
  QString selectedFilter;
  QString directory;
  answerer.onDialog = [&](QDialog& dialog) {
    // The cast to a reference throws if some other dialog is shown. The settings are copied out
    // here because they can be read only while the dialog is open.
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    title = files.windowTitle();
    filters = files.nameFilters();
    selectedFilter = files.selectedNameFilter();
    directory = files.directory().absolutePath();
    TypeFileName(files, folder / "list.txt");
    dialog.accept();
  };
  TOpenDialog dialog;
  dialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
  dialog.Title = u"除外リストファイル読み込み";
  dialog.Filter = u"CSV files (*.csv)|*.csv|TXT files (*.txt)|*.txt";
  // The index counts from 1, so 2 selects the TXT entry; an index taken as counting from 0 would
  // run past the two filters.
  dialog.FilterIndex = 2;
  dialog.InitialDir = PathToText(folder.Path() + "/");
  ASSERT_TRUE(host.Execute(dialog));
  EXPECT_EQ(title, QStringLiteral("除外リストファイル読み込み"));
  EXPECT_EQ(filters, QStringList({"CSV files (*.csv)", "TXT files (*.txt)"}));
  EXPECT_EQ(selectedFilter, QStringLiteral("TXT files (*.txt)"));
  EXPECT_EQ(directory.toStdString(), folder.Path());
  EXPECT_EQ(dialog.FileName, PathToText(folder / "list.txt"));

  // Cancel leaves the name alone.
  answerer.onDialog = [](QDialog& d) { d.reject(); };
  dialog.FileName = u"kept";
  EXPECT_FALSE(host.Execute(dialog));
  EXPECT_EQ(dialog.FileName, u"kept");
}

TEST_F(QtHostTest, FolderDialogReturnsTheFolder) {
  TempDir folder;
  std::filesystem::create_directory(folder / "sub");
  ModalAnswerer answerer;
  // Starting from AnyFile makes the later check for Directory fail if the callback never runs.
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  answerer.onDialog = [&](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    mode = files.fileMode();
    TypeFileName(files, folder / "sub");
    dialog.accept();
  };
  TFileDialog dialog(TFileDialog::Kind::Folder);
  dialog.Title = u"変換元フォルダ選択";
  dialog.InitialDir = PathToText(folder.Path() + "/");
  ASSERT_TRUE(host.Execute(dialog));
  EXPECT_EQ(mode, QFileDialog::Directory);
  EXPECT_EQ(dialog.FileName, PathToText(folder / "sub"));
}

TEST_F(QtHostTest, PumpIsRateLimited) {
  host.ProcessMessages();  // a real pump: the interval starts now
  bool delivered = false;
  // A queued call waits in the event queue, so the flag turns true only when a pump really
  // processes events. That tells a skipped pump from a real one.
  QMetaObject::invokeMethod(&TestApp(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
  host.ProcessMessages();
  EXPECT_FALSE(delivered) << "a second pump at once must return without processing";
  std::this_thread::sleep_for(QtHost::kPumpInterval + std::chrono::milliseconds(10));
  host.ProcessMessages();
  EXPECT_TRUE(delivered);
}

TEST_F(QtHostTest, HourglassCursorIsSetAndRestored) {
  EXPECT_EQ(host.Cursor(), TCursor::Default);
  host.SetCursor(TCursor::HourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.SetCursor(TCursor::HourGlass);  // no second layer
  // Qt stacks override cursors and each restore takes off one. A second layer from the repeated
  // HourGlass would still be there after this single return to Default.
  host.SetCursor(TCursor::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(host.Cursor(), TCursor::Default);
}

TEST_F(QtHostTest, ProgramsStartWithArgumentsUntouchedByAnyShell) {
  TempDir folder;
  // A shell would split this name at the spaces, expand $HOME and end the command at the
  // semicolon. The copy succeeds only if each name arrives as one unchanged argument.
  const std::string source = folder / "a b \"c\" $HOME;x.txt";
  const std::string target = folder / "copy 'of' it.txt";
  testsupport::WriteBytes(source, "payload");
  ASSERT_TRUE(host.StartProgram("/bin/cp", {source, target}));
  // The program runs beside the test, so the result is polled for up to 500 x 10 ms, about five
  // seconds. The content is compared, not the file's existence, because a copy exists before it is
  // filled.
  for (int i = 0; i < 500 && testsupport::ReadBytes(target) != "payload"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::ReadBytes(target), "payload");
  EXPECT_FALSE(host.StartProgram(folder / "no such program", {}));
}

}  // namespace
}  // namespace larkspire
