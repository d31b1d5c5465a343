#pragma once
// The check run: collect the files below the source folder (Edit1), keep
// those whose extension the language table selects, empty the check list
// and scan each kept file into it.

#include <string>
#include <vector>

#include "analysis/check_sink.h"
#include "forms/main_form.h"

namespace larkspire {

// Folders deeper than this below the source folder are not searched (a
// bind-mounted loop would otherwise run until the path length limit).
inline constexpr int kMaxFolderDepth = 256;

// The file-check button. During a check run (running flag set) it is a
// stop request: the "中断しました" box, the running flag cleared. During a
// convert run it does nothing. With an empty Edit1 it does nothing.
// Otherwise it runs the check: hourglass cursor, Memo1 emptied, folder
// search, list emptied, every selected file scanned (abort flag and
// running flag polled per file), then the count of rows found in the
// status bar and Memo1 when there is at least one.
// With a `sink`, the rows go there as they are completed instead of
// staying in the grid (see TCheckSink).
void CheckRun(TForm1Controls& form, TCheckSink* sink = nullptr);

// Folder search below native folder `folder`: appends the paths of its
// files in name order, a subfolder's files where the subfolder stands
// (only when form.SearchSubfolders()), only files newer than their copy
// (when form.UpdatedFilesOnly()), never the destination folder (Edit2)
// when it lies inside: a run's output is not part of the source tree. A
// folder that cannot be listed adds nothing. Stops a
// folder's listing with the "中断しました" box when the abort flag is set.
void FolderSearch(TForm1Controls& form, const std::string& folder, std::vector<std::string>& files);

// True when the file's destination copy (from Edit1 and Edit2) is missing
// or older: packed time stamps compared as signed 32-bit numbers.
bool NewerThanCopy(const TForm1Controls& form, const std::string& path);

// True for the lower-cased extensions never scanned (".ttf", ".jpg",
// ".gif", ".png").
bool IsSkippedExtension(UStringView lowerExt);

}  // namespace larkspire
