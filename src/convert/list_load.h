#pragma once
// A check list read back from a CSV file (a list edited in a spreadsheet)
// as the list of the main window, refused as a whole unless every row is a
// comment the check finds now in a file below the source folder whose
// time and size are still the row's.

#include <string>

#include "analysis/check_sink.h"
#include "forms/main_form.h"

namespace larkspire {

// Reads the list at `path` into form.StringGrid1. Refusals, each in a
// message box and the run log, and nothing changed: a file that cannot be
// read; a line that is not a row of a check list (naming the line); a row
// whose file does not lie below the source folder (Edit1) (naming it); a
// listed file missing or changed since the list was made (naming the first
// one); a row that is no comment the current reading finds in its file
// now, with the file's encoding, line-break and EOF names, or that names
// one twice (naming the line). Every listed file is scanned again for
// that, on workers, and what was read becomes form.checkedFiles.
// Does nothing while a run is in progress. True when loaded: the marks
// are the list's, the reading of the rows the current SafeLexing().
// `follower`, when given, follows the scan as it follows a check run: each
// file that passes, with the list's rows, as one file of a check (so the
// staging cuts the files while their text is in hand).
bool LoadCheckListFile(TForm1Controls& form, const std::string& path, TCheckSink* follower = nullptr);

}  // namespace larkspire
