// The window on a 1600 x 1200 screen at a scale factor of 1.5: the screen
// has room for 1066 x 800 device-independent pixels, less than the designed
// 1184 x 862, and the window must still fit on it, its title bar included.
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "gui/window_fixture.h"

namespace larkspire {
namespace {

// Before the application exists (it is made on the first test's set-up).
const bool kScreenChosen = [] {
  qputenv("QT_SCALE_FACTOR", "1.5");
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LARKSPIRE_GUI_TEST_DIR "/screens/1600x1200.json");
  return true;
}();

using guitest::WindowTest;

TEST_F(WindowTest, TheWindowFitsAScaledScreen) {
  ASSERT_TRUE(kScreenChosen);
  const QScreen* screen = Main().screen();
  ASSERT_NE(screen, nullptr);
  // 1600 / 1.5 is not whole: the screen's size in pixels comes back within one.
  EXPECT_NEAR(screen->size().width() * screen->devicePixelRatio(), 1600, 1);
  EXPECT_NEAR(screen->size().height() * screen->devicePixelRatio(), 1200, 1);
  Main().CenterOnScreen();
  QCoreApplication::processEvents();
  const QRect room = screen->availableGeometry();
  EXPECT_LE(Main().minimumWidth(), room.width());
  EXPECT_LE(Main().minimumHeight(), room.height());
  EXPECT_TRUE(room.contains(Main().geometry())) << room.width() << "x" << room.height();
  EXPECT_GE(Main().frameGeometry().top(), room.top());
  // The controls keep their designed minimum and scroll into view.
  EXPECT_GE(Main().Client()->width(), 1184);
  EXPECT_GE(Main().Client()->height(), 661);
  auto* scroll = Main().findChild<QScrollArea*>(QStringLiteral("Form1Scroll"));
  ASSERT_NE(scroll, nullptr);
  scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QPushButton* picker = Find<QPushButton>("BitBtn1");
  EXPECT_TRUE(scroll->viewport()->rect().contains(picker->geometry().translated(Main().Client()->pos())));
  const QString path = QDir(QStringLiteral(LARKSPIRE_SNAPSHOT_DIR)).filePath(QStringLiteral("main_window_hidpi.png"));
  ASSERT_TRUE(Main().grab().save(path)) << path.toStdString();
}

// A place stored by an unscaled session (x=700 at the designed size) would
// put the frame's right half past the scaled screen: it comes back whole,
// shrunk to the screen's room.
TEST_F(WindowTest, AStoredPlaceFromAnUnscaledSessionStaysOnTheScreen) {
  Form().windowPlace = TWindowPlace{700, 100, 1184, 862};
  ASSERT_TRUE(Main().RestorePlace());
  QCoreApplication::processEvents();
  const QRect room = Main().screen()->availableGeometry();
  const QSize allowance(MainWindowView::kFrameAllowanceWidth, MainWindowView::kFrameAllowanceHeight);
  EXPECT_TRUE(room.contains(QRect(Main().pos(), Main().size() + allowance)))
      << Main().x() << "," << Main().y() << " " << Main().width() << "x" << Main().height() << " on "
      << room.width() << "x" << room.height();
  EXPECT_TRUE(room.contains(Main().frameGeometry()));
  EXPECT_EQ(Main().size(), room.size() - allowance);
}

}  // namespace
}  // namespace larkspire
