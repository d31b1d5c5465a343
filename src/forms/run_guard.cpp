#include "forms/run_guard.h"

namespace larkspire {

namespace {

// The buttons a press of which the runs in progress would refuse are
// disabled; with neither run, all are enabled.
void EnableRunButtons(TForm1Controls& form, bool checkRun, bool convertRun) {
  const bool idle = !checkRun && !convertRun;
  form.BitBtn3.SetEnabled(!convertRun);
  form.BitBtn4.SetEnabled(idle);
  form.BitBtn6.SetEnabled(!checkRun);
  form.BitBtn8.SetEnabled(idle);
  form.BitBtn9.SetEnabled(idle);
}

}  // namespace

TRunGuard::TRunGuard(TForm1Controls& form, TRunKind kind) : m_form(form), m_kind(kind) {
  if (m_kind == TRunKind::Convert) m_form.convertRunning = true;
  else m_form.runningFlag = 1;
  if (m_kind != TRunKind::Export) EnableRunButtons(m_form, m_kind == TRunKind::Check, m_kind == TRunKind::Convert);
}

TRunGuard::~TRunGuard() {
  if (m_cursorSet) m_form.host.SetCursor(m_cursor);
  if (m_kind == TRunKind::Convert) m_form.convertRunning = false;
  else m_form.runningFlag = 0;
  if (m_kind == TRunKind::Export) return;
  EnableRunButtons(m_form, false, false);
  m_form.Progress.Finish();
}

void TRunGuard::ShowHourGlass() {
  m_cursor = m_form.host.Cursor();
  m_cursorSet = true;
  m_form.host.SetCursor(TCursor::HourGlass);
}

}  // namespace larkspire
