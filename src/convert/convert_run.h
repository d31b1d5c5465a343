#pragma once
// The convert-and-save run: walks the check list, and for every file with
// ticked rows checks that it has not changed since the check, reloads it,
// cuts out the ticked comments and stores the result below the destination
// folder (or copies the file unchanged). Every event goes to the log.

#include "forms/main_form.h"

namespace larkspire {

// How a convert run ended.
enum class TConvertResult {
  NotStarted,  // refused while another run is in progress, or a start check failed
  EmptyList,   // the start checks passed but the check list is empty
  Finished,    // normal end: "変換が終了しました"
  Aborted,     // abort end
  Failed       // end with failure
};

// The convert run (the body of BitBtn4Click). Does nothing while a check or
// convert run is in progress. Start checks, in order: source folder given,
// destination folder given, the Yes/No question when both name the same
// folder (the run goes on only on Yes), destination folder created; an
// empty check list then ends it silently. The run ends normally ("変換が終了
// しました"), on abort ("中断しました") or on failure (the failing event
// logged or shown); files finished before stay, nothing partial is written.
// No source file is changed unless both folders are the same and the user
// answered Yes.
TConvertResult ConvertRun(TForm1Controls& form);

class TConvertStaging;
// The same run after a check run that `staging` followed
// (convert_staging.h): the jobs from its stream, or from the grid when it
// left the rows there, and the files it cut during the check placed from
// there while they are still current. The same start checks, refusals,
// log lines, writes and ends as ConvertRun.
TConvertResult ConvertStaged(TForm1Controls& form, TConvertStaging& staging);

// BitBtn5Click: sets the abort flag, nothing else.
void RequestAbort(TForm1Controls& form);

}  // namespace larkspire
