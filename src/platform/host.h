#pragma once
// Host: everything a person sees or answers. The window program implements
// it with Qt, the command line with the terminal, tests with a script.

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/ustring.h"

namespace larkspire {

enum class TMsgButtons { OK, YesNo, OKCancel };
enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TModalResult { OK, Cancel, Yes, No };
enum class TCursor { Default, HourGlass };

// The application title; plain message boxes carry it as their caption.
inline constexpr char16_t kApplicationTitle[] = u"Larkspire";

class Host {
 public:
  virtual ~Host() = default;

  // A message box; returns the button pressed.
  virtual TModalResult MessageBox(UStringView text, UStringView caption, TMsgButtons buttons,
                                  TMsgIcon icon) = 0;
  // ShowMessage: OK box with the application title as caption.
  void ShowMessage(UStringView text) {
    MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::None);
  }
  // The application's error display, for an error that escaped a handler.
  virtual void ShowError(UStringView text) = 0;

  // Shows a file dialog modally; true and dialog.FileName set when the user
  // confirmed. A Folder dialog returns the chosen folder in FileName.
  virtual bool Execute(TFileDialog& dialog) = 0;

  // Shows a form modally until it closes.
  virtual void ShowModal(TForm& form) = 0;

  virtual TCursor Cursor() const = 0;
  virtual void SetCursor(TCursor cursor) = 0;

  // Pumps pending window events. Cheap: implementations rate-limit it.
  virtual void ProcessMessages() = 0;

  // Starts a program with an argument list, never through a shell. The
  // result is not waited for.
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace larkspire
