#pragma once
// The one guard of the main window's runs: the check run, the check-list
// export and the convert run each mark themselves in progress through it,
// so the flag (and the cursor, the buttons and the progress display) come
// back however the run ends, an exception included.

#include "forms/main_form.h"

namespace larkspire {

// What is in progress. A check run and an export share the running flag;
// a convert run has a flag of its own.
enum class TRunKind { Check, Export, Convert };

class TRunGuard {
 public:
  // Sets the run's flag: runningFlag to 1 for Check and Export,
  // convertRunning for Convert. A check or convert run also disables the
  // buttons whose press it would refuse: the convert button, the two
  // dialogs', and the check button during a convert run or the save-list
  // button during a check run (the check button stays usable during a
  // check run: a second press stops it).
  TRunGuard(TForm1Controls& form, TRunKind kind);
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;
  // Puts back the cursor when ShowHourGlass changed it, clears the run's
  // flag, enables the buttons again and ends the progress display.
  ~TRunGuard();

  // Remembers the host's cursor and shows the hourglass until the guard
  // goes.
  void ShowHourGlass();

 private:
  TForm1Controls& m_form;
  TRunKind m_kind;
  TCursor m_cursor = TCursor::Default;
  bool m_cursorSet = false;
};

}  // namespace larkspire
