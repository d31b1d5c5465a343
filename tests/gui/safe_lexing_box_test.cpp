// The safe-lexing box in the window: shown with the other option boxes,
// its caption whole, its tip, and a click that ticks the model.
#include <QCheckBox>

#include "gui/window_fixture.h"

namespace larkspire {
namespace {

using guitest::WindowTest;

TEST_F(WindowTest, SafeLexingBoxStandsWithTheOptionBoxes) {
  auto* box = Find<QCheckBox>("CheckBox12");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->geometry(), QRect(8, 125, 154, 17));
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
  EXPECT_EQ(working->geometry(), QRect(168, 142, 250, 17));
  EXPECT_EQ(working->text(), QString::fromStdU16String(u"動作に必要なコメントは残す"));
  EXPECT_TRUE(working->isChecked());
  EXPECT_EQ(working->toolTip(), QString::fromStdU16String(Form().CheckBox14.Hint()));
}

}  // namespace
}  // namespace larkspire
