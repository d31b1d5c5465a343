#pragma once
// The check list as JSON lines for other tools: one UTF-8 object per listed
// row, in list order, each on a line of its own ended by LF.
//
//   file         path below the source folder ("sub/a.c")
//   file_bytes   only where the path holds bytes that are no UTF-8 (shown
//                as U+FFFD in "file"): its bytes, an array of numbers
//   start_line, end_line, start_pos, end_pos
//                numbers as the list holds them; null where the cell is
//                empty (end_line and end_pos of a file without comments)
//   text         the start line
//   marker       the comment marker, or "コメントなし"
//   encoding, line_break, eof, modified
//                texts as the list holds them
//   size         number of bytes
//   ticked       true when the mark is "1"
//   no_comments  true for the row of a file without comments
//   kept         why the row is left unticked (a comment that does work),
//                or null
//
// A byte the file's text could not decode is written as U+FFFD; the file
// itself is never touched.

#include <functional>
#include <string>
#include <string_view>

#include "platform/string_grid.h"

namespace larkspire {

// The keys, in the order every object has them ("file_bytes", where
// present, follows "file").
inline constexpr const char* kCheckListJsonKeys[] = {
    "file",     "start_line", "end_line", "start_pos", "end_pos",  "text",    "marker",
    "encoding", "line_break", "eof",      "modified",  "size",     "ticked",  "no_comments", "kept"};

// Hands the lines to `sink`, whole lines in blocks of about a megabyte.
// `sourceFolder` is the folder text the list's paths begin with. False as
// soon as `sink` does.
bool WriteCheckListJsonLines(const TStringGrid& grid, UStringView sourceFolder,
                             const std::function<bool(std::string_view)>& sink);

// Reads JSON lines as written above into `grid` (rows from 1 on, numbered
// in column 0, then an empty row), each "file" (or "file_bytes") joined to
// `sourceFolder`. Other keys are ignored; empty lines are passed over.
// False, with the line and the reason, on a line that is no such object.
struct TCheckListCsvError;
bool ReadCheckListJsonLines(std::string_view bytes, UStringView sourceFolder, TStringGrid& grid,
                            TCheckListCsvError& error);

}  // namespace larkspire
