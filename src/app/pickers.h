#pragma once
// The external tools started from the check list.

#include "app/main_window.h"

namespace larkspire {

// Left press on the file name of data row `row`: starts the comparison tool
// (Edit4, or the editor Edit3 when Edit4 is empty) with two arguments, the
// listed file and its destination copy (which need not exist). Nothing
// happens when the listed file or the tool does not exist.
void StartComparisonTool(TForm1& form, int row);

// Right press on the file name of data row `row`: opens the destination
// copy in the editor (Edit3) with the copy as its one argument. Nothing
// happens when the copy or the editor does not exist; with CheckBox9
// ticked a Yes/No question (empty caption) comes first and No stops it.
void OpenConvertedCopy(TForm1& form, int row);

}  // namespace larkspire
