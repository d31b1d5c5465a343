/*
 * Stands in for a user at the host: calls are recorded, then answered from queues the test has
 * filled, or by a default once a queue is empty. A hook runs after its call is recorded, and the
 * message box hook runs before the queue is read, so it can still add the answer.
 */
#include "support/scripted_host.h"

namespace larkspire {

TModalResult ScriptedHost::MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon icon) {
  boxes.push_back({UString(text), UString(caption), buttons, icon});
  if (onMessageBox) onMessageBox(boxes.back());
  if (!boxAnswers.empty()) {
    const TModalResult answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  return buttons == TMsgButtons::YesNo ? TModalResult::Yes : TModalResult::OK;
}

bool ScriptedHost::Execute(TFileDialog& dialog) {
  // Recorded before FileName is overwritten, so the entry keeps the name the caller proposed.
  dialogs.push_back({dialog.DialogKind, dialog.Options, dialog.Title, dialog.Filter, dialog.InitialDir,
                     dialog.FileName, dialog.FilterIndex});
  if (dialogAnswers.empty()) return false;
  UString answer = std::move(dialogAnswers.front());
  dialogAnswers.pop_front();
  if (answer.empty()) return false;
  dialog.FileName = std::move(answer);
  return true;
}

void ScriptedHost::ShowModal(TForm& form) {
  // Only the address is kept; it is valid no longer than the form.
  shownForms.push_back(&form);
  if (onShowModal) onShowModal(form);
}

void ScriptedHost::ProcessMessages() {
  ++pumps;
  if (onProcessMessages) onProcessMessages();
}

bool ScriptedHost::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  started.push_back({program, arguments});
  return true;
}

}  // namespace larkspire
