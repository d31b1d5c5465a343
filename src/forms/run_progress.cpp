/*
 * Keeps the counts of a run between 0 and its total and announces a start or end as State, each
 * step as Text.
 */
#include "forms/run_progress.h"

#include <algorithm>

namespace larkspire {

void TRunProgress::Start(int total) {
  m_active = true;
  m_done = 0;
  m_total = std::max(total, 0);
  m_current.clear();
  Notify(ChangeKind::State);
}

void TRunProgress::SetFile(int done, UStringView file) {
  m_done = std::clamp(done, 0, m_total);
  m_current.assign(file);
  Notify(ChangeKind::Text);
}

void TRunProgress::SetDone(int done) {
  m_done = std::clamp(done, 0, m_total);
  Notify(ChangeKind::Text);
}

void TRunProgress::Finish() {
  // Ending a run that never called Start announces nothing.
  if (!m_active) return;
  m_active = false;
  Notify(ChangeKind::State);
}

}  // namespace larkspire
