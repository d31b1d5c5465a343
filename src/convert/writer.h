#pragma once
// The output writer: stores a converted file, or copies a file unchanged,
// at its destination copy below the destination folder. Every destination
// file is built whole in memory and written through a temporary file in its
// folder that is renamed over the target, so a failed or aborted write
// never leaves a partial file.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/main_form.h"
#include "platform/files.h"
#include "platform/ustring.h"

namespace larkspire {

// The two folders of a run as they stood when it started.
struct TRunFolders {
  UString source;       // Edit1
  UString destination;  // Edit2
};

// Bytes between two lines for a line-break name: CR for "CR", LF for "LF",
// CR LF for anything else (empty name included).
std::string_view LineSeparatorFor(UStringView lineBreakName);
// Bytes after the last line for an EOF name: CR LF, LF or CR for those
// names, nothing for "NONE" and anything else.
std::string_view FinalTerminatorFor(UStringView eofName);
// The loaded file the lines to write were cut from: its bytes as loaded
// (line breaks normalised) and the text decoded from them. Empty when
// there is none.
struct TSourceText {
  std::string_view bytes;
  UStringView text;
};

// The whole destination file: the BOM for "UTF8", the lines encoded by
// their encoding name (text/encodings.h) and joined
// by the separator (none when `joinLines`), the final terminator after the
// last line (none when there are no lines). `keepGoing` runs before each
// line; nullopt as soon as it answers false.
// "JIS": the writer follows the set a reader is in from line to line, so
// that each line reads back as it read in `source`; lines and parts of
// lines that are views into `source.text` are written as the bytes they
// were read from (text/jis_source.h). Other encodings do not look at
// `source`.
std::optional<std::string> BuildConvertedBytes(std::span<const UStringView> lines, UStringView encodingName,
                                               UStringView lineBreakName, UStringView eofName, bool joinLines,
                                               const std::function<bool()>& keepGoing,
                                               const TSourceText& source = {});

class TWriteGate;

// The lock on existing destination folder `destination` for this run:
// null when another run holds it (after a message, when `report`). Taken
// afresh, it removes what a run stopped outright left there (staging
// folders, temporary files), each named in the log, through `gate`.
std::shared_ptr<TFolderLock> TakeDestination(TForm1Controls& form, TWriteGate& gate, const std::string& destination,
                                             bool report = true);

// Puts a converted file at the destination copy of `sourcePath` through
// `gate`, with the permission bits of the source file: `bytes` written
// whole, or when there are none the file `staged` earlier moved there.
// False when its folder cannot be made or the file cannot be put there:
// the message box "ファイルを保存出来ませんでした。" followed by the path
// and the system's reason, also in `error`.
bool SaveConvertedFile(TForm1Controls& form, TWriteGate& gate, UStringView sourcePath,
                       const std::optional<std::string>& bytes, const std::string& staged, TIoError* error = nullptr);

// Copy unchanged file, byte for byte, with its permission bits, through
// `gate`. False when the folder cannot be created or the copy fails (no
// message; `error` names the file and the reason). In place the file is
// its own copy: it is left untouched and counts as copied.
bool CopyUnchangedFile(TWriteGate& gate, UStringView sourcePath, TIoError* error = nullptr);

}  // namespace larkspire
