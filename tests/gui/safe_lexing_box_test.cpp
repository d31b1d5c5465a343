// The safe-lexing box in the window: shown with the other option boxes,
// its caption whole, its tip, and a click that ticks the model.
#include <QCheckBox>

#include "analysis/check_list.h"
#include "gui/window_fixture.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using guitest::WindowTest;

TEST_F(WindowTest, SafeLexingBoxStandsWithTheOptionBoxes) {
  auto* box = Find<QCheckBox>("CheckBox12");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->geometry(), QRect(8, 125, 156, 17));
  EXPECT_EQ(box->text(), QString::fromStdU16String(u"文字列・正規表現内は無視"));
  // The caption fits its place (the font shrinks as far as it must).
  EXPECT_LE(box->sizeHint().width(), box->width());
  EXPECT_EQ(box->toolTip(), QString::fromStdU16String(Form().CheckBox12.Hint()));
  // On from the first start.
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_FALSE(Form().SafeLexing());

  auto* working = Find<QCheckBox>("CheckBox14");
  ASSERT_NE(working, nullptr);
  EXPECT_TRUE(working->isVisible());
  EXPECT_EQ(working->geometry(), QRect(168, 148, 250, 17));
  EXPECT_EQ(working->text(), QString::fromStdU16String(u"動作に必要なコメントは残す"));
  EXPECT_TRUE(working->isChecked());
  EXPECT_EQ(working->toolTip(), QString::fromStdU16String(Form().CheckBox14.Hint()));
}

// A comment that does work is listed unticked; why shows as the tooltip
// of its mark and in the status bar when its row is chosen, never as text.
TEST_F(WindowTest, AKeptRowSaysWhy) {
  testsupport::TempDir folder;
  const std::string src = folder / "src";
  testsupport::WriteBytes(src + "/a.c", "// SPDX-License-Identifier: MIT\nint a; // note\n");
  Type("Edit1", src);
  Click("BitBtn3");
  QCoreApplication::processEvents();
  Grid().SyncNow();
  const TStringGrid& grid = Form().StringGrid1;
  ASSERT_EQ(grid.Cell(colCheck, 1), u"");
  ASSERT_EQ(grid.Cell(colCheck, 2), u"1");
  const QAbstractItemModel& model = *Grid().model();
  const QModelIndex kept = model.index(0, colRun - 1), mark = model.index(0, colCheck - 1);
  EXPECT_EQ(model.data(kept, Qt::ToolTipRole).toString(), QString::fromStdU16String(u"ライセンス表記"));
  EXPECT_EQ(model.data(mark, Qt::ToolTipRole).toString(), QString::fromStdU16String(u"ライセンス表記"));
  EXPECT_FALSE(model.data(kept, Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.data(model.index(1, colRun - 1), Qt::ToolTipRole).isValid());
  Grid().setCurrentIndex(mark);
  EXPECT_TRUE(Form().StatusBar1.SimpleText().starts_with(u"ライセンス表記: ")) << ToUtf8(Form().StatusBar1.SimpleText());
}

}  // namespace
}  // namespace larkspire
