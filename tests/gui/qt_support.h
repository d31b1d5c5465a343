#pragma once
// Shared pieces of the window tests: one QApplication on the offscreen
// platform, and an answerer for the modal windows a handler opens.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "gui/window_setup.h"

namespace larkspire::guitest {

// The application object every window test runs under (created once).
inline QApplication& TestApp() {
  static QApplication* app = [] {
    // The plain offscreen screen (800 x 600) is smaller than the designed
    // window; the window tests see a screen it fits on, unless a test
    // program chose its own.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LARKSPIRE_GUI_TEST_DIR "/screens/large.json");
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    // The offscreen platform reports every window-manager call it cannot
    // make; those lines would bury the test output.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
          if (message.startsWith(QLatin1String("This plugin does not support"))) return;
          previous(type, context, message);
        });
    auto* created = new QApplication(argc, argv);
    SetUpApplication(*created);
    return created;
  }();
  return *app;
}

// A double click as Qt delivers it from a real mouse: press, release,
// press, double click, release.
inline void DoubleClick(QWidget* target, QPoint at) {
  QTest::mouseClick(target, Qt::LeftButton, {}, at);
  QTest::mousePress(target, Qt::LeftButton, {}, at);
  QTest::mouseDClick(target, Qt::LeftButton, {}, at);
  QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Watches for modal windows while a handler runs: every message box is
// recorded and answered (from `answers`, else Yes / OK), every other modal
// window goes to `onDialog`, which must close it.
class ModalAnswerer {
 public:
  struct Box {
    QString caption, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    int width;  // as shown
  };

  ModalAnswerer() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }

  std::deque<QMessageBox::StandardButton> answers;
  std::function<void(QDialog&)> onDialog;
  std::vector<Box> boxes;
  std::vector<QString> dialogs;  // titles of the other modal windows seen

 private:
  // The answer is given from a timer of its own, so that a handler that
  // opens a further modal window is watched as well.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->property("larkspireAnswered").toBool()) return;
    modal->setProperty("larkspireAnswered", true);
    // A dialog shown again is answered again.
    if (auto* shown = qobject_cast<QDialog*>(modal))
      QObject::connect(shown, &QDialog::finished, shown, [shown] { shown->setProperty("larkspireAnswered", false); },
                       Qt::SingleShotConnection);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes.push_back({box->windowTitle(), box->text(), box->standardButtons(), box->icon(), box->width()});
      QMessageBox::StandardButton answer = QMessageBox::NoButton;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      } else {
        answer = (box->standardButtons() & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
      }
      QAbstractButton* button = box->button(answer);
      QTimer::singleShot(0, box, [button] {
        if (button) button->click();
      });
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialogs.push_back(dialog->windowTitle());
      QTimer::singleShot(0, dialog, [this, dialog] {
        if (onDialog) onDialog(*dialog);
        else dialog->reject();
      });
    }
  }

  QTimer m_timer;
};

}  // namespace larkspire::guitest
