// larkspire-window-bench: times a check run started in the window, the way
// a user starts it (the check button's click), on the offscreen platform
// unless another is chosen. Prints "seconds rows" for bench/window_bench.sh.
//
//   larkspire-window-bench SOURCE_FOLDER [ROUNDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "platform/allocator.h"
#include "gui/binders.h"
#include "gui/grid_view.h"
#include "gui/qt_host.h"
#include "gui/qt_text.h"
#include "gui/window_setup.h"

int main(int argc, char** argv) {
  larkspire::TuneAllocator();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER [ROUNDS]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  larkspire::SetUpApplication(app);
  larkspire::QtHost host;
  auto forms = larkspire::CreateForms(host, std::string());
  larkspire::ApplicationWindows windows(*forms, host);
  windows.main.show();
  QCoreApplication::processEvents();
  forms->form1.Edit1.SetText(larkspire::PathToText(argv[1]));
  auto* check = windows.main.findChild<QPushButton*>(QStringLiteral("BitBtn3"));
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    check->click();
    // The run is over when the window shows its last state.
    windows.main.Grid()->SyncNow();
    QCoreApplication::processEvents();
    std::printf("%.3f %d\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, forms->form1.StringGrid1.RowCount() - 2);
    std::fflush(stdout);
  }
  return 0;
}
