// The file-check button.
#include "analysis/check_run.h"
#include "app/main_window.h"

namespace larkspire {

// A second press during a check run stops it; during a convert run the
// press does nothing (CheckRun decides both).
void TForm1::BitBtn3Click() { RunCheck(nullptr); }

void TForm1::RunCheck(TCheckSink* sink) {
  // A new list starts with the marks as found (a stop request keeps them).
  if (!RunInProgress()) m_marksChanged = false;
  CheckRun(*this, sink);
}

}  // namespace larkspire
