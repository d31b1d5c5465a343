// The main window's conversion handlers: the convert run, the Abort button
// and the bulk marking of the option boxes.
#include "app/main_window.h"
#include "convert/convert_run.h"
#include "convert/selection.h"

namespace larkspire {

void TForm1::BitBtn4Click() { ConvertRun(*this); }

void TForm1::BitBtn5Click() { RequestAbort(*this); }

void TForm1::CheckBox1Click() {
  MarkNoCommentRows(*this);
  m_marksChanged = true;
}

void TForm1::CheckBox2Click() {
  MarkSingleLineRows(*this);
  m_marksChanged = true;
}

// Shared by CheckBox3, CheckBox4, CheckBox5 and CheckBox8; only the state of
// CheckBox3 counts.
void TForm1::CheckBox3Click() {
  MarkBlockRows(*this);
  m_marksChanged = true;
}

}  // namespace larkspire
