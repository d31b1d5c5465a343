#pragma once
// The write gate: every file, link and folder the program creates,
// replaces or moves passes one decision (TWriteGate::Decide). The source
// tree is read, never written, except the listed files themselves in an
// in-place run the user confirmed; a file the user names (a check list,
// an exclusion list) or the settings never land on a source file or a
// destination copy. The decision is made on real paths (links followed),
// once for every target before a run's first write and again at each
// write; below the destination folder the writes themselves follow no
// link (platform/folder_tree.h), so a folder swapped mid-run fails the
// write instead of redirecting it.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/writer.h"
#include "platform/folder_tree.h"
#include "platform/string_grid.h"

namespace larkspire {

// Real paths with the folders' resolutions remembered: a tree of many
// files in few folders costs one resolution and one listing per folder.
class TRealPaths {
 public:
  // The absolute path with every link and "." / ".." resolved as far as
  // the path exists; the missing rest is appended as written.
  std::string Of(const std::string& path);

 private:
  struct TFolder {
    std::string real;  // with a trailing "/"
    int lookups = 0;
    enum class TKnown { nothing, listing, perName } known = TKnown::nothing;
    TFolderLinks links;
    bool missing = false;  // not there: it holds no links, nor do its subfolders
  };
  bool IsLink(TFolder& folder, const std::string& name);
  // The folder's resolution, made once: a folder inside a missing one is
  // missing too, and resolves without asking the file system.
  TFolder& Folder(const std::string& folder);

  std::unordered_map<std::string, TFolder> m_folders;
};

// In a destination folder inside the source folder, the record of the
// files runs wrote there (paths relative to that folder, each ended by a
// NUL byte): a later run replaces those, and refuses any other file it
// finds there, which then belongs to the source tree.
inline constexpr char kWrittenRecord[] = ".larkspire-written";
// The record's paths; empty when there is none.
std::unordered_set<std::string> ReadWrittenRecord(const std::string& destination);

// Where a run reads and writes, resolved once when it starts: the write
// gate, the staging, the convert run and the command line all ask this.
struct TRunLayout {
  TRunFolders folders;  // as typed
  // Both name one folder and the user confirmed writing into it.
  bool inPlace = false;
  // Real source and destination folders (links followed as far as they
  // exist, the missing rest as written), each with a trailing "/"; the
  // destination empty when none is given.
  std::string source, destination;
  // The destination lies strictly inside the source folder.
  bool destinationInside = false;
  // Real paths of the check lists the run reads or writes (the command
  // line's --list and --csv files): no copy is written over them.
  std::vector<std::string> lists;
  // The destination is the source folder or lies inside it.
  bool DestinationInSource() const { return !destination.empty() && destination.starts_with(source); }
};
TRunLayout RunLayoutOf(const TRunFolders& folders, bool inPlace);

// Both texts name the same folder: equal as typed, or one existing folder
// reached by two spellings ("src" and "src/", a link, "./src").
bool SameFolder(UStringView a, UStringView b);

// What a write is for: the gate's rule depends on it.
enum class TWriteKind {
  Copy,       // a destination copy: a listed file converted or copied, or a
              // file, link or folder of the rest of the tree
  RunFile,    // the run's own files in the destination folder (the staging
              // folder, the written record)
  CheckList,  // a check list (CSV or JSON lines) where the user said
  Settings,   // the settings file
  Exclusion,  // an exclusion list where the user said
};
struct TWriteAim {
  TWriteKind kind;
  UStringView source;  // Copy: the file or folder of the source tree copied
  std::string path;    // the others: the path written
  static TWriteAim CopyOf(UStringView source) { return {TWriteKind::Copy, source, {}}; }
  static TWriteAim At(TWriteKind kind, std::string path) { return {kind, {}, std::move(path)}; }
};

// Why a write was refused.
enum class TRefusalKind {
  TargetInSource,    // a destination copy inside the source tree
  TargetIsListed,    // a destination copy that is a listed source file
  TargetIsList,      // a destination copy over the run's own check list
  TargetNotWritten,  // a file in a destination inside the source that no run wrote
  SavedOverSource,   // a named file (list, settings) over a source file
  SavedOverTarget,   // a named file over a destination copy
};
struct TRefusal {
  TRefusalKind kind;
  UString file;    // the source file (for targets) or the named file's path
  UString target;  // the path that would have been written
};

class TWriteGate {
 public:
  // The gate of a run laid out as `layout`. The listed files are the file
  // column of every row of `grid`.
  TWriteGate(const TRunLayout& layout, const TStringGrid& grid);
  // The same with the listed files given, which must outlive the gate.
  TWriteGate(const TRunLayout& layout, std::span<const UString> listedFiles);
  ~TWriteGate();

  const TRunLayout& Layout() const { return m_layout; }

  // The one decision: nullopt when the write may happen.
  // - A copy may go where it is that very listed file in an in-place run,
  //   or outside the source tree, on no listed file and no list of the
  //   run. A destination folder inside the source folder is not part of
  //   the source tree; a file already there is replaced only when the
  //   written record names it.
  // - A run file goes in the destination folder, outside the source tree.
  // - A named file goes on no listed file, on no destination copy of one,
  //   and on no existing file of the source tree unless that file is the
  //   program's own of the same kind (an earlier check list, the settings).
  std::optional<TRefusal> Decide(const TWriteAim& aim);
  // The first refusal among the destination copies of the ticked rows'
  // files, in list order.
  std::optional<TRefusal> DecideTickedTargets(const TStringGrid& grid);

  // Writes below the destination folder, each decided by Decide first: a
  // refusal fails the write with its text as the reason. Missing folders
  // on the way are made.
  // The destination copy of `source` written whole.
  bool WriteCopy(UStringView source, const TByteSource& produce, std::optional<unsigned> mode, TIoError* error,
                 const struct timespec* times = nullptr);
  // Finished file `staged` moved to the destination copy of `source`.
  bool MoveToCopy(UStringView source, const std::string& staged, TIoError* error);
  // Finished folder `staged` moved to the destination copy of source
  // folder `source`, which must not be there yet.
  bool MoveFolderToCopy(UStringView source, const std::string& staged, TIoError* error);
  bool MakeCopyFolder(UStringView source, TIoError* error);
  bool MakeCopyLink(UStringView source, const std::string& text, const struct timespec* times, TIoError* error);
  bool SetCopyFolderModeAndTimes(UStringView source, unsigned mode, const struct timespec* times, TIoError* error);
  // The destination folder made, with missing parents, when it is not
  // there.
  bool MakeDestinationFolder(TIoError* error);
  // What a run killed outright left directly in `folder` (staging
  // folders, temporary files of this program), removed; their paths.
  std::vector<std::string> RemoveLeftovers(const std::string& folder);
  // Called with each temporary file a killed run left in a folder below
  // the destination, removed when a write first goes there (not in place).
  void OnLeftoverRemoved(std::function<void(const std::string& path)> removed) { m_leftoverRemoved = std::move(removed); }
  // `paths` (relative to the destination) added to the written record.
  bool AddToWrittenRecord(const std::vector<std::string>& paths, TIoError* error);
  // A named file (list, settings, exclusion list) written as
  // WriteUserFile writes it.
  bool WriteNamedFile(TWriteKind kind, const std::string& path, const TByteSource& produce, TIoError* error);

 private:
  explicit TWriteGate(const TRunLayout& layout);
  void AddListed(UStringView file);
  // The real paths of the listed files, resolved on first use.
  const std::unordered_set<std::string>& Listed();
  bool InSourceTree(const std::string& real) const;
  std::optional<TRefusal> DecideCopy(UStringView source);
  std::optional<TRefusal> DecideNamed(TWriteKind kind, const std::string& path);
  // The destination folder opened for writing, on first use.
  TFolderTree* Tree(TIoError* error);
  // Decide on the copy of `source`, then its path below the destination;
  // nullopt with `error` set when refused or not below it.
  std::optional<std::string> CopyPlace(UStringView source, TIoError* error);

  TRunLayout m_layout;
  TRealPaths m_real;
  std::unordered_set<std::string> m_listed;  // real paths of the listed files
  std::span<const UString> m_unresolved;     // given listed files not yet in m_listed
  // Each listed file's real path by its own, as resolved for m_listed.
  std::unordered_map<std::string, std::string> m_listedReal;
  // The written record of a destination inside the source, read on first use.
  std::optional<std::unordered_set<std::string>> m_written;
  std::unique_ptr<TFolderTree> m_tree;
  std::function<void(const std::string&)> m_leftoverRemoved;
};

// The message of a refusal in the window's voice, ending in "中断しました。"
// for refusals that stop a run.
UString RefusalText(const TRefusal& refusal);

}  // namespace larkspire
