#include "forms/run_guard.h"

namespace larkspire {

TRunGuard::TRunGuard(TForm1Controls& form, TRunKind kind) : m_form(form), m_kind(kind) {
  if (m_kind == TRunKind::Convert) m_form.convertRunning = true;
  else m_form.runningFlag = 1;
}

TRunGuard::~TRunGuard() {
  if (m_cursorSet) m_form.host.SetCursor(m_cursor);
  if (m_kind == TRunKind::Convert) m_form.convertRunning = false;
  else m_form.runningFlag = 0;
}

void TRunGuard::ShowHourGlass() {
  m_cursor = m_form.host.Cursor();
  m_cursorSet = true;
  m_form.host.SetCursor(TCursor::HourGlass);
}

}  // namespace larkspire
