// The file-check button.
#include "analysis/check_run.h"
#include "app/main_window.h"

namespace larkspire {

// A second press during a check run stops it; during a convert run the
// press does nothing (CheckRun decides both).
// A list whose marks the user changed is replaced only after asking (the
// button and Enter both come here).
void TForm1::BitBtn3Click() {
  if (!RunInProgress() && !MayDropMarks(messages::kRecheckDropsMarks)) return;
  RunCheck(nullptr);
}

void TForm1::RunCheck(TCheckSink* sink) {
  // A new list starts with the marks as found (a stop request keeps them).
  if (!RunInProgress()) m_marksChanged = false;
  CheckRun(*this, sink);
}

}  // namespace larkspire
