#pragma once
// What a run may write. The source tree is read, never written, except
// the listed files themselves in an in-place run the user confirmed; the
// check list is never written over a source file or a destination copy.
// Every rule is decided on real paths (links followed), before the run's
// first write.

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/writer.h"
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
// Adds `paths` to the record (written whole through a temporary file).
bool AddToWrittenRecord(const std::string& destination, const std::vector<std::string>& paths, TIoError* error);

// Where a run reads and writes, resolved once when it starts: the write
// rules, the staging, the convert run and the command line all ask this.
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
  // line's --list and --csv files): nothing is written over them.
  std::vector<std::string> lists;
  // The destination is the source folder or lies inside it.
  bool DestinationInSource() const { return !destination.empty() && destination.starts_with(source); }
};
TRunLayout RunLayoutOf(const TRunFolders& folders, bool inPlace);

// Both texts name the same folder: equal as typed, or one existing folder
// reached by two spellings ("src" and "src/", a link, "./src").
bool SameFolder(UStringView a, UStringView b);

// Why a write was refused.
enum class TRefusalKind {
  TargetInSource,    // a destination copy inside the source tree
  TargetIsListed,    // a destination copy that is a listed source file
  TargetIsList,      // a destination copy over the run's own check list
  TargetNotWritten,  // a file in a destination inside the source that no run wrote
  ListIsSource,      // the check list over a source file
  ListIsTarget,      // the check list over a destination copy
};
struct TRefusal {
  TRefusalKind kind;
  UString file;    // the listed source file (for targets) or the list's path
  UString target;  // the path that would have been written
};

class TWriteRules {
 public:
  // The rules of a run laid out as `layout`. The listed files are the
  // file column of every row of `grid`.
  TWriteRules(const TRunLayout& layout, const TStringGrid& grid);
  // The same with the listed files given, which must outlive the rules.
  TWriteRules(const TRunLayout& layout, std::span<const UString> listedFiles);

  // Nullopt when the destination copy of listed `sourcePath` may be
  // written: it is that very file in an in-place run, or it lies outside
  // the source tree and is no listed file. A destination folder inside the
  // source folder is not part of the source tree, but its listed files
  // are.
  std::optional<TRefusal> CheckTarget(UStringView sourcePath);
  // The first refusal among the destination copies of the ticked rows'
  // files, in list order.
  std::optional<TRefusal> CheckTickedTargets(const TStringGrid& grid);
  // Nullopt when the check list may be written at `listPath`: not a
  // listed file, not the destination copy of one (when a destination is
  // given), and not an existing file of the source tree unless it is an
  // earlier check list.
  std::optional<TRefusal> CheckListPath(const std::string& listPath);

 private:
  explicit TWriteRules(const TRunLayout& layout);
  void AddListed(UStringView file);
  // The real paths of the listed files, resolved on first use.
  const std::unordered_set<std::string>& Listed();
  bool InSourceTree(const std::string& real) const;

  TRunLayout m_layout;
  TRealPaths m_real;
  std::unordered_set<std::string> m_listed;  // real paths of the listed files
  std::span<const UString> m_unresolved;     // given listed files not yet in m_listed
  // Each listed file's real path by its own, as resolved for m_listed.
  std::unordered_map<std::string, std::string> m_listedReal;
  // The written record of a destination inside the source, read on first use.
  std::optional<std::unordered_set<std::string>> m_written;
};

// The message of a refusal in the window's voice, ending in "中断しました。"
// for refusals that stop a run.
UString RefusalText(const TRefusal& refusal);

}  // namespace larkspire
