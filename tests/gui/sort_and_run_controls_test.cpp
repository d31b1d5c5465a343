// The check list sorted by a click on a column header, and the window while
// a run works: the buttons it would refuse are disabled and a progress bar
// in the status bar counts the files.
#include <QHeaderView>
#include <QProgressBar>
#include <QStatusBar>
#include <filesystem>
#include <map>

#include "analysis/check_list.h"
#include "forms/messages.h"
#include "gui/qt_text.h"
#include "gui/window_fixture.h"
#include "support/temp_dir.h"

namespace larkspire::guitest {
namespace {

using testsupport::TempDir;

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      out[std::filesystem::relative(entry.path(), folder).string()] = testsupport::ReadBytes(entry.path().string());
  return out;
}

class WindowSortTest : public WindowTest {
 protected:
  void CheckRun(const std::string& source) {
    Type("Edit1", source);
    Click("BitBtn3");
    QCoreApplication::processEvents();
    Grid().SyncNow();
  }
  void Convert(const std::string& destination) {
    Type("Edit2", destination);
    ModalAnswerer answerer;
    Click("BitBtn4");
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(MemoText("Memo1").contains(QStringLiteral("変換が終了しました")));
  }
  // The text shown in the view at `place` (1 = first data row) of column
  // `col`.
  QString Shown(int col, int place) {
    return Grid().model()->index(place - 1, col - 1).data().toString();
  }
  int Places() { return Grid().model()->rowCount(); }
  void ClickHeader(int col) {
    ClickCell(Grid(), col, 0);
    Grid().SyncNow();
  }
};

void WriteTree(const std::string& src) {
  testsupport::WriteBytes(src + "/a.c", "int a; // keep a\n/* drop block */ int b;\n// twice\nint c; // drop\n");
  testsupport::WriteBytes(src + "/b.c", "/* b head */\nint d; // zz\n// drop 2\n");
  testsupport::WriteBytes(src + "/sub/c.c", "// 9 twice\nint e; // 10\n");
}

TEST_F(WindowSortTest, HeaderClicksSortTheViewAndMarksReachTheirRows) {
  TempDir folder;
  WriteTree(folder / "src");
  CheckRun(folder / "src");
  TStringGrid& grid = Form().StringGrid1;
  const int listed = grid.RowCount() - 2;
  ASSERT_GE(listed, 8);
  QHeaderView* header = Grid().horizontalHeader();
  EXPECT_FALSE(header->isSortIndicatorShown());

  // Up, then down; the empty last row stays last; "No." shows the row's
  // number from the check.
  for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    SCOPED_TRACE(order == Qt::AscendingOrder ? "up" : "down");
    ClickHeader(colContent);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), colContent - 1);
    EXPECT_EQ(header->sortIndicatorOrder(), order);
    for (int place = 1; place < listed; ++place) {
      const QString a = Shown(colContent, place), b = Shown(colContent, place + 1);
      EXPECT_TRUE(order == Qt::AscendingOrder ? a <= b : b <= a) << place;
      EXPECT_EQ(Grid().model()->headerData(place - 1, Qt::Vertical).toString(),
                ToQString(grid.Cell(colNo, grid.RowAt(place))));
    }
    EXPECT_TRUE(Shown(colFile, listed + 1).isEmpty());
  }

  // A click on the box shown at a place flips the row shown there; so does
  // Space on the rows selected in the view.
  QAbstractItemModel* model = Grid().model();
  for (int place = 1; place <= listed; ++place) {
    if (!Shown(colContent, place).contains(QStringLiteral("drop"))) continue;
    Grid().scrollTo(model->index(place - 1, colRun - 1));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {},
                      Grid().visualRect(model->index(place - 1, colRun - 1)).center());
  }
  Grid().setFocus();
  Grid().selectionModel()->clear();
  for (int place = 1; place <= listed; ++place)
    if (Shown(colContent, place).contains(QStringLiteral("twice")))
      Grid().selectionModel()->select(model->index(place - 1, colFile - 1), QItemSelectionModel::Select);
  QTest::keyClick(&Grid(), Qt::Key_Space);
  int unticked = 0;
  for (int row = 1; row <= listed; ++row) {
    const UStringView content = grid.CellView(colContent, row);
    const bool flipped = content.find(u"drop") != UStringView::npos || content.find(u"twice") != UStringView::npos;
    EXPECT_EQ(grid.Cell(colCheck, row), flipped ? u"0" : u"1") << ToUtf8(content);
    unticked += flipped;
  }
  EXPECT_EQ(unticked, 5);
  Convert(folder / "sorted");

  // The same marks on the list in the order of the check: a new check run
  // shows it so, once the user agrees to drop the reviewed marks.
  {
    ModalAnswerer answerer;
    answerer.answers = {QMessageBox::Yes};
    CheckRun(folder / "src");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromStdU16String(messages::kRecheckDropsMarks));
  }
  EXPECT_FALSE(header->isSortIndicatorShown());
  std::vector<int> rows;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const UStringView content = grid.CellView(colContent, row);
    if (content.find(u"drop") != UStringView::npos || content.find(u"twice") != UStringView::npos) rows.push_back(row);
    EXPECT_EQ(Shown(colFile, row), ToQString(grid.Cell(colFile, row)));
  }
  Form().ToggleMarks(rows);
  Convert(folder / "unsorted");
  const auto sorted = Tree(folder / "sorted");
  EXPECT_EQ(sorted, Tree(folder / "unsorted"));
  EXPECT_NE(sorted.at("a.c").find("// drop"), std::string::npos);
  EXPECT_EQ(sorted.at("a.c").find("keep a"), std::string::npos);
}

// A click on a column header or on the "No." corner only sorts: it selects
// nothing, so the next Space flips the row the user chose, not every row
// (which would tick again the rows he had just unticked).
TEST_F(WindowSortTest, FixedCellClicksSelectNothingSoSpaceFlipsOnlyTheChosenRow) {
  TempDir folder;
  WriteTree(folder / "src");
  CheckRun(folder / "src");
  TStringGrid& grid = Form().StringGrid1;
  const int listed = grid.RowCount() - 2;
  ASSERT_GE(listed, 8);
  const auto marks = [&grid] {
    std::vector<UString> out;
    for (int row = 1; row < grid.RowCount(); ++row) out.push_back(grid.Cell(colCheck, row));
    return out;
  };
  const struct {
    const char* name;
    int col;
  } clicks[] = {{"content header", colContent}, {"file header", colFile}, {"No. corner", colNo}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.name);
    // Two rows unticked by their boxes; the second box stays the chosen cell.
    for (const int place : {2, 3}) ClickCell(Grid(), colRun, grid.RowAt(place));
    const std::vector<UString> before = marks();
    const QModelIndexList chosen = Grid().selectionModel()->selectedIndexes();
    ASSERT_EQ(chosen.size(), 1);
    ClickHeader(click.col);
    EXPECT_EQ(grid.SortColumn(), click.col);
    EXPECT_EQ(Grid().selectionModel()->selectedIndexes(), chosen);
    Grid().setFocus();
    QTest::keyClick(&Grid(), Qt::Key_Space);
    const std::vector<UString> after = marks();
    int flipped = 0;
    for (std::size_t i = 0; i < after.size(); ++i) flipped += after[i] != before[i];
    EXPECT_EQ(flipped, 1);
    // The row flipped is the one shown at the chosen place.
    const int row = grid.RowAt(chosen.front().row() + 1);
    EXPECT_NE(after[static_cast<std::size_t>(row - 1)], before[static_cast<std::size_t>(row - 1)]);
  }
}

// The enabled state of the run buttons and the progress bar, as shown.
struct Seen {
  std::map<std::string, bool> enabled;
  bool barVisible = false;
  int barValue = -1, barMaximum = -1;
};

class WindowRunControlsTest : public WindowTest {
 protected:
  static constexpr const char* kButtons[] = {"BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn8", "BitBtn9"};

  Seen Look() {
    Seen seen;
    for (const char* name : kButtons) seen.enabled[name] = Find<QPushButton>(name)->isEnabled();
    auto* bar = Find<QProgressBar>("Progress");
    seen.barVisible = bar->isVisible();
    seen.barValue = bar->value();
    seen.barMaximum = bar->maximum();
    return seen;
  }
  // Runs `button` and looks at the window from the event loop once the run
  // log has `more` lines more than now; `then` runs there after the look.
  Seen LookDuring(const char* button, int more, const std::function<void()>& then = {}) {
    Seen seen;
    bool armed = true;
    const int lines = Form().Memo1.LineCount() + more;
    const int id = Form().Memo1.Subscribe([&](ChangeKind) {
      if (!armed || Form().Memo1.LineCount() < lines) return;
      armed = false;
      QTimer::singleShot(0, &Main(), [&] {
        // The bar is refreshed on a later turn than the change.
        QTimer::singleShot(kBusyRefreshMs * 2, &Main(), [&] {
          seen = Look();
          if (then) then();
        });
      });
    });
    Click(button);
    Form().Memo1.Unsubscribe(id);
    EXPECT_FALSE(armed) << "the run ended before the look";
    QCoreApplication::processEvents();
    return seen;
  }
  void ExpectIdle() {
    const Seen after = Look();
    for (const auto& [name, enabled] : after.enabled) EXPECT_TRUE(enabled) << name;
    EXPECT_FALSE(after.barVisible);
  }
};

void WriteLargeTree(const std::string& folder, int files, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "int v" + std::to_string(i) + "; // comment " + std::to_string(i) + "\n";
  for (int i = 0; i < files; ++i) testsupport::WriteBytes(folder + "/f" + std::to_string(1000 + i) + ".c", text);
}

TEST_F(WindowRunControlsTest, ACheckRunDisablesWhatItWouldRefuseAndCountsFiles) {
  TempDir folder;
  WriteLargeTree(folder / "big", 150, 300);
  ExpectIdle();
  Type("Edit1", folder / "big");
  const Seen during = LookDuring("BitBtn3", 20);
  EXPECT_TRUE(during.enabled.at("BitBtn3"));  // a second press stops the run
  EXPECT_FALSE(during.enabled.at("BitBtn4"));
  EXPECT_TRUE(during.enabled.at("BitBtn5"));
  EXPECT_FALSE(during.enabled.at("BitBtn6"));
  EXPECT_FALSE(during.enabled.at("BitBtn8"));
  EXPECT_FALSE(during.enabled.at("BitBtn9"));
  EXPECT_TRUE(during.barVisible);
  EXPECT_EQ(during.barMaximum, 150);
  EXPECT_GE(during.barValue, 10);
  EXPECT_LT(during.barValue, 150);
  ExpectIdle();
}

TEST_F(WindowRunControlsTest, AConvertRunDisablesTheCheckButtonUntilItEndsHoweverItEnds) {
  TempDir folder;
  WriteLargeTree(folder / "big", 150, 300);
  Type("Edit1", folder / "big");
  Click("BitBtn3");
  QCoreApplication::processEvents();
  Type("Edit2", folder / "out");
  const struct {
    const char* name;
    const char* pressed;  // during the run; nullptr: none
    const char* ending;   // in the log
  } cases[] = {
      {"to its end", nullptr, "変換が終了しました"},
      {"aborted", "BitBtn5", "中断しました"},
      {"a listed file gone", "", "ファイルが開けませんでした。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModalAnswerer answerer;
    std::filesystem::remove_all(folder / "out");
    const Seen during = LookDuring("BitBtn4", 5, [&] {
      if (!c.pressed) return;
      if (*c.pressed) Click(c.pressed);
      else std::filesystem::remove(folder / "big/f1149.c");
    });
    EXPECT_FALSE(during.enabled.at("BitBtn3"));
    EXPECT_FALSE(during.enabled.at("BitBtn4"));
    EXPECT_TRUE(during.enabled.at("BitBtn5"));
    EXPECT_TRUE(during.enabled.at("BitBtn6"));
    EXPECT_FALSE(during.enabled.at("BitBtn8"));
    EXPECT_FALSE(during.enabled.at("BitBtn9"));
    EXPECT_TRUE(during.barVisible);
    EXPECT_EQ(during.barMaximum, 150);
    EXPECT_GE(during.barValue, 3);
    QString boxes;
    for (const auto& box : answerer.boxes) boxes += box.text;
    EXPECT_TRUE(MemoText("Memo1").contains(QString::fromUtf8(c.ending)) || boxes.contains(QString::fromUtf8(c.ending)))
        << MemoText("Memo1").right(300).toStdString();
    ExpectIdle();
  }
}

}  // namespace
}  // namespace larkspire::guitest
