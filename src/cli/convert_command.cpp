// larkspire-cli convert SRC DST: the check run with every box at its
// default, the bulk marking of the given bulk flags, the other boxes from
// their flags, then the convert-and-save run.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "convert/convert_run.h"
#include "convert/convert_staging.h"
#include "convert/list_load.h"
#include "analysis/check_list_csv.h"
#include "platform/files.h"

namespace larkspire::cli {

const TOptionSpec kOptConvertCsv{"csv", "FILE", "write the check list, as converted, to FILE"};
const TOptionSpec kOptSkipUncommented{"skip-uncommented", "", "do not copy files without comments"};
const TOptionSpec kOptNoSingleLine{"no-single-line", "", "keep the // comments"};
const TOptionSpec kOptNoBlock{"no-block", "", "keep the block comments"};
const TOptionSpec kOptKeepJapanese{"keep-japanese", "", "keep single-line comments with Japanese"};
const TOptionSpec kOptKeepJapaneseLineStart{"keep-japanese-line-start", "",
                                            "keep Japanese single-line comments at line start"};
const TOptionSpec kOptKeepSeparated{"keep-separated", "", "keep comment lines between separator lines"};
const TOptionSpec kOptKeepBlankLines{"keep-blank-lines", "", "do not delete blank lines"};
const TOptionSpec kOptTrimLeading{"trim-leading", "", "delete spaces and tabs at line start"};
const TOptionSpec kOptJoinLines{"join-lines", "", "save without line breaks"};
const TOptionSpec kOptCopyOthers{"copy-others", "",
                                 "also copy every other file below SRC unchanged, links inside SRC as links"};
const TOptionSpec kOptList{"list", "FILE",
                           "convert by a check list saved before (CSV, maybe edited) instead of checking SRC"};

namespace {

// The bulk boxes, in the order their flags are applied.
struct TBulkFlag {
  const TOptionSpec* option;
  TCheckBox TForm1Controls::*box;
};
constexpr TBulkFlag kBulkFlags[] = {
    {&kOptSkipUncommented, &TForm1Controls::CheckBox1},
    {&kOptNoSingleLine, &TForm1Controls::CheckBox2},
    {&kOptNoBlock, &TForm1Controls::CheckBox3},
};

// The boxes that only take a state: the flag, the box, the state the flag
// gives.
struct TStateFlag {
  const TOptionSpec* option;
  TCheckBox TForm1Controls::*box;
  bool checkedWhenGiven;
};
constexpr TStateFlag kStateFlags[] = {
    {&kOptKeepJapanese, &TForm1Controls::CheckBox4, true},
    {&kOptKeepJapaneseLineStart, &TForm1Controls::CheckBox8, true},
    {&kOptKeepSeparated, &TForm1Controls::CheckBox7, true},
    {&kOptKeepBlankLines, &TForm1Controls::CheckBox10, false},
    {&kOptTrimLeading, &TForm1Controls::CheckBox11, true},
    {&kOptJoinLines, &TForm1Controls::CheckBox9, true},
    {&kOptCopyOthers, &TForm1Controls::CheckBox13, true},
};

constexpr std::array<const TOptionSpec*, 24> kConvertOptions = {
    &kOptConvertCsv,    &kOptYes,          &kOptSettings,     &kOptNoSubfolders,
    &kOptUpdatedOnly,   &kOptDest,         &kOptVerbose,      &kOptQuiet,        &kOptStrict,       &kOptSafeLexing,
    &kOptPlainLexing,   &kOptRemoveWorking, &kOptJobs,
    &kOptSkipUncommented, &kOptNoSingleLine, &kOptNoBlock,    &kOptKeepJapanese,
    &kOptKeepJapaneseLineStart, &kOptKeepSeparated, &kOptKeepBlankLines, &kOptTrimLeading, &kOptJoinLines,
    &kOptList, &kOptCopyOthers};

// The check run, or the list of --list in its place, followed by
// `staging`; false when the convert run must not follow.
bool MakeList(TCliSession& session, const TParsedArgs& args, TConvertStaging& staging) {
  const std::string* list = args.Value(kOptList.name);
  if (!list) return session.RunCheck(staging);
  bool loaded = false;
  TForm1& form = session.Form();
  const bool ok = RunHandler(session.Host(), [&] { loaded = LoadCheckListFile(form, *list, &staging); });
  session.Host().Finish();
  return ok && loaded;
}

// The options that make no sense with --list: the list's marks decide,
// and no check run searches SRC.
std::string ListConflict(const TParsedArgs& args) {
  if (!args.Value(kOptList.name)) return {};
  for (const TBulkFlag& flag : kBulkFlags)
    if (args.Flag(flag.option->name)) return "--" + std::string(flag.option->name) + " cannot be used with --list";
  for (const TOptionSpec* option : {&kOptNoSubfolders, &kOptUpdatedOnly})
    if (args.Flag(option->name)) return "--" + std::string(option->name) + " cannot be used with --list";
  return {};
}

bool BulkMarking(const TParsedArgs& args) {
  return std::ranges::any_of(kBulkFlags, [&args](const TBulkFlag& flag) { return args.Flag(flag.option->name); });
}

void SetStateFlags(TForm1& form, const TParsedArgs& args) {
  for (const TStateFlag& flag : kStateFlags) {
    if (args.Flag(flag.option->name)) (form.*flag.box).SetChecked(flag.checkedWhenGiven);
  }
}

// Without --verbose the log is not shown: one line per folder of what
// was copied besides the listed files.
void PrintCopiedOthers(const TForm1& form) {
  for (const TForm1::TCopiedFolder& copied : form.copiedOthers)
    std::fprintf(stderr, "larkspire-cli: %d file%s copied from %s\n", copied.files, copied.files == 1 ? "" : "s",
                 ForTerminal(copied.folder, true).c_str());
}

// The convert run once the list is made: the bulk boxes clicked as a user
// would, the rest set quietly. False when an error escaped it.
bool ConvertAfterList(TCliSession& session, const TCommonOptions& options, const TParsedArgs& args, TConvertStaging& staging,
                      TConvertResult& result) {
  TForm1& form = session.Form();
  for (const TBulkFlag& flag : kBulkFlags) {
    if (args.Flag(flag.option->name)) (form.*flag.box).Click();
  }
  SetStateFlags(form, args);
  const bool ok =
      RunHandler(session.Host(), [&] { result = ConvertStaged(form, staging); });
  session.Host().Finish();
  if (!options.verbose) PrintCopiedOthers(form);
  return ok;
}

int FinishConvert(TCliSession& session, const TCommonOptions& options, TConvertResult result) {
  const bool done = result == TConvertResult::Finished || result == TConvertResult::EmptyList;
  return FinishRun(session, options, done && session.Host().ErrorCount() == 0);
}

// The check with its list streamed into a temporary file beside the --csv
// file, then the convert run; the file is replaced only when both have
// run, as when the list is written after the convert.
int ConvertStreamingList(TCliSession& session, const TCommonOptions& options, const TParsedArgs& args,
                         TConvertStaging& staging) {
  TForm1& form = session.Form();
  bool checked = false;
  bool refused = false;
  bool converted = false;
  std::string error;
  TIoError failure;
  TConvertResult result = TConvertResult::Failed;
  const bool written = WriteUserFile(
      *options.csv,
      [&](const TByteSink& sink) {
        TCheckListCsvStream stream(form.StringGrid1, sink);
        TSinkPair both(stream, staging);
        checked = session.RunCheck(both) && form.abortFlag == 0 && session.Host().ErrorCount() == 0;
        if (!checked) return false;
        const bool listed = stream.Close();
        refused = !CsvTargetAllowed(form, options.csv, error, &stream.ListedFiles());
        if (refused) return false;
        converted = ConvertAfterList(session, options, args, staging, result);
        // Stopped by a signal: the list does not replace the file.
        return converted && listed && !TerminalHost::Interrupted();
      },
      &failure);
  if (!checked || (!refused && !converted) || TerminalHost::Interrupted()) return FinishRun(session, options, false);
  if (refused) return RunError(error);
  if (!written) return RunError("cannot write the check list: " + failure.Text());
  return FinishConvert(session, options, result);
}

}  // namespace

std::span<const TOptionSpec* const> ConvertCommandOptions() { return kConvertOptions; }

int RunConvertCommand(const TParsedArgs& parsed) {
  if (parsed.operands.size() != 2)
    return UsageError(parsed.operands.size() < 2 ? "convert needs SRC and DST" : "convert takes SRC and DST only");
  const std::string& destination = parsed.operands[1];
  if (destination.empty()) return UsageError("DST is empty");
  // DST is the destination of the run and of --updated-only alike.
  TParsedArgs args = parsed;
  if (const std::string* dest = args.Value(kOptDest.name); dest && *dest != destination)
    return UsageError("--dest must name DST when given to convert");
  args.values[std::string(kOptDest.name)] = destination;
  TCommonOptions options;
  std::string error;
  if (!ValidateCommonOptions(args, 0, options, error)) return UsageError(error);
  if (const std::string conflict = ListConflict(args); !conflict.empty()) return UsageError(conflict);

  TCliSession session(options);
  TForm1& form = session.Form();
  // No copy of the run lands on the list it writes or reads.
  if (options.csv) form.runLists.push_back(*options.csv);
  if (const std::string* list = args.Value(kOptList.name)) form.runLists.push_back(*list);
  // A convert that follows its check (or the scan of its --list) at once
  // cuts the files while that run holds their text. These boxes shape the
  // cut; the check itself reads none of them.
  SetStateFlags(form, args);
  TConvertStaging staging(form);
  staging.StageOnDisk();
  // A list nothing marks after the check is written as the rows come.
  if (!args.Value(kOptList.name) && options.csv && !BulkMarking(args) && CsvStreams(options))
    return ConvertStreamingList(session, options, args, staging);
  // Else the grid holds it: a list loaded, written (--csv) or marked by the
  // bulk flags after the check; the files cut during the check are taken
  // for the jobs the marking left as they were.
  if (args.Value(kOptList.name) || options.csv || BulkMarking(args)) staging.LeaveRowsInGrid();
  if (!MakeList(session, args, staging)) return FinishRun(session, options, false);
  if (form.abortFlag != 0 || session.Host().ErrorCount() > 0) return FinishRun(session, options, false);
  // The list's place is checked before the run's first write.
  if (!CsvTargetAllowed(form, options.csv, error)) return RunError(error);

  TConvertResult result = TConvertResult::Failed;
  const bool ok = ConvertAfterList(session, options, args, staging, result);
  if (!ok) return FinishRun(session, options, false);
  if (options.csv && !WriteCsvOutput(form.StringGrid1, options.csv, error)) return RunError(error);
  return FinishConvert(session, options, result);
}

}  // namespace larkspire::cli
