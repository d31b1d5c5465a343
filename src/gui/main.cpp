// larkspire: the window program.
#include <QApplication>

#include "platform/allocator.h"
#include "app/program_entry.h"
#include "gui/binders.h"
#include "gui/qt_host.h"
#include "gui/window_setup.h"

int main(int argc, char** argv) {
  larkspire::TuneAllocator();
  QApplication app(argc, argv);
  larkspire::SetUpApplication(app);
  larkspire::QtHost host;
  larkspire::SetHandlerRunner(
      [&host](const std::function<void()>& handler) { larkspire::RunHandler(host, handler); });

  int status = 0;
  const bool created = larkspire::RunHandler(host, [&] {
    auto forms = larkspire::CreateForms(host);
    // Declared after forms, so it is destroyed first: the main window's destructor still writes to
    // its form.
    larkspire::ApplicationWindows windows(*forms, host);
    if (!windows.main.RestorePlace()) windows.main.CenterOnScreen();
    windows.main.show();
    status = QApplication::exec();
    forms->form1.FormDestroy();
  });
  // The runner refers to host, so it is removed before host goes out of scope.
  larkspire::SetHandlerRunner(nullptr);
  // status counts only when RunHandler reports success.
  return created ? status : 1;
}
