#pragma once
// What the window program and the window tests share: the application-wide
// setup and the three bound windows.

#include "app/program_entry.h"
#include "gui/dialog_views.h"
#include "gui/main_window_view.h"

class QApplication;

namespace larkspire {

class QtHost;

// Application title "Larkspire", Qt's own texts in Japanese where the
// translation is installed, a font with Japanese glyphs at the designed
// size, and the program's icon.
void SetUpApplication(QApplication& app);

// The pixel size of the designed font (Tahoma 8 points at 96 dpi).
inline constexpr int kDesignFontPixels = 11;

// The three forms shown as windows: the main window and its two modal
// dialogs (registered with the host). The style in force is applied. The
// windows must go before the forms: destroy this object first.
struct ApplicationWindows {
  ApplicationWindows(TApplicationForms& forms, QtHost& host);
  ~ApplicationWindows();
  ApplicationWindows(const ApplicationWindows&) = delete;
  ApplicationWindows& operator=(const ApplicationWindows&) = delete;

  MainWindowView main;
  ExclusionDialog exclusion;
  LanguageDialog language;
};

}  // namespace larkspire
