// A check list saved as CSV and dropped onto the grid becomes the list,
// with its marks; a list the engine refuses is named in a box and the grid
// stays as it was. And the box that copies the rest of the tree.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <string>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "gui/window_fixture.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using guitest::ModalAnswerer;
using guitest::WindowTest;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

class CheckListDropTest : public WindowTest {
 protected:
  // Drops `path` onto the grid's cells; whether the drag was taken.
  bool Drop(const std::string& path) {
    QWidget* target = Grid().viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    QCoreApplication::processEvents();
    return true;
  }
  // The marks of the list, "|" between rows.
  std::string Marks() {
    std::string marks;
    for (int row = 1; row < Form().StringGrid1.RowCount(); ++row)
      marks += ToUtf8(Form().StringGrid1.Cell(colCheck, row)) + "|";
    return marks;
  }
};

TEST_F(CheckListDropTest, ADroppedListBecomesTheGridWithItsMarks) {
  TempDir folder;
  WriteBytes(folder / "src/a.c", "int a; // one\n/* two */\n");
  Type("Edit1", folder / "src");
  Click("BitBtn3");
  QCoreApplication::processEvents();
  ASSERT_EQ(Marks(), "1|1||");
  // The list as exported, with the second row unticked in a spreadsheet.
  Form().StringGrid1.SetCell(colCheck, 2, u"0");
  const std::string list = folder / "list.CSV";
  WriteBytes(list, CheckListCsv(Form().StringGrid1));
  ClearCheckList(Form().StringGrid1);

  ModalAnswerer answerer;
  EXPECT_FALSE(Drop(folder / "src/a.c"));  // not a list
  EXPECT_TRUE(Drop(list));
  EXPECT_TRUE(answerer.boxes.empty());
  EXPECT_EQ(Marks(), "1|0||");
  EXPECT_EQ(Grid().model()->rowCount(), 3);
  EXPECT_EQ(Form().StringGrid1.Cell(colFile, 2), PathToText(folder / "src/a.c"));
}

TEST_F(CheckListDropTest, ARefusedListIsNamedInABoxAndChangesNothing) {
  TempDir folder;
  WriteBytes(folder / "src/a.c", "int a; // one\n");
  Type("Edit1", folder / "src");
  Click("BitBtn3");
  QCoreApplication::processEvents();
  const std::string list = folder / "list.csv";
  WriteBytes(list, CheckListCsv(Form().StringGrid1));
  WriteBytes(folder / "src/a.c", "int a; // one, longer now\n");
  Form().StringGrid1.SetCell(colCheck, 1, u"0");

  ModalAnswerer answerer;
  EXPECT_TRUE(Drop(list));
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_TRUE(answerer.boxes[0].text.startsWith(QString::fromStdString(folder / "src/a.c")))
      << answerer.boxes[0].text.toStdString();
  EXPECT_TRUE(answerer.boxes[0].text.contains(QStringLiteral("チェックリストは読み込みませんでした。")));
  EXPECT_EQ(Marks(), "0||");
}

TEST_F(CheckListDropTest, TheCopyOthersBoxStandsBelowTheSafeLexingBox) {
  auto* box = Find<QCheckBox>("CheckBox13");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->geometry(), QRect(8, 148, 156, 17));
  EXPECT_EQ(box->text(), QStringLiteral("その他のファイルもコピー"));
  EXPECT_LE(box->sizeHint().width(), box->width());
  EXPECT_FALSE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_TRUE(Form().CopyOtherFiles());
}

}  // namespace
}  // namespace larkspire
