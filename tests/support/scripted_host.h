#pragma once
// ScriptedHost: a Host for tests. Message boxes, dialogs and started
// programs are recorded; answers come from queues the test fills, with
// OK/Yes and "cancel" as the defaults when a queue is empty.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace larkspire {

class ScriptedHost : public Host {
 public:
  struct Box {
    UString text;
    UString caption;
    TMsgButtons buttons;
    TMsgIcon icon;
  };
  struct DialogCall {
    TFileDialog::Kind kind;
    unsigned options;
    UString title, filter, initialDir, fileName;
    int filterIndex;
  };
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
  };

  TModalResult MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon icon) override;
  void ShowError(UStringView text) override { errors.emplace_back(text); }
  bool Execute(TFileDialog& dialog) override;
  void ShowModal(TForm& form) override;
  TCursor Cursor() const override { return cursor; }
  void SetCursor(TCursor c) override { cursor = c; }
  void ProcessMessages() override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;

  // Answers, consumed in order.
  std::deque<TModalResult> boxAnswers;        // default: Yes for Yes/No, OK otherwise
  std::deque<UString> dialogAnswers;          // empty text = cancel; default cancel
  std::function<void(TForm&)> onShowModal;    // runs while a form is "shown"
  std::function<void()> onProcessMessages;    // runs on every pump
  std::function<void(const Box&)> onMessageBox;

  // Records.
  std::vector<Box> boxes;
  std::vector<UString> errors;
  std::vector<DialogCall> dialogs;
  std::vector<TForm*> shownForms;
  std::vector<Started> started;
  TCursor cursor = TCursor::Default;
  long pumps = 0;
};

}  // namespace larkspire
