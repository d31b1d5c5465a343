// The main window as the user works it: runs started by clicks, marks
// flipped in the grid, option boxes, dialogs, message boxes, the size limit
// and the style box; and a picture of the window after a check run.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QStatusBar>
#include <filesystem>

#include "analysis/check_list.h"
#include "app/styles.h"
#include "forms/messages.h"
#include "gui/qt_text.h"
#include "gui/window_fixture.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using guitest::ModalAnswerer;
using testsupport::TempDir;
using guitest::WindowTest;

// A small tree: one file with a single-line and a block comment, one
// without comments.
void WriteSmallTree(const TempDir& folder) {
  // A check run over this tree gives a grid of five rows: the header, three found rows and an
  // empty last row. Tests below rely on that count and on a.cpp being listed first.
  std::filesystem::create_directories(folder / "src");
  testsupport::WriteBytes(folder / "src/a.cpp", "// 説明\r\nint a; /* block */\r\nint b;\r\n");
  testsupport::WriteBytes(folder / "src/b.c", "int c;\n");
}

// Many files of many comment lines: a run long enough to be stopped.
void WriteLargeTree(const TempDir& folder, int files, int lines) {
  std::string text;
  // Every line carries exactly one comment, so a full check run yields at least files x lines
  // rows. Tests compare against that product to show that a run stopped early.
  for (int i = 0; i < lines; ++i) text += "int v" + std::to_string(i) + "; // comment " + std::to_string(i) + "\r\n";
  std::filesystem::create_directories(folder / "big");
  // Numbering from 1000 keeps all names at four digits, so their alphabetical order is also their
  // numeric order: 400 files run from f1000 to f1399.
  for (int i = 0; i < files; ++i) testsupport::WriteBytes(folder / ("big/f" + std::to_string(1000 + i) + ".cpp"), text);
}

// Runs are worked synchronously: Click on a run button returns only when the run has ended, and
// everything that happens during it comes from events the run pumps. Presses in the middle of a
// run are therefore set up beforehand, with ClickWhen or a subscription of the test's own.
class WindowMainTest : public WindowTest {
 protected:
  // Clicks `button` from the event loop once `ready` holds after a change of
  // `model`: a press that arrives while a run pumps messages.
  void ClickWhen(Model& model, const char* button, std::function<bool()> ready) {
    // The subscriber only schedules the press. Clicking right here would re-enter the form from
    // inside the model's notification, in the middle of a row or line being added; the zero timer
    // delays it until the run next pumps. Disarming first keeps the changes that follow from
    // queueing more presses.
    m_clickWhen = {&model, model.Subscribe([this, button, ready = std::move(ready)](ChangeKind) {
                     if (m_clickArmed && ready()) {
                       m_clickArmed = false;
                       QTimer::singleShot(0, &Main(), [this, button] { Click(button); });
                     }
                   })};
    m_clickArmed = true;
  }
  void TearDown() override {
    // The subscriber captures this test and reads the form, so it is removed before the base class
    // takes the window down.
    if (m_clickWhen.first) m_clickWhen.first->Unsubscribe(m_clickWhen.second);
    WindowTest::TearDown();
  }

  // Types the source folder and clicks the check button.
  void CheckRun(const std::string& source) {
    Type("Edit1", source);
    Click("BitBtn3");
    // The grid view collects model changes and shows them on the next turn of the event loop.
    // Without this turn ViewRows could still give the count from before the run.
    QCoreApplication::processEvents();
  }
  // One less than the model's RowCount, since grid row 0 is the view's header.
  int ViewRows() { return Grid().model()->rowCount(); }
 public:
  // Starts a run, asks the window to close while it is going, and checks the order: the question,
  // the run's own stop message, and only then the closing. A convert run needs the list of a check
  // run first, so that one is completed before the close is prepared.
  void CloseDuringARun(bool convert) {
    TempDir folder;
    // A convert run logs by file, so it gets many short files (400 of 20 lines); a check run gets
    // fewer long ones (200 of 400 lines).
    WriteLargeTree(folder, convert ? 400 : 200, convert ? 20 : 400);
    Type("Edit1", folder / "big");
    Type("Edit2", folder / "out");
    if (convert) Click("BitBtn3");
    // The log already holds the check run's lines when converting. The trigger counts from here,
    // so that they do not fire it at the first new line.
    const int logged = Form().Memo1.LineCount();
    ModalAnswerer answerer;
    bool closedAtOnce = true;
    bool armed = true;
    const int id = Form().Memo1.Subscribe([&](ChangeKind) {
      // Well inside the run: about the fifth file.
      if (armed && Form().RunInProgress() && Form().Memo1.LineCount() >= (convert ? logged : 0) + 5) {
        armed = false;
        // The close is posted, not called, so it arrives through the run's message pump as a
        // user's would. The lambda may capture locals by reference because Click below does not
        // return before the run is over.
        QTimer::singleShot(0, &Main(), [&] { closedAtOnce = Main().close(); });
      }
    });
    Click(convert ? "BitBtn4" : "BitBtn3");
    Form().Memo1.Unsubscribe(id);
    // Still armed would mean that the run ended before the trigger, and the checks that follow
    // would prove nothing.
    EXPECT_FALSE(armed);
    EXPECT_FALSE(closedAtOnce) << "the window closed under a running run";
    ASSERT_GE(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, ToQString(messages::kStopRunToClose));
    EXPECT_EQ(answerer.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(answerer.boxes[1].text, QStringLiteral("中断しました"));
    EXPECT_TRUE(MemoText("Memo1").contains(QStringLiteral("中断しました")));
    if (convert) {
      // The last of the 400 files is 1000 + 399. Its absence from the destination shows that the
      // run really stopped and did not just report so.
      EXPECT_FALSE(std::filesystem::exists(folder / "out/f1399.cpp"));
    }
    // The close call itself was refused, so the window goes away by a later close once the run has
    // unwound; that needs the event loop to turn, here for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Main().isVisible(); }, 2000));
  }

 protected:
  // The one subscription made by ClickWhen, as model and id; a null model means none. A second
  // call in the same test would overwrite the pair, and TearDown would then remove only the later
  // one.
  std::pair<Model*, int> m_clickWhen{nullptr, 0};
  bool m_clickArmed = false;
  int RowOfMarker(UStringView marker) {
    // The search starts below the header and gives the first matching row, or -1. Callers assert a
    // result above 0 before they use it as a row.
    for (int row = 1; row < Form().StringGrid1.RowCount(); ++row)
      if (Form().StringGrid1.CellEquals(colMarker, row, marker)) return row;
    return -1;
  }
};

TEST_F(WindowMainTest, WindowStartsAsDesigned) {
  EXPECT_EQ(Main().windowTitle(), QString::fromStdU16String(u"Larkspire  Ver." + TForm1::GetVersionText() +
                                                            u"   By Brixmoor.inc"));
  EXPECT_EQ(Main().size(), QSize(1184, 862));
  EXPECT_EQ(Find<QPushButton>("BitBtn3")->geometry(), QRect(8, 8, 129, 33));
  EXPECT_TRUE(Find<QPushButton>("BitBtn3")->isDefault());
  // The designed layout after the first FormResize.
  EXPECT_EQ(Grid().geometry(), QRect(8, 171, 1168, 278));
  // The numbers fit together at 1184 x 862: 448 + 728 leaves 8 pixels at the right, and 643 + 180
  // = 823 leaves 8 above the status bar, whose 31 pixels start at 831.
  EXPECT_EQ(Find<QPlainTextEdit>("Memo3")->geometry(), QRect(448, 643, 728, 180));
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->geometry(), QRect(0, 831, 1184, 31));
  EXPECT_EQ(Find<QLineEdit>("Edit1")->maxLength(), 32767);
  EXPECT_FALSE(Find<QLineEdit>("Edit1")->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_EQ(Find<QWidget>("CheckBox7")->toolTip(), QString::fromStdU16String(Form().CheckBox7.Hint()));
  EXPECT_FALSE(Main().windowIcon().isNull());
  // The labels beside the fields share one font size.
  const int labelPixels = QFontInfo(Find<QLabel>("Label1")->font()).pixelSize();
  for (const char* label : {"Label2", "Label3", "Label4", "Label5"})
    EXPECT_EQ(QFontInfo(Find<QLabel>(label)->font()).pixelSize(), labelPixels) << label;
  // Headers, and the marker of a file without comments, are shown whole.
  const QHeaderView* header = Grid().horizontalHeader();
  for (int column = 0; column < Grid().model()->columnCount(); ++column) {
    const QString text = Grid().model()->headerData(column, Qt::Horizontal).toString();
    // The header's style keeps this margin on both sides of the text, so a section as wide as the
    // text alone would still cut it.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(text) + margins)
        << text.toStdString();
  }
  // Grid column 0 is the view's vertical header, so grid column n is section n - 1 in the view.
  // The same shift by one appears wherever a col constant is used as a view column.
  EXPECT_GT(header->sectionSize(colMarker - 1), Grid().fontMetrics().horizontalAdvance(QStringLiteral("コメントなし")));
  // No control covers another.
  const QList<QWidget*> controls = Main().Client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* a : controls)
    for (QWidget* b : controls) {
      // Comparing the pointers takes each pair once and leaves out a control paired with itself.
      // Hidden controls may share a place with others.
      if (a < b && a->isVisible() && b->isVisible()) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << a->objectName().toStdString() << " / "
                                                               << b->objectName().toStdString();
      }
    }
}

// The option boxes read as one group: one font for all (a caption that
// needs a smaller one sets it for every box), each caption whole, room
// around every box, and the designed boxes at their designed places.
TEST_F(WindowMainTest, OptionBoxesShareOneFontAndStandApart) {
  const QList<QCheckBox*> boxes = Main().Client()->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(boxes.size(), 14);
  const int pixels = QFontInfo(boxes.front()->font()).pixelSize();
  EXPECT_GE(pixels, 9);
  const QList<QWidget*> controls = Main().Client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (const QCheckBox* box : boxes) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_EQ(QFontInfo(box->font()).pixelSize(), pixels);
    EXPECT_EQ(box->font().family(), boxes.front()->font().family());
    // A box narrower than its size hint would cut its caption.
    EXPECT_LE(box->sizeHint().width(), box->width());
    // At least 4 pixels to any other control, the list included.
    for (const QWidget* other : controls) {
      if (other == box || !other->isVisible()) continue;
      // The rectangle is grown by 3 pixels on each side and must still not touch. With the box's
      // last pixel column at x = 100, a control starting at 104 passes and one at 103 fails.
      EXPECT_FALSE(box->geometry().adjusted(-3, -3, 3, 3).intersects(other->geometry()))
          << "too close to " << other->objectName().toStdString();
    }
  }
  // CheckBox12, CheckBox13 and CheckBox14 have no entry, so the font and distance checks above are
  // the only ones that hold them in place.
  const struct {
    const char* name;
    QPoint at;
  } designed[] = {{"CheckBox1", {8, 56}},   {"CheckBox3", {168, 56}},  {"CheckBox7", {323, 56}},
                  {"CheckBox5", {8, 79}},   {"CheckBox2", {168, 79}},  {"CheckBox4", {323, 79}},
                  {"CheckBox6", {8, 102}},  {"CheckBox10", {168, 102}}, {"CheckBox8", {323, 102}},
                  {"CheckBox9", {168, 125}}, {"CheckBox11", {323, 125}}};
  for (const auto& d : designed) EXPECT_EQ(Find<QCheckBox>(d.name)->pos(), d.at) << d.name;
}

// Tab goes through the window as it reads: the run buttons, the option
// boxes row by row, each field and then its picker, the style box and the
// dialog buttons, the list, the log and the two views; then round again.
TEST_F(WindowMainTest, TabFollowsTheLayout) {
  const std::vector<std::string> order = {
      "BitBtn3",    "BitBtn4",    "BitBtn5",    "BitBtn6",    "CheckBox1", "CheckBox3", "CheckBox7",
      "CheckBox5",  "CheckBox2",  "CheckBox4",  "CheckBox6",  "CheckBox10", "CheckBox8", "CheckBox12",
      "CheckBox9",  "CheckBox11", "CheckBox13", "CheckBox14", "Edit1",      "BitBtn1",   "Edit2",
      "BitBtn2",    "Edit3",      "BitBtn7",    "Edit4",      "BitBtn10",   "ComboBox1", "BitBtn8",
      "BitBtn9",    "StringGrid1", "Memo1",     "Memo2",      "Memo3"};
  Main().activateWindow();
  // Focus is given only within an active window; before that focusWidget may be null and the key
  // presses would have no target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  // The control of the window that has the focus (a combo box's edit part
  // counts as the box).
  const auto focused = [this]() -> std::string {
    // The focus may lie in an inner part of a control. Climbing until the parent is the client
    // area gives the control itself; running out of parents gives "(none)".
    QWidget* widget = QApplication::focusWidget();
    while (widget && widget->parentWidget() != Main().Client()) widget = widget->parentWidget();
    return widget ? widget->objectName().toStdString() : std::string("(none)");
  };
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
    Find<QPushButton>("BitBtn3")->setFocus(Qt::TabFocusReason);
    std::vector<std::string> seen = {focused()};
    // One press per control brings the focus back to the start, so the list of seen names is one
    // longer than the order and ends with BitBtn3 again.
    for (std::size_t i = 0; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
      seen.push_back(focused());
    }
    std::vector<std::string> expected = order;
    // The walk starts at BitBtn3 in both directions, so the first name stays and only the rest is
    // turned round: the first Shift+Tab goes to Memo3.
    if (back) std::reverse(expected.begin() + 1, expected.end());
    expected.push_back("BitBtn3");
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(WindowMainTest, CheckRunStartedByClickFillsTheView) {
  TempDir folder;
  WriteSmallTree(folder);
  CheckRun(folder.Path() + "/");
  const TStringGrid& grid = Form().StringGrid1;
  ASSERT_GT(grid.RowCount(), 3);
  EXPECT_EQ(ViewRows(), grid.RowCount() - 1);
  const QModelIndex file = Grid().model()->index(0, colFile - 1);
  EXPECT_EQ(file.data().toString(), QString::fromStdU16String(grid.Cell(colFile, 1)));
  EXPECT_EQ(Grid().model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
  // The header and the empty last row are not finds, hence the 2 taken off: a grid of five rows
  // reports three.
  const QString found = QString::fromStdU16String(IntToStr(grid.RowCount() - 2) + u"行見つかりました。");
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), found);
  EXPECT_TRUE(MemoText("Memo1").contains(QStringLiteral("検索中...")));
  EXPECT_TRUE(MemoText("Memo2").contains(QStringLiteral("int c;")));
  // The run must put the cursor back when it ends, or the wait cursor would stay on the whole
  // application.
  EXPECT_EQ(host.Cursor(), TCursor::Default);

  // Enter starts the check run too (the default button).
  Form().StringGrid1.SetRowCount(2);
  // The grid was just cut to two rows, so a count above 3 afterwards can come only from the run
  // that Enter starts.
  Find<QLineEdit>("Edit1")->setFocus();
  QTest::keyClick(Find<QLineEdit>("Edit1"), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(ViewRows(), grid.RowCount() - 1);
  EXPECT_GT(grid.RowCount(), 3);
}

TEST_F(WindowMainTest, ClickOnColumnOneFlipsTheMarkAndTheBox) {
  TempDir folder;
  WriteSmallTree(folder);
  CheckRun(folder.Path() + "/");
  TStringGrid& grid = Form().StringGrid1;
  ASSERT_TRUE(grid.CellEquals(colCheck, 1, u"1"));
  const auto box = [this](int row) {
    Grid().selectionModel()->clear();  // no selection tint over the box
    // A changed cell reaches the view only on the next turn, so the picture is taken after one;
    // otherwise it could still show the old mark.
    QCoreApplication::processEvents();
    return Grid().viewport()->grab(Grid().visualRect(Grid().model()->index(row - 1, colRun - 1))).toImage();
  };
  const QImage ticked = box(1);
  ClickCell(Grid(), colRun, 1);
  EXPECT_TRUE(grid.CellEquals(colCheck, 1, u"0"));
  EXPECT_NE(box(1), ticked);
  ClickCell(Grid(), colRun, 1);
  EXPECT_TRUE(grid.CellEquals(colCheck, 1, u"1"));
  // Two flips must give the first picture back pixel for pixel, which shows that the box is drawn
  // from the mark alone.
  EXPECT_EQ(box(1), ticked);
  // Other columns and the empty last row change nothing.
  ClickCell(Grid(), colCheck, 1);
  // The box is shown and clicked in column colRun, while the mark is stored in colCheck. A press
  // on the storing column must not flip it.
  EXPECT_TRUE(grid.CellEquals(colCheck, 1, u"1"));
  const int last = grid.RowCount() - 1;
  // A row without a number shows no box. The press must leave its mark empty, not write a 0 or a
  // 1.
  ASSERT_TRUE(grid.CellIsEmpty(colNo, last));
  ClickCell(Grid(), colRun, last);
  EXPECT_TRUE(grid.CellIsEmpty(colCheck, last));
}

// Space flips the mark of every selected row that shows a box, or of the
// current row when nothing is selected.
TEST_F(WindowMainTest, SpaceFlipsTheMarksOfTheSelectedRows) {
  TempDir folder;
  WriteSmallTree(folder);
  CheckRun(folder.Path() + "/");
  TStringGrid& grid = Form().StringGrid1;
  ASSERT_EQ(grid.RowCount(), 5);
  QAbstractItemModel* model = Grid().model();
  Grid().setFocus();
  // View rows 0 and 1 are grid rows 1 and 2. One selected cell is enough to count its row as
  // selected. Adding view row 3, the empty grid row 4, shows that it is passed over.
  Grid().selectionModel()->select(QItemSelection(model->index(0, colFile - 1), model->index(1, colFile - 1)),
                                  QItemSelectionModel::ClearAndSelect);
  Grid().selectionModel()->select(model->index(3, colFile - 1), QItemSelectionModel::Select);  // the empty row
  QTest::keyClick(&Grid(), Qt::Key_Space);
  const auto marks = [&grid] {
    std::string out;
    for (int row = 1; row < grid.RowCount(); ++row) out += ToUtf8(grid.Cell(colCheck, row)) + "|";
    return out;
  };
  // Rows 1 and 2 went from 1 to 0, row 3 was not selected and keeps its 1, and nothing stands
  // between the last two bars because row 4 still has no mark.
  EXPECT_EQ(marks(), "0|0|1||");
  Grid().selectionModel()->clear();
  // NoUpdate moves the current cell without selecting it, so the key finds an empty selection and
  // has to fall back to the current row, grid row 3.
  Grid().selectionModel()->setCurrentIndex(model->index(2, colFile - 1), QItemSelectionModel::NoUpdate);
  QTest::keyClick(&Grid(), Qt::Key_Space);
  EXPECT_EQ(marks(), "0|0|0||");
}

// A folder dropped on a folder field fills it; a file is refused.
TEST_F(WindowMainTest, AFolderDroppedOnAFolderFieldFillsIt) {
  TempDir folder;
  WriteSmallTree(folder);
  // Both events are sent straight to the field, with no real drag behind them. The drop is sent
  // even when the enter was refused, so the field must also ignore a drop it did not agree to. The
  // MIME data is only pointed to by the events and has to outlive both calls.
  const auto drop = [](QWidget* target, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return enter.isAccepted();
  };
  // The path is dropped with a slash at its end and the field shows it without one.
  EXPECT_TRUE(drop(Find<QLineEdit>("Edit1"), folder / "src/"));
  EXPECT_EQ(Form().Edit1.Text(), PathToText(folder / "src"));
  EXPECT_TRUE(drop(Find<QLineEdit>("Edit2"), folder.Path()));
  EXPECT_EQ(Form().Edit2.Text(), PathToText(folder.Path()));
  EXPECT_FALSE(drop(Find<QLineEdit>("Edit1"), folder / "src/b.c"));
  EXPECT_EQ(Form().Edit1.Text(), PathToText(folder / "src"));
}

TEST_F(WindowMainTest, OptionBoxesReMarkRows) {
  TempDir folder;
  WriteSmallTree(folder);
  CheckRun(folder.Path() + "/");
  const int single = RowOfMarker(u"//");
  const int block = RowOfMarker(u"/* */");
  ASSERT_GT(single, 0);
  ASSERT_GT(block, 0);
  auto* singleBox = Find<QCheckBox>("CheckBox2");
  // The press lands 6 pixels from the left, at half height, where the tick box is drawn, instead
  // of in the middle of a wide control.
  QTest::mouseClick(singleBox, Qt::LeftButton, {}, QPoint(6, singleBox->height() / 2));
  EXPECT_FALSE(singleBox->isChecked());
  EXPECT_FALSE(Form().CheckBox2.Checked());
  EXPECT_FALSE(Form().StringGrid1.CellEquals(colCheck, single, u"1"));
  // Each option box changes the marks of its own kind of comment only; the block comment's row
  // still has its tick.
  EXPECT_TRUE(Form().StringGrid1.CellEquals(colCheck, block, u"1"));
  auto* blockBox = Find<QCheckBox>("CheckBox3");
  QTest::mouseClick(blockBox, Qt::LeftButton, {}, QPoint(6, blockBox->height() / 2));
  EXPECT_FALSE(Form().StringGrid1.CellEquals(colCheck, block, u"1"));
  QTest::mouseClick(singleBox, Qt::LeftButton, {}, QPoint(6, singleBox->height() / 2));
  EXPECT_TRUE(Form().StringGrid1.CellEquals(colCheck, single, u"1"));
}

TEST_F(WindowMainTest, ConvertRunStartedByClickWritesTheDestinationAndItsLog) {
  TempDir folder;
  WriteSmallTree(folder);
  CheckRun(folder / "src");
  ModalAnswerer answerer;
  Type("Edit2", folder / "out");
  Click("BitBtn4");
  // The text after the expectation is evaluated only when it fails, that is when there is a box,
  // so front() is never called on an empty list.
  EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
  // The run's source was src itself, so its files land directly in the destination, without a src
  // folder in between.
  const std::string converted = testsupport::ReadBytes(folder / "out/a.cpp");
  EXPECT_NE(converted.find("int a;"), std::string::npos) << converted;
  // The CRLF is part of the search: the file's line ends must survive the conversion.
  EXPECT_NE(converted.find("int b;\r\n"), std::string::npos) << converted;
  EXPECT_EQ(converted.find("block"), std::string::npos) << converted;
  EXPECT_EQ(converted.find("//"), std::string::npos) << converted;
  const QString log = MemoText("Memo1");
  EXPECT_TRUE(log.contains(QStringLiteral("ファイルを保存しました。"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("変換が終了しました")));
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), QStringLiteral("変換が終了しました"));
}

TEST_F(WindowMainTest, AbortStopsACheckRunAndTheWindowRepaintsMeanwhile) {
  TempDir folder;
  WriteLargeTree(folder, 200, 400);
  Type("Edit1", folder / "big");
  ModalAnswerer answerer;
  int paints = 0;
  struct PaintCounter : QObject {
    int* count;
    bool eventFilter(QObject*, QEvent* event) override {
      // Paint events are only counted. Returning false passes every event on, so the grid still
      // draws itself.
      if (event->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter;
  counter.count = &paints;
  Grid().viewport()->installEventFilter(&counter);
  // At 2000 rows the run is well under way, yet far from the 80000 comment rows of the whole tree,
  // so the press can land only in the middle.
  ClickWhen(Form().StringGrid1, "BitBtn5", [this] { return Form().StringGrid1.RowCount() > 2000; });
  Click("BitBtn3");
  // Taken off directly after the run, so that only repaints made while it was going are counted.
  Grid().viewport()->removeEventFilter(&counter);
  ASSERT_FALSE(answerer.boxes.empty());
  EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("中断しました"));
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Larkspire"));
  EXPECT_LT(Form().StringGrid1.RowCount(), 200 * 400);
  EXPECT_GT(paints, 0) << "the grid was never repainted during the run";
  // The flag must be back at 0 after an abort.
  EXPECT_EQ(Form().runningFlag, 0);
}

TEST_F(WindowMainTest, SecondPressOfTheCheckButtonStopsTheRun) {
  TempDir folder;
  WriteLargeTree(folder, 200, 400);
  Type("Edit1", folder / "big");
  ModalAnswerer answerer;
  ClickWhen(Form().StringGrid1, "BitBtn3", [this] { return Form().StringGrid1.RowCount() > 2000; });
  Click("BitBtn3");
  // Exactly one box shows that the second press stopped the run and did not start another inside
  // it.
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("中断しました"));
  EXPECT_LT(Form().StringGrid1.RowCount(), 200 * 400);
  EXPECT_EQ(Form().runningFlag, 0);
}

TEST_F(WindowMainTest, AbortStopsAConvertRun) {
  TempDir folder;
  WriteLargeTree(folder, 150, 300);
  CheckRun(folder / "big");
  // The tree has 150 x 300 = 45000 comments. A complete list is needed first, since the convert
  // run works from it.
  ASSERT_GT(Form().StringGrid1.RowCount(), 150 * 300);
  Type("Edit2", folder / "out");
  ModalAnswerer answerer;
  ClickWhen(Form().Memo1, "BitBtn5", [this] {
    // The log may be empty at a change, which makes the index -1; the test for >= 0 keeps Line
    // from being asked for it.
    const int last = Form().Memo1.LineCount() - 1;
    return last >= 0 && EndsWith(Form().Memo1.Line(last), u"ファイルを保存しました。");
  });
  Click("BitBtn4");
  const QString log = MemoText("Memo1");
  if (answerer.boxes.empty()) {
    // The press landed while the writer pumped: the file being written is
    // given up and the run ends there.
    EXPECT_TRUE(log.contains(QStringLiteral("ファイルが保存できませんでした。"))) << log.toStdString();
  } else {
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("中断しました"));
    EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Larkspire"));
    EXPECT_TRUE(log.contains(QStringLiteral("中断しました")));
  }
  // Counts the entries of the destination; the empty braces stand for the end iterator of a
  // directory walk. Fewer than the 150 source files means that the run broke off.
  const auto written = std::distance(std::filesystem::directory_iterator(folder / "out"), {});
  EXPECT_LT(written, 150) << "the run went on after the abort";
  EXPECT_FALSE(Form().RunInProgress());
}

TEST_F(WindowMainTest, DialogsOpenModallyAndClosingThemEmptiesTheList) {
  TempDir folder;
  WriteSmallTree(folder);
  struct Case {
    const char* button;
    const char16_t* title;
  };
  const Case cases[] = {{"BitBtn8", u"除外する文字列一覧"}, {"BitBtn9", u"拡張子と言語のコメント記号設定"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Closing a dialog empties the list, so each case needs a run of its own; otherwise the second
    // would start from a list that is already empty.
    CheckRun(folder.Path() + "/");
    ASSERT_GT(Form().StringGrid1.RowCount(), 2);
    ModalAnswerer answerer;
    bool modal = false;
    answerer.onDialog = [&modal](QDialog& dialog) {
      // Modality and visibility have to be read while the dialog is open, before reject closes it.
      modal = dialog.isModal() && dialog.isVisible();
      dialog.reject();
    };
    Click(c.button);
    ASSERT_EQ(answerer.dialogs.size(), 1u);
    EXPECT_EQ(answerer.dialogs[0], QString::fromStdU16String(c.title));
    EXPECT_TRUE(modal);
    QCoreApplication::processEvents();
    // An emptied grid keeps two rows, the header and one blank row, which is still numbered 1 in
    // the view.
    EXPECT_EQ(Form().StringGrid1.RowCount(), 2);
    EXPECT_EQ(ViewRows(), 1);
    EXPECT_EQ(Grid().model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(Grid().model()->index(0, colFile - 1).data().toString(), QString());
  }
}

TEST_F(WindowMainTest, MessageBoxesCarryTheirTextsAndCaptions) {
  TempDir folder;
  WriteSmallTree(folder);
  ModalAnswerer answerer;
  Click("BitBtn4");  // no source folder
  Type("Edit1", folder.Path() + "/");
  Type("Edit2", folder.Path() + "/");
  // Queued after the first box has gone, so that the No goes to the overwrite question and not to
  // the notice about the missing folder.
  answerer.answers = {QMessageBox::No};
  Click("BitBtn4");  // same folders: answered No
  ASSERT_EQ(answerer.boxes.size(), 2u);
  EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("読込元フォルダを指定してください。"));
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Larkspire"));
  EXPECT_EQ(answerer.boxes[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(answerer.boxes[1].text, QStringLiteral("読込元フォルダと保存先フォルダが同じです。\n上書きされますが宜しいですか？"));
  EXPECT_EQ(answerer.boxes[1].buttons, QMessageBox::Yes | QMessageBox::No);
  // Both attempts ended before the run began, so neither wrote to the log.
  EXPECT_TRUE(MemoText("Memo1").isEmpty());
}

// A check run over a tree with many files it cannot read shows one box at
// its end naming them (a box per empty file made a real tree a chore of
// many clicks); the run log keeps its line per file.
TEST_F(WindowMainTest, FilesACheckRunPassedOverAreNamedInOneBoxAtItsEnd) {
  // One oversized file is added to the empty ones. 17 + 1 = 18 are all listed; 25 + 1 = 26 gives
  // 20 listed and a closing line for the other 6.
  const struct {
    int empty;
    int listed;  // lines in the box
    const char* more;
  } cases[] = {{17, 18, nullptr}, {25, 20, "ほか 6 件 (メッセージ欄を参照してください)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.empty);
    TempDir folder;
    WriteSmallTree(folder);
    for (int i = 0; i < c.empty; ++i) testsupport::WriteBytes(folder / ("src/e" + std::to_string(10 + i) + ".c"), "");
    // One byte more than 1024 x 1024. The name sorts behind the e files, so this file comes last
    // in the box, or falls among those only counted.
    testsupport::WriteBytes(folder / "src/z_large.c", std::string(1048577, 'x'));
    ModalAnswerer answerer;
    CheckRun(folder / "src");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const ModalAnswerer::Box& box = answerer.boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("Larkspire"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::number(c.empty + 1) + QStringLiteral(" 件のファイル・フォルダを読み込みませんでした。"));
    EXPECT_TRUE(lines[1].isEmpty());
    const QString log = MemoText("Memo1");
    // The first line is the total and the second is blank, so the names start at index 2.
    const QStringList named = lines.mid(2, c.listed);
    ASSERT_EQ(named.size(), c.listed);
    // With 17 empty files the box has 18 names and the last is the large file, so the loop stops
    // at the smaller number.
    for (int i = 0; i < c.listed && i < c.empty; ++i) {
      const QString line = QString::fromStdString(folder / ("src/e" + std::to_string(10 + i) + ".c")) +
                           QStringLiteral("  ファイルが読み込めませんでした。 (空のファイルです)");
      EXPECT_EQ(named[i], line);
    }
    // Unlike the box, the log has to name every empty file, also those behind the limit of 20.
    for (int i = 0; i < c.empty; ++i)
      EXPECT_TRUE(log.contains(QString::fromStdString(folder / ("src/e" + std::to_string(10 + i) + ".c")) +
                               QStringLiteral("  ファイルが読み込めませんでした。 (空のファイルです)\n")))
          << i;
    const QString large = QString::fromStdString(folder / "src/z_large.c") + QStringLiteral("  ファイルのサイズが大きすぎます。");
    EXPECT_TRUE(log.contains(large));
    if (c.more) {
      EXPECT_EQ(lines.size(), 2 + c.listed + 1);
      EXPECT_EQ(lines.back(), QString::fromUtf8(c.more));
    } else {
      EXPECT_EQ(lines.size(), 2 + c.listed);
      EXPECT_EQ(lines.back(), large);
    }
    // The list and the count are those of the readable files.
    EXPECT_EQ(Form().StringGrid1.Cell(colFile, 1), PathToText(folder / "src/a.cpp"));
    EXPECT_TRUE(log.contains(QStringLiteral("行見つかりました。")));
  }
}

TEST_F(WindowMainTest, ResizeBelowTheLimitIsRefusedAndLayoutFollows) {
  Main().resize(1100, 600);
  QCoreApplication::processEvents();
  // The limit of 1200 x 700 is for the window with its frame, while width() is without it, so the
  // allowance is added before comparing.
  EXPECT_GE(Main().width() + MainWindowView::kFrameAllowanceWidth, 1200);
  EXPECT_GE(Main().height() + MainWindowView::kFrameAllowanceHeight, 700);
  EXPECT_GE(Form().ClientWidth() + MainWindowView::kFrameAllowanceWidth, 1200);
  EXPECT_GE(Form().ClientHeight() + MainWindowView::kFrameAllowanceHeight, 700);

  Main().resize(1400, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(Form().ClientWidth(), 1400);
  // The added width goes to the grid: 1400 less a margin of 8 on either side is 1384.
  EXPECT_EQ(Grid().width(), 1384);
  EXPECT_EQ(Find<QPlainTextEdit>("Memo2")->width(), 1400 - 448 - 8);
  // The log starts at y = 455 and ends 8 pixels above the 31-pixel status bar, which leaves 406 of
  // 900.
  EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->height(), 900 - 455 - 31 - 8);
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->geometry(), QRect(0, 869, 1400, 31));
}

TEST_F(WindowMainTest, StyleBoxAppliesAStyleToTheWholeApplication) {
  auto* box = Find<QComboBox>("ComboBox1");
  EXPECT_EQ(Form().CurrentStyle(), u"Auric");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2B2118));
  // Picks the style as a user does, through the opened list, because setting the index from code
  // would not test the click. An assertion that fails in here leaves only the lambda, and the
  // checks after the call still run.
  const auto choose = [box](const QString& name) {
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    box->showPopup();
    QAbstractItemView* list = box->view();
    // The list opens in a window of its own, which must be on the screen before a click can hit an
    // entry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(index, 0)).center());
    QCoreApplication::processEvents();
  };
  choose(QStringLiteral("Glacier"));
  EXPECT_EQ(Form().CurrentStyle(), u"Glacier");
  EXPECT_EQ(box->currentText(), QStringLiteral("Glacier"));
  EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEAF1F8));
  EXPECT_EQ(Main().palette().color(QPalette::Base), QColor(0xFFFFFF));
  choose(QStringLiteral("System"));
  EXPECT_EQ(Form().CurrentStyle(), u"System");
  EXPECT_EQ(QApplication::palette(), QApplication::style()->standardPalette());
  // The palette and style belong to the application and outlast this window, so the starting style
  // is put back.
  choose(QStringLiteral("Auric"));
}

TEST_F(WindowMainTest, ClosingWritesTheSettingsAndStaysOpenWhenThatFails) {
  TempDir folder;
  // A folder where the file should be: the write fails.
  std::filesystem::create_directories(folder / "blocked/Larkspire.ini");
  // Turns the writing of settings on, which this test needs in order to see a write fail and then
  // succeed.
  Form().noSettingsFile = false;
  Form().settingsPath = folder / "blocked/Larkspire.ini";
  Type("Edit1", "/src");
  ModalAnswerer answerer;
  EXPECT_FALSE(Main().close());
  EXPECT_TRUE(Main().isVisible());
  ASSERT_EQ(answerer.boxes.size(), 1u);
  // A failed write shows an error and keeps the window open, so the user can close it again after
  // the path has been put right, as happens next.
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Larkspire"));
  EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);

  Form().settingsPath = folder / "Larkspire.ini";
  Main().resize(1300, 900);
  Main().move(30, 40);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Main().close());
  EXPECT_FALSE(Main().isVisible());
  const std::string written = testsupport::ReadBytes(folder / "Larkspire.ini");
  EXPECT_NE(written.find("SRCDIR=/src"), std::string::npos);
  EXPECT_NE(written.find("WIDTH=1300\r\nHEIGHT=900\r\n"), std::string::npos) << written;

  // The next window opens where this one closed.
  auto nextForms = CreateForms(host, folder / "Larkspire.ini");
  MainWindowView restored(nextForms->form1, host);
  ASSERT_TRUE(restored.RestorePlace());
  EXPECT_EQ(restored.size(), QSize(1300, 900));
  // Compared with where the first window really was, not with 30, 40, in case the platform placed
  // it differently.
  EXPECT_EQ(restored.pos(), Main().pos());
}

// A stored place is taken whole only where all of the frame lies on the
// screen's available area; otherwise the frame is moved onto it, and shrunk
// first where it is larger.
TEST(KeepFrameOn, MovesThenShrinksTheFrameOntoTheRoom) {
  const QRect panelled(0, 0, 1600, 1160);  // 1600 x 1200 less a 40-pixel panel
  // This room does not start at 0, so the limits must be counted from its own left edge: the frame
  // at 2000 goes to 1600, not to 0.
  const QRect secondScreen(1600, 0, 1024, 768);
  // A frame too far right goes to room width less frame width, 1600 - 1200 = 400, and one too low
  // to 1160 - 901 = 259. A side longer than the room is cut to it and starts at its edge, while
  // the other side keeps its size.
  const struct {
    const char* name;
    QRect room, frame, expected;
  } cases[] = {
      {"on the room", panelled, {100, 50, 1200, 901}, {100, 50, 1200, 901}},
      {"the whole room", panelled, panelled, panelled},
      // x=700 saved at 1184 x 862 (a 1200 x 901 frame): its right edge was 1899.
      {"past the right edge", panelled, {700, 50, 1200, 901}, {400, 50, 1200, 901}},
      {"past the bottom", panelled, {100, 400, 1200, 901}, {100, 259, 1200, 901}},
      {"past both", panelled, {1500, 1100, 1200, 901}, {400, 259, 1200, 901}},
      {"above and left", panelled, {-30, -10, 1200, 901}, {0, 0, 1200, 901}},
      {"wider only", panelled, {300, 100, 2000, 400}, {0, 100, 1600, 400}},
      // Saved at 1x, shown at 2x on 1920 x 1080: the room is 960 x 540.
      {"larger than the room", {0, 0, 960, 540}, {700, 100, 1200, 901}, {0, 0, 960, 540}},
      {"a screen right of another", secondScreen, {2000, 300, 1200, 901}, {1600, 0, 1024, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect fitted = KeepFrameOn(c.frame, c.room);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_TRUE(c.room.contains(fitted));
  }
}

// A window closed near the right and bottom edges of a larger screen comes
// back whole on this one, at its stored size.
TEST_F(WindowMainTest, ARestoredWindowKeepsItsWholeFrameOnTheScreen) {
  const QRect room = Main().screen()->availableGeometry();
  const QSize allowance(MainWindowView::kFrameAllowanceWidth, MainWindowView::kFrameAllowanceHeight);
  // The places are given relative to the screen's room, so each case means the same whatever the
  // screen's size or panels.
  const struct {
    const char* name;
    TWindowPlace place;
    QSize size;  // as restored
  } cases[] = {
      {"fits", {room.left() + 40, room.top() + 30, 1300, 900}, {1300, 900}},
      {"past the right edge", {room.right() - 300, room.top() + 30, 1300, 900}, {1300, 900}},
      {"past the bottom right", {room.right() - 10, room.bottom() - 10, 1184, 862}, {1184, 862}},
      {"larger than the screen", {room.left() + 200, room.top() + 100, room.width() + 500, room.height() + 300},
       room.size() - allowance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty path stands for no settings file; the stored place is set by hand on the next
    // line.
    auto nextForms = CreateForms(host, std::string());
    nextForms->form1.windowPlace = c.place;
    MainWindowView restored(nextForms->form1, host);
    ASSERT_TRUE(restored.RestorePlace());
    restored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
    EXPECT_EQ(restored.size(), c.size);
    // pos() is the corner of the frame but size() is that of the inside, so the allowance is added
    // to get the whole frame. The real frame is checked after it, as it may differ from the
    // allowance.
    EXPECT_TRUE(room.contains(QRect(restored.pos(), restored.size() + allowance)))
        << restored.x() << "," << restored.y() << " " << restored.width() << "x" << restored.height();
    EXPECT_TRUE(room.contains(restored.frameGeometry()));
    // A place whose frame already ends inside the right edge has to come back unmoved; the other
    // cases start too far right and are moved.
    if (c.place.left + c.size.width() + allowance.width() <= room.right()) {
      EXPECT_EQ(restored.pos(), QPoint(c.place.left, c.place.top));
    }
    // Looked up in the restored window, not in the fixture's own, and checked in screen
    // coordinates: a control near the right side must be within reach.
    const QPushButton* picker = Find<QPushButton>(restored, "BitBtn1");
    EXPECT_TRUE(room.contains(QRect(picker->mapToGlobal(QPoint()), picker->size())));
  }
}

// Closing during either run asks first; Yes stops the run, which says so,
// and the window closes when it has ended.
TEST_F(WindowMainTest, ClosingDuringACheckRunAsksAndStopsItFirst) { CloseDuringARun(false); }
// With true, a complete check run comes first and the close falls into the convert run after it.
TEST_F(WindowMainTest, ClosingDuringAConvertRunAsksAndStopsItFirst) { CloseDuringARun(true); }

TEST_F(WindowMainTest, PictureOfTheWindowAfterACheckRunOnTheSamples) {
  CheckRun(LARKSPIRE_SAMPLES_DIR);
  ASSERT_GT(Form().StringGrid1.RowCount(), 10);
  // Brings the view up to the model at once, so that the picture shows the finished list.
  Grid().SyncNow();
  QCoreApplication::processEvents();
  const QString path = QDir(QStringLiteral(LARKSPIRE_SNAPSHOT_DIR)).filePath(QStringLiteral("main_window.png"));
  ASSERT_TRUE(Main().grab().save(path)) << path.toStdString();
}

}  // namespace
}  // namespace larkspire
