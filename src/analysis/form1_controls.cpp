/*
 * Shows a logged message in the status bar and adds it to a memo.
 */
#include "analysis/form1_controls.h"

namespace larkspire {

TForm1Controls::TForm1Controls(Host& h) : TForm(u"Form1"), host(h) {}

void TForm1Controls::Log(UStringView message) {
  StatusBar1.SetSimpleText(message);
  Memo1.Add(UString(message));
}

}  // namespace larkspire
