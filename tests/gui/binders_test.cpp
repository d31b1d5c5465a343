// The control binders: each widget shows its model and hands the user's
// actions to it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>

#include "gui/binders.h"
#include "gui/qt_support.h"

namespace larkspire {
namespace {

using guitest::TestApp;

// Each test makes a model, binds it to a widget inside the window, then acts on one side and reads
// the other. A QWidget can't be built before the application object exists, so TestApp() comes
// first in SetUp. Widgets are bound before Show(), since Qt does not show a child added to a
// parent that is already visible.
class WindowBindersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    window = std::make_unique<QWidget>();
    window->resize(600, 400);
  }
  void Show() {
    window->show();
    // Focus and key events depend on a window that is really on screen. The assertion leaves only
    // this helper, so a test goes on after it fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Models live in the fixture, declared before the window: widgets must
  // go before the models they show.
  template <class T>
  T& Make(const char16_t* name) {
    // The vector holds pointers, so a model keeps its address when a later Make grows the vector.
    // Widgets and the references handed out rely on that.
    models.push_back(std::make_unique<T>(name));
    return static_cast<T&>(*models.back());
  }
  std::vector<std::unique_ptr<Model>> models;
  std::unique_ptr<QWidget> window;
};

TEST_F(WindowBindersTest, ButtonPlaceCaptionHintAndClick) {
  auto& button = Make<TButton>(u"BitBtn3");
  button.SetBounds(8, 8, 129, 33);
  button.SetCaption(u"ファイルチェック");
  button.SetHint(u"hint");
  int clicks = 0;
  button.OnClick = [&clicks] { ++clicks; };
  // The window is the Qt parent and deletes the widget, so the tests never do.
  QPushButton* widget = BindButton(button, window.get());
  Show();
  EXPECT_EQ(widget->objectName(), QStringLiteral("BitBtn3"));
  EXPECT_EQ(widget->geometry(), QRect(8, 8, 129, 33));
  EXPECT_EQ(widget->text(), QStringLiteral("ファイルチェック"));
  EXPECT_EQ(widget->toolTip(), QStringLiteral("hint"));
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // The model moves and disables the widget.
  button.SetBounds(20, 30, 100, 30);
  // Bounds and enabled state reach the widget at once, without a turn of the event loop, unlike
  // the text of a memo.
  button.SetEnabled(false);
  EXPECT_EQ(widget->geometry(), QRect(20, 30, 100, 30));
  EXPECT_FALSE(widget->isEnabled());
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowBindersTest, AbortButtonTakesThePlatformCaption) {
  auto& button = Make<TButton>(u"BitBtn5");
  button.ButtonKind = TButton::Kind::Abort;
  // Set only to show that an Abort button passes it over.
  button.SetCaption(u"designer text");
  button.SetBounds(278, 8, 129, 33);
  QPushButton* widget = BindButton(button, window.get());
  // The standard caption depends on platform and language, so the expected text is taken from Qt's
  // own Abort button.
  QDialogButtonBox standard;
  EXPECT_EQ(widget->text(), standard.addButton(QDialogButtonBox::Abort)->text());
  EXPECT_FALSE(widget->icon().isNull());
}

TEST_F(WindowBindersTest, CheckBoxClickGoesThroughTheModel) {
  auto& box = Make<TCheckBox>(u"CheckBox2");
  box.SetBounds(168, 79, 149, 17);
  box.SetCaption(u"1行コメント ( // )");
  box.SetChecked(true);
  std::vector<bool> seenInHandler;
  box.OnClick = [&] { seenInHandler.push_back(box.Checked()); };
  QCheckBox* widget = BindCheckBox(box, window.get());
  Show();
  EXPECT_TRUE(widget->isChecked());
  // Clicks near the left edge, where the tick mark is drawn.
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
  // The model flipped first, then ran the handler; the widget shows it.
  ASSERT_EQ(seenInHandler, std::vector<bool>{false});
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(widget->isChecked());
  // A handler that sets the box back wins: the widget shows the model.
  box.OnClick = [&box] { box.SetChecked(true); };
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
  EXPECT_TRUE(box.Checked());
  EXPECT_TRUE(widget->isChecked());
  // Set without a click: no handler.
  box.OnClick = [] { FAIL() << "no click happened"; };
  box.SetChecked(false);
  EXPECT_FALSE(widget->isChecked());
}

TEST_F(WindowBindersTest, CheckBoxTextShrinksToItsDesignedWidth) {
  auto& box = Make<TCheckBox>(u"CheckBox7");
  box.SetBounds(323, 56, 274, 17);
  box.SetCaption(u"セパレーターに挟まれた単一行コメント行は削除しない");
  QCheckBox* widget = BindCheckBox(box, window.get());
  // The size hint covers tick mark and caption, so staying within 274 means that the text is not
  // cut. The widget itself keeps the designed width.
  EXPECT_LE(widget->sizeHint().width(), 274);
  EXPECT_EQ(widget->width(), 274);
}

TEST_F(WindowBindersTest, EditTypingSetsTheModelWithinMaxLength) {
  auto& edit = Make<TEdit>(u"Edit1");
  edit.SetBounds(10, 10, 200, 21);
  edit.MaxLength = 20;
  edit.ImeOff = true;
  QLineEdit* widget = BindEdit(edit, window.get());
  Show();
  EXPECT_FALSE(widget->testAttribute(Qt::WA_InputMethodEnabled));
  widget->setFocus();
  // Of the 26 letters the first 20 get in, "a" to "t".
  QTest::keyClicks(widget, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(edit.Text(), u"abcdefghijklmnopqrst");
  // Text set by the program is shown whole; typing is still limited.
  edit.SetText(u"0123456789012345678901234");
  EXPECT_EQ(widget->text(), QStringLiteral("0123456789012345678901234"));
  QTest::keyClick(widget, Qt::Key_End);
  // The text already has 25 characters, over the limit of 20, so "Z" is refused. Deleting must
  // still work, which leaves 24.
  QTest::keyClicks(widget, QStringLiteral("Z"));
  EXPECT_EQ(edit.Text(), u"0123456789012345678901234");
  QTest::keyClick(widget, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), u"012345678901234567890123");
}

TEST_F(WindowBindersTest, ComboBoxShowsItemsAndForwardsChoices) {
  auto& box = Make<TComboBox>(u"ComboBox1");
  box.Sorted = true;
  box.SetBounds(680, 124, 149, 21);
  for (const char16_t* name : {u"System", u"Auric", u"Carbon"}) box.AddItem(name);
  box.SetText(u"Auric");
  std::vector<UString> chosen;
  box.OnClick = [&] { chosen.push_back(box.Text()); };
  QComboBox* widget = BindComboBox(box, window.get());
  Show();
  ASSERT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->itemText(0), QStringLiteral("Auric"));
  // Setting a text that equals an item does not select that item.
  EXPECT_EQ(widget->currentIndex(), -1);
  EXPECT_EQ(widget->currentText(), QStringLiteral("Auric"));
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(box.ItemIndex(), widget->currentIndex());
  EXPECT_EQ(chosen[0], box.Items()[static_cast<std::size_t>(box.ItemIndex())]);
  // Typing into the edit part changes the text, not the selection.
  widget->lineEdit()->selectAll();
  QTest::keyClicks(widget->lineEdit(), QStringLiteral("xy"));
  EXPECT_EQ(box.Text(), u"xy");
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(WindowBindersTest, MemoAppendsAsADeltaOncePerTurn) {
  auto& memo = Make<TMemo>(u"Memo1");
  memo.SetBounds(8, 8, 400, 300);
  memo.WordWrap = false;
  QPlainTextEdit* widget = BindMemo(memo, window.get(), true);
  Show();
  EXPECT_EQ(widget->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(widget->isReadOnly());
  int changes = 0;
  // Connected after binding, so that only the changes made by the lines below are counted.
  QObject::connect(widget, &QPlainTextEdit::textChanged, [&changes] { ++changes; });
  for (int i = 0; i < 5000; ++i) memo.Add(u"行 " + IntToStr(i));
  // Adding only notes the change; the widget catches up in the next turn of the event loop, in one
  // step for all 5000 lines.
  EXPECT_EQ(changes, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  // An empty document already has one block, so the first line has to fill it. Appending it would
  // give 5001.
  EXPECT_EQ(widget->document()->blockCount(), 5000);
  memo.Add(u"last");
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->document()->blockCount(), 5001);
  EXPECT_EQ(widget->document()->lastBlock().text(), QStringLiteral("last"));
  // Replacing the lines (even with as many) shows the new ones.
  std::vector<UString> other(5001, u"x");
  // The widget shows 5001 lines already, so comparing line counts alone would miss this change.
  memo.SetLines(other);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->document()->firstBlock().text(), QStringLiteral("x"));
  // Both calls fall into the same turn, and the old lines must not survive it.
  memo.Clear();
  memo.Add(u"a");
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->toPlainText(), QStringLiteral("a"));
}

// The run log keeps its last line in view as lines come, from a fresh log
// on, unless the user scrolled up; the file views stay at their top; Ctrl+End
// reaches the end of any read-only memo.
TEST_F(WindowBindersTest, TheLogFollowsItsNewLines) {
  auto& log = Make<TMemo>(u"Memo1");
  log.SetBounds(8, 8, 280, 150);
  auto& view = Make<TMemo>(u"Memo2");
  view.SetBounds(300, 8, 280, 150);
  QPlainTextEdit* logWidget = BindMemo(log, window.get(), true, true);
  QPlainTextEdit* viewWidget = BindMemo(view, window.get(), true);
  Show();
  // Events run first because added lines wait for the next turn. The maximum must be above zero,
  // or a log too short to scroll would pass as being at its end.
  const auto atEnd = [](QPlainTextEdit* edit) {
    QCoreApplication::processEvents();
    const QScrollBar* bar = edit->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
  };
  log.Add(u"first");  // a fresh log, then a run's lines in turns of their own
  QCoreApplication::processEvents();
  for (int i = 0; i < 100; ++i) {
    log.Add(u"line " + IntToStr(i));
    if (i % 10 == 0) QCoreApplication::processEvents();
  }
  EXPECT_TRUE(atEnd(logWidget));
  logWidget->verticalScrollBar()->setValue(0);  // the user reads back
  log.Add(u"more");
  QCoreApplication::processEvents();
  EXPECT_EQ(logWidget->verticalScrollBar()->value(), 0);
  log.Clear();  // the next run
  // The user had scrolled up, but clearing the log starts the following again.
  for (int i = 0; i < 100; ++i) log.Add(u"next " + IntToStr(i));
  EXPECT_TRUE(atEnd(logWidget));

  view.SetLines(std::vector<UString>(100, u"text"));
  QCoreApplication::processEvents();
  EXPECT_EQ(viewWidget->verticalScrollBar()->value(), 0);
  viewWidget->setFocus();
  QTest::keyClick(viewWidget, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  // The character count includes the closing paragraph mark, so the last cursor position is one
  // less.
  EXPECT_EQ(viewWidget->textCursor().position(), viewWidget->document()->characterCount() - 1);
  EXPECT_GT(viewWidget->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(viewWidget->viewport()->rect().contains(viewWidget->cursorRect()));
}

TEST_F(WindowBindersTest, EditableMemoSendsUserEditsBack) {
  auto& memo = Make<TMemo>(u"Memo1");
  memo.SetBounds(0, 0, 420, 300);
  memo.SetLines({u"TODO", u"\u00A0nbsp"});
  QPlainTextEdit* widget = BindMemo(memo, window.get(), false);
  Show();
  // toPlainText turns a no-break space into an ordinary one. An edit read back that way would
  // change the untouched second line, which the check on Line(1) would catch.
  EXPECT_EQ(widget->toPlainText(), QStringLiteral("TODO\n nbsp"));
  widget->setFocus();
  widget->moveCursor(QTextCursor::End);
  QTest::keyClick(widget, Qt::Key_Return);
  QTest::keyClicks(widget, QStringLiteral("FIXME"));
  // No event turn is needed here: edits by the user go into the model directly.
  ASSERT_EQ(memo.LineCount(), 3);
  EXPECT_EQ(memo.Line(1), u"\u00A0nbsp");  // no-break space kept
  EXPECT_EQ(memo.Line(2), u"FIXME");
  // No echo: the cursor stays where the user typed.
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->textCursor().position(), widget->document()->characterCount() - 1);
  // Emptying the editor empties the list.
  widget->selectAll();
  QTest::keyClick(widget, Qt::Key_Delete);
  // The emptied document still has one empty block, which must not come back as one empty line.
  EXPECT_EQ(memo.LineCount(), 0);
}

TEST_F(WindowBindersTest, StatusBarAndLabel) {
  auto& bar = Make<TStatusBar>(u"StatusBar1");
  // The bar ends at 369 + 31 = 400, the height of the window.
  bar.SetBounds(0, 369, 600, 31);
  auto& label = Make<TLabel>(u"Label3");
  label.SetBounds(604, 67, 72, 13);
  label.SetCaption(u"テキストエディタ");
  QStatusBar* status = BindStatusBar(bar, window.get());
  QLabel* text = BindLabel(label, window.get());
  bar.SetSimpleText(u"3行見つかりました。");
  // The message is checked after a turn of the event loop, as with a memo.
  QCoreApplication::processEvents();
  EXPECT_EQ(status->currentMessage(), QStringLiteral("3行見つかりました。"));
  EXPECT_EQ(text->text(), QStringLiteral("テキストエディタ"));
  EXPECT_LE(text->sizeHint().width(), 72);
}

}  // namespace
}  // namespace larkspire
