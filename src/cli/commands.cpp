/*
 * Defines the options of the command line and the table that ties each command's name and help
 * text to its option list and its function. The option names serve both sides: ParseArgs matches
 * words against them, and the code that reads the parsed options looks values up through the same
 * objects, so a renamed option stays in step. A command accepts an option only when it stands in
 * that command's list.
 */
#include "cli/commands.h"

#include <array>

namespace larkspire::cli {

// A const at namespace scope is private to its file by default; the extern declaration in
// commands.h is what lets other files link to these.
const TOptionSpec kOptCsv{"csv", "FILE", "write the check list to FILE instead of standard output"};
const TOptionSpec kOptSettings{"settings", "INI",
                               "language table and exclusion list from INI (read only; default: built-in table, "
                               "no exclusions)"};
const TOptionSpec kOptNoSubfolders{"no-subfolders", "", "do not search the subfolders of SRC"};
const TOptionSpec kOptUpdatedOnly{"updated-only", "", "only files newer than their copy below --dest"};
const TOptionSpec kOptDest{"dest", "DST", "destination folder (for --updated-only)"};
const TOptionSpec kOptVerbose{"verbose", "", "copy the run log to standard error"};
const TOptionSpec kOptQuiet{"quiet", "", "no progress line on standard error (drawn only on a terminal)"};
const TOptionSpec kOptYes{"yes", "", "answer Yes to the questions"};
const TOptionSpec kOptStrict{"strict", "", "exit with status 3 when files or folders were passed over"};
const TOptionSpec kOptSafeLexing{"safe-lexing", "",
                                 "read each language's strings, regexes and markup: markers inside them are no "
                                 "comments (the default)"};
const TOptionSpec kOptPlainLexing{"plain-lexing", "",
                                  "the earlier reading: a marker is a comment anywhere outside double quotes"};
const TOptionSpec kOptRemoveWorking{"remove-working-comments", "",
                                    "tick comments that do work (licence notices, magic comments, directives) like "
                                    "any other"};
const TOptionSpec kOptJobs{"jobs", "N",
                           "read and convert files on N threads (default: one per core but the run's own; 1: one "
                           "reader)"};

const TOptionSpec kOptFormat{"format", "FORMAT",
                             "csv (default) or jsonl: one JSON object per row, UTF-8, paths below SRC"};
const TOptionSpec kOptOutput{"output", "FILE", "write the list in --format to FILE instead of standard output"};

namespace {

// The size must match the list: a larger number would leave null pointers at the end, which
// FindSpec would follow. kOptYes is absent, so --yes is an unknown option for check.
constexpr std::array<const TOptionSpec*, 14> kCheckOptions = {
    &kOptCsv,        &kOptSettings,    &kOptNoSubfolders,  &kOptUpdatedOnly, &kOptDest,
    &kOptVerbose,    &kOptQuiet,       &kOptStrict,        &kOptSafeLexing,  &kOptPlainLexing,
    &kOptRemoveWorking, &kOptJobs,     &kOptFormat,        &kOptOutput};

// A row keeps a span, not a copy, so the options behind it must live as long as the table.
const std::array<TCliCommand, 2> kCommands = {{
    {"check", "check SRC [--csv FILE] [--format jsonl [--output FILE]] [options]",
     "list every comment of the files below SRC as the check list (CSV)", kCheckOptions, RunCheckCommand},
    {"convert", "convert SRC DST [--csv FILE] [--yes] [options]",
     "check SRC, then write its files without the ticked comments below DST", ConvertCommandOptions(),
     RunConvertCommand},
}};

}  // namespace

std::span<const TCliCommand> CliCommands() { return kCommands; }

}  // namespace larkspire::cli
