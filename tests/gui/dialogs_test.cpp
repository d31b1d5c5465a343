// The two dialogs worked by the user while they are shown modally: the
// language table (double click, register, tick, delete, row drag) and the
// exclusion list editor.
#include <QDir>
#include <QHeaderView>
#include <QLabel>

#include "gui/window_fixture.h"

namespace larkspire {
namespace {

using guitest::ModalAnswerer;
using guitest::WindowTest;

class WindowDialogsTest : public WindowTest {
 protected:
  TForm3& Table() { return forms->form3; }
  TForm2& List() { return forms->form2; }
  // Opens a dialog with its button and runs `work` while it is shown.
  void WhileShown(const char* button, const std::function<void(QDialog&)>& work, ModalAnswerer& answerer) {
    bool ran = false;
    answerer.onDialog = [&](QDialog& dialog) {
      ran = true;
      work(dialog);
      dialog.reject();
    };
    Click(button);
    EXPECT_TRUE(ran);
  }
};

TEST_F(WindowDialogsTest, LanguageTableIsWorkedThroughItsControls) {
  ModalAnswerer answerer;
  WhileShown("BitBtn9", [this](QDialog& dialog) {
    GridView& grid = *windows->language.Grid();
    auto* register_ = Find<QPushButton>(dialog, "Button1");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("拡張子と言語のコメント記号設定"));
    EXPECT_EQ(grid.model()->rowCount(), 99);
    EXPECT_EQ(grid.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("種類"));

    // Double click on row 14 opens it for update.
    QPoint at;
    QWidget* target = grid.CellTarget(lcExt, 14, at);
    guitest::DoubleClick(target, at);
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit1")->text(), QStringLiteral("pas"));
    EXPECT_EQ(register_->text(), QStringLiteral("更新"));
    QTest::mouseClick(Find<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    EXPECT_EQ(register_->text(), QStringLiteral("登録"));
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit1")->text(), QString());

    // Register a new entry; the fields take at most 20 characters.
    Type(Find<QLineEdit>(dialog, "Edit1"), "sh");
    Type(Find<QLineEdit>(dialog, "Edit2"), "Shell script language name");
    Type(Find<QLineEdit>(dialog, "Edit5"), "#");
    EXPECT_EQ(Table().Edit2.Text(), u"Shell script languag");
    QTest::mouseClick(register_, Qt::LeftButton);
    EXPECT_TRUE(Table().StringGrid1.CellEquals(lcExt, 15, u"sh"));
    EXPECT_EQ(Table().LanguageEntryCount(), 15);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->index(14, lcExt - 1).data().toString(), QStringLiteral("sh"));

    // A press on the box column flips the active flag.
    const bool wasActive = Table().StringGrid1.CellEquals(lcFlag, 15, u"1");
    ClickCell(grid, lcBox, 15);
    EXPECT_EQ(Table().StringGrid1.CellEquals(lcFlag, 15, u"1"), !wasActive);

    // Delete row 3 after the question, answered Yes.
    ClickCell(grid, lcExt, 3);
    EXPECT_EQ(Table().SelectedRow(), 3);
    QTest::mouseClick(Find<QPushButton>(dialog, "Button3"), Qt::LeftButton);
    EXPECT_TRUE(Table().StringGrid1.CellEquals(lcExt, 3, u"inc"));
    EXPECT_EQ(Table().LanguageEntryCount(), 14);

    // Rows dragged by their number move, and the numbers are rewritten.
    grid.verticalHeader()->moveSection(0, 2);
    EXPECT_TRUE(Table().StringGrid1.CellEquals(lcExt, 3, u"cpp"));
    EXPECT_TRUE(Table().StringGrid1.CellEquals(lcNo, 3, u"3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->index(2, lcExt - 1).data().toString(), QStringLiteral("cpp"));
  }, answerer);
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("削除してよろしいですか？"));
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("言語毎のコメント設定"));
  EXPECT_EQ(answerer.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(WindowDialogsTest, ExclusionListIsEditedInPlace) {
  ModalAnswerer answerer;
  WhileShown("BitBtn8", [this](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("除外する文字列一覧"));
    auto* editor = windows->exclusion.Editor();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("TODO"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("Copyright"));
    ASSERT_EQ(List().Memo1.LineCount(), 2);
    EXPECT_EQ(List().Memo1.Line(0), u"TODO");
    EXPECT_EQ(List().Memo1.Line(1), u"Copyright");
  }, answerer);
  // The list stays for the next showing.
  WhileShown("BitBtn8", [this](QDialog&) {
    EXPECT_EQ(windows->exclusion.Editor()->toPlainText(), QStringLiteral("TODO\nCopyright"));
  }, answerer);
}

TEST_F(WindowDialogsTest, PicturesOfTheDialogs) {
  ModalAnswerer answerer;
  const QDir folder(QStringLiteral(LARKSPIRE_SNAPSHOT_DIR));
  WhileShown("BitBtn9", [&folder](QDialog& dialog) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(folder.filePath(QStringLiteral("language_dialog.png"))));
  }, answerer);
  WhileShown("BitBtn8", [&folder](QDialog& dialog) {
    EXPECT_TRUE(dialog.grab().save(folder.filePath(QStringLiteral("exclusion_dialog.png"))));
  }, answerer);
}

}  // namespace
}  // namespace larkspire
