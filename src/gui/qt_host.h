#pragma once
// QtHost: the Host of the window program. Message boxes and file dialogs are
// Qt's, forms are shown through the QDialog bound to them, programs start
// detached without a shell, and the message pump is rate-limited so that the
// runs may call it per line or per byte.

#include <QPointer>
#include <QStringList>
#include <chrono>
#include <map>

#include "platform/host.h"

class QDialog;
class QWidget;

namespace larkspire {

class QtHost final : public Host {
 public:
  QtHost() = default;
  ~QtHost() override;

  TModalResult MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon icon) override;
  void ShowError(UStringView text) override;
  bool Execute(TFileDialog& dialog) override;
  void ShowModal(TForm& form) override;
  TCursor Cursor() const override { return m_cursor; }
  void SetCursor(TCursor cursor) override;
  // Processes pending events unless the last real pump was less than
  // kPumpInterval ago.
  void ProcessMessages() override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;

  // ShowModal(form) runs `dialog`'s exec(); nullptr forgets the form.
  void BindDialog(const TForm& form, QDialog* dialog);
  // Parent of boxes and dialogs when no window is active.
  void SetMainWindow(QWidget* window) { m_mainWindow = window; }

  static constexpr std::chrono::milliseconds kPumpInterval{15};

 private:
  QWidget* DialogParent() const;

  std::map<const TForm*, QPointer<QDialog>> m_dialogs;
  QPointer<QWidget> m_mainWindow;
  TCursor m_cursor = TCursor::Default;
  bool m_cursorOverridden = false;
  std::chrono::nanoseconds m_lastPump{0};
};

// "Desc (*.a;*.b)|*.a;*.b|..." as Qt name filters; "*.*" matches every name.
QStringList QtNameFilters(UStringView filter);

}  // namespace larkspire
