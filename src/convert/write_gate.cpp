/*
 * Decides whether a write may land at a path and carries out the writes that may. RunLayoutOf
 * resolves the source and destination folders once; a gate copies that layout, and Decide compares
 * the real path of a target, found through TRealPaths, with the listed files, the source tree, the
 * run's lists and the written record. The copy methods go through CopyPlace, which decides first
 * and gives the path below the destination, then through Tree, which opens the destination on
 * first use. Folder resolutions, listed files and the written record are kept between calls.
 */
#include "convert/write_gate.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace larkspire {

namespace {

// A file that begins like an exported check list: replacing it with a new
// list loses nothing of the tree.
bool IsEarlierCheckList(const std::string& path) {
  static const std::string head = EncodeCp932(u"\"実行\",\"チェック\",\"ファイル名\",");
  std::string bytes;
  return ReadFileBytes(path, bytes, head.size()) && bytes == head;
}

}  // namespace

std::string TRealPaths::Of(const std::string& path) {
  std::error_code ec;
  const std::string folder = ExtractFileDir(path);
  const std::string name = ExtractFileName(path);
  // These forms cannot be split into a resolved folder plus a plain name, so the whole path is
  // resolved without the cache.
  if (folder.empty() || name.empty() || name == "." || name == "..") {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
  }
  TFolder& resolved = Folder(folder);
  std::string real = resolved.real + name;
  // Only a link at the end needs more than the folder's resolution.
  if (IsLink(resolved, name)) real = std::filesystem::weakly_canonical(real, ec).string();
  return real;
}

// Asks for the parent first, so each level is resolved and remembered once. Callers may hold the
// returned reference while later folders are added, since unordered_map does not move its elements
// on a rehash.
TRealPaths::TFolder& TRealPaths::Folder(const std::string& folder) {
  if (const auto found = m_folders.find(folder); found != m_folders.end()) return found->second;
  const std::string parent = ExtractFileDir(folder);
  const std::string name = ExtractFileName(folder);
  if (!parent.empty() && parent != folder && !name.empty() && name != "." && name != "..") {
    TFolder& above = Folder(parent);
    if (above.missing) {
      // With the parent "/out/a/" missing, its subfolder "b" becomes "/out/a/b/". The state
      // listing with no links in it makes IsLink answer false without a system call.
      TFolder missing{above.real + name + "/", 0, TFolder::TKnown::listing, {}, true};
      return m_folders.emplace(folder, std::move(missing)).first->second;
    }
  }
  std::error_code ec;
  const std::string real = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec).string();
  TFolder made{WithDelimiter(real), 0, TFolder::TKnown::nothing, {}, false};
  struct stat st {};
  // Only ENOENT proves the folder absent. After another error, such as EACCES, the state stays
  // open and IsLink asks about the names itself.
  if (!ec && ::stat(real.c_str(), &st) != 0 && errno == ENOENT) {
    made.missing = true;
    made.known = TFolder::TKnown::listing;
  }
  return m_folders.emplace(folder, std::move(made)).first->second;
}

bool TRealPaths::IsLink(TFolder& folder, const std::string& name) {
  // A folder asked about a few times is listed once instead of an lstat
  // per name; a folder that is not there holds no links.
  constexpr int kListFrom = 4;
  using TKnown = TFolder::TKnown;
  // The first three questions each cost an lstat; the fourth lists the folder. The count stops
  // once the state has left nothing.
  if (folder.known == TKnown::nothing && ++folder.lookups >= kListFrom) {
    // Cleared so that an ENOENT left over from an earlier call is not taken for this folder being
    // absent.
    errno = 0;
    if (ListFolderLinks(folder.real, folder.links) || errno == ENOENT || errno == ENOTDIR) {
      folder.known = TKnown::listing;
    } else {
      folder.known = TKnown::perName;
    }
  }
  if (folder.known == TKnown::listing) {
    if (folder.links.links.contains(name)) return true;
    if (!folder.links.unknown.contains(name)) return false;
  }
  struct stat st {};
  return ::lstat((folder.real + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TRunLayout RunLayoutOf(const TRunFolders& folders, bool inPlace) {
  TRunLayout layout{folders, inPlace, {}, {}, false, {}};
  TRealPaths real;
  // The added "/." gives TRealPaths::Of a last name of ".", so the folder itself is resolved in
  // full, links included. An empty source text would end up as "/", a prefix of every absolute
  // path, which is why InSourceTree tests the typed text first.
  layout.source = WithDelimiter(real.Of(TextToPath(folders.source) + "/."));
  if (!folders.destination.empty()) {
    layout.destination = WithDelimiter(real.Of(TextToPath(folders.destination) + "/."));
    // Both strings end in "/", so the prefix test compares whole names: "/p/src2/" does not lie
    // inside "/p/src/".
    layout.destinationInside = layout.destination != layout.source && layout.destination.starts_with(layout.source);
  }
  return layout;
}

bool SameFolder(UStringView a, UStringView b) {
  if (a == b) return true;
  const std::string pa = TextToPath(a), pb = TextToPath(b);
  return DirectoryExists(pa) && DirectoryExists(pb) && SameFile(pa, pb);
}

// The layout is copied, so its lists must be filled in before the gate is made.
TWriteGate::TWriteGate(const TRunLayout& layout) : m_layout(layout) {}

TWriteGate::TWriteGate(const TRunLayout& layout, const TStringGrid& grid) : TWriteGate(layout) {
  UStringView previous;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const UStringView file = grid.CellView(colFile, row);
    // Rows of one file stand together, so comparing with the row before saves repeated
    // resolutions. A repeat further down changes nothing, as the set and the map keep one entry.
    if (file.empty() || SameText(file, previous)) continue;
    previous = file;
    AddListed(file);
  }
}

TWriteGate::TWriteGate(const TRunLayout& layout, std::span<const UString> listedFiles) : TWriteGate(layout) {
  m_unresolved = listedFiles;
}

const std::unordered_set<std::string>& TWriteGate::Listed() {
  for (const UString& file : m_unresolved)
    if (!file.empty()) AddListed(file);
  m_unresolved = {};
  return m_listed;
}

void TWriteGate::AddListed(UStringView file) {
  std::string native = TextToPath(file);
  std::string real = m_real.Of(native);
  m_listed.insert(real);
  m_listedReal.emplace(std::move(native), std::move(real));
}

std::unordered_set<std::string> ReadWrittenRecord(const std::string& destination) {
  std::unordered_set<std::string> paths;
  std::string bytes;
  // No readable record means no known paths, and DecideCopy then refuses to replace a file in a
  // destination inside the source.
  if (!ReadFileBytes(WithDelimiter(destination) + kWrittenRecord, bytes, std::size_t{1} << 30)) return paths;
  // For the bytes "a.c", NUL, "b/c.h", NUL, "d" this yields "a.c" and "b/c.h" and drops "d".
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;  // a path cut short is no path
    paths.insert(bytes.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

bool TWriteGate::InSourceTree(const std::string& real) const {
  // No source folder named: there is no source tree.
  if (m_layout.folders.source.empty()) return false;
  if (!WithDelimiter(real).starts_with(m_layout.source)) return false;
  return !(m_layout.destinationInside && WithDelimiter(real).starts_with(m_layout.destination));
}

// The order of the tests matters: the file's own place comes first, since in an in-place run it is
// both listed and inside the source tree, and the later tests would refuse it.
std::optional<TRefusal> TWriteGate::DecideCopy(UStringView sourcePath) {
  const std::string target = DestinationCopy(m_layout.folders.source, m_layout.folders.destination, sourcePath);
  const std::string real = m_real.Of(target);
  const auto refusal = [&](TRefusalKind kind) { return TRefusal{kind, UString(sourcePath), PathToText(target)}; };
  const std::string source = TextToPath(sourcePath);
  // Called before the lookup below, because Listed is what fills m_listedReal when the files were
  // given as a span.
  const std::unordered_set<std::string>& listedReals = Listed();
  const auto listed = m_listedReal.find(source);
  if (real == (listed != m_listedReal.end() ? listed->second : m_real.Of(source))) {
    if (m_layout.inPlace) return std::nullopt;
    return refusal(TRefusalKind::TargetIsListed);
  }
  if (listedReals.contains(real)) return refusal(TRefusalKind::TargetIsListed);
  if (InSourceTree(real)) return refusal(TRefusalKind::TargetInSource);
  if (std::ranges::find(m_layout.lists, real) != m_layout.lists.end()) return refusal(TRefusalKind::TargetIsList);
  // A destination inside the source: what is there already was found in
  // the source tree, unless a run wrote it.
  if (m_layout.destinationInside && real.starts_with(m_layout.destination)) {
    struct stat st {};
    // A folder already there passes, since copies go into it; anything else found at the target
    // needs an entry in the record.
    if (::lstat(real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      // Read once per gate. AddToWrittenRecord writes the file anew and leaves this copy as it
      // was.
      if (!m_written) m_written = ReadWrittenRecord(m_layout.destination);
      if (!m_written->contains(real.substr(m_layout.destination.size()))) return refusal(TRefusalKind::TargetNotWritten);
    }
  }
  return std::nullopt;
}

// This only asks and writes nothing; CopyPlace decides on each copy again when it is written.
// Unticked rows do not touch `previous`, so a file is asked about once however its ticked rows are
// spaced.
std::optional<TRefusal> TWriteGate::DecideTickedTargets(const TStringGrid& grid) {
  UStringView previous;
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (!grid.CellEquals(colCheck, row, u"1")) continue;
    const UStringView file = grid.CellView(colFile, row);
    if (file.empty() || SameText(file, previous)) continue;
    previous = file;
    if (auto refusal = DecideCopy(file)) return refusal;
  }
  return std::nullopt;
}

std::optional<TRefusal> TWriteGate::DecideNamed(TWriteKind kind, const std::string& path) {
  const std::string target = OutputTarget(path);
  // A link loop or the like fails when the file is written, with its reason.
  if (target.empty()) return std::nullopt;
  const std::string real = m_real.Of(target);
  const UString pathText = PathToText(path);
  // A listed file exists (it was read), so a place where nothing is cannot
  // be one: the listed files are resolved only when it matters.
  struct stat st {};
  const bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && Listed().contains(real)) return TRefusal{TRefusalKind::SavedOverSource, pathText, pathText};
  if (!m_layout.destination.empty() && !m_layout.inPlace && WithDelimiter(real).starts_with(m_layout.destination)) {
    // Below the destination: is it where a listed file's copy goes?
    const UString relative = PathToText(real.substr(m_layout.destination.size()));
    // With source "/p/src/" and destination "/p/out/", saving to "/p/out/a.c" looks at
    // "/p/src/a.c" and is refused if that is a listed file, even when no copy has been written
    // yet.
    const std::string sourceSide = m_real.Of(m_layout.source + TextToPath(relative));
    struct stat source {};
    if (::stat(sourceSide.c_str(), &source) == 0 && Listed().contains(sourceSide))
      return TRefusal{TRefusalKind::SavedOverTarget, pathText, pathText};
  }
  if (!InSourceTree(real) || !exists || !S_ISREG(st.st_mode)) return std::nullopt;
  // The program's own file of this kind may be replaced.
  if (kind == TWriteKind::Settings || (kind == TWriteKind::CheckList && IsEarlierCheckList(real))) return std::nullopt;
  return TRefusal{TRefusalKind::SavedOverSource, pathText, pathText};
}

std::optional<TRefusal> TWriteGate::Decide(const TWriteAim& aim) {
  switch (aim.kind) {
    case TWriteKind::Copy:
      return DecideCopy(aim.source);
    case TWriteKind::RunFile: {
      // The delimiter lets the destination folder itself match m_layout.destination, which ends in
      // "/"; MakeDestinationFolder asks for exactly that path.
      const std::string real = WithDelimiter(m_real.Of(aim.path));
      const std::string name = ExtractFileName(aim.path);
      // In the source tree only the run's own names, and the destination
      // folder where none is yet (an in-place run writes neither).
      const bool own = IsScratchName(name) || name == kWrittenRecord ||
                       (real == m_layout.destination && !DirectoryExists(real));
      // Below a destination strictly inside the source, InSourceTree already answers false. `own`
      // therefore matters only where the destination is the source folder or contains it.
      if (!m_layout.destination.empty() && real.starts_with(m_layout.destination) && (own || !InSourceTree(real)))
        return std::nullopt;
      const UString text = PathToText(aim.path);
      return TRefusal{TRefusalKind::TargetInSource, text, text};
    }
    case TWriteKind::CheckList:
    case TWriteKind::Settings:
    case TWriteKind::Exclusion:
      return DecideNamed(aim.kind, aim.path);
  }
  return std::nullopt;
}

TWriteGate::~TWriteGate() = default;

TFolderTree* TWriteGate::Tree(TIoError* error) {
  if (m_tree) return m_tree.get();
  // A failed open leaves m_tree null, so the next write tries again.
  m_tree = TFolderTree::Open(m_layout.destination, error);
  // In place the folders are the source's: nothing there is removed.
  if (m_tree && !m_layout.inPlace)
    m_tree->SweepLeftovers([this](const std::string& path) {
      if (m_leftoverRemoved) m_leftoverRemoved(path);
    });
  return m_tree.get();
}

namespace {

// A refusal as the reason a write failed.
void SetRefusal(TIoError* error, const TRefusal& refusal) {
  if (error) *error = {TextToPath(refusal.target), EPERM, ToUtf8(RefusalText(refusal))};
}

}  // namespace

std::optional<std::string> TWriteGate::CopyPlace(UStringView source, TIoError* error) {
  if (const auto refusal = DecideCopy(source)) {
    SetRefusal(error, *refusal);
    return std::nullopt;
  }
  std::string relative = RelativeToSource(m_layout.folders.source, source);
  if (relative.empty()) {
    if (error) *error = {TextToPath(source), EINVAL, {}};
    return std::nullopt;
  }
  return relative;
}

bool TWriteGate::WriteCopy(UStringView source, const TByteSource& produce, std::optional<unsigned> mode,
                           TIoError* error, const struct timespec* times) {
  const auto place = CopyPlace(source, error);
  // Tree is asked only once the copy is accepted, so a refusal neither opens nor sweeps the
  // destination. The step that fails reports through `error`. The other copy methods follow the
  // same pattern.
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->WriteFile(*place, produce, mode, error, times);
}

bool TWriteGate::MoveToCopy(UStringView source, const std::string& staged, TIoError* error) {
  const auto place = CopyPlace(source, error);
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->MoveFileIn(staged, *place, error);
}

bool TWriteGate::MoveFolderToCopy(UStringView source, const std::string& staged, TIoError* error) {
  const auto place = CopyPlace(source, error);
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->MoveFolderIn(staged, *place, error);
}

bool TWriteGate::MakeCopyFolder(UStringView source, TIoError* error) {
  const auto place = CopyPlace(source, error);
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->MakeFolder(*place, error);
}

bool TWriteGate::MakeCopyLink(UStringView source, const std::string& text, const struct timespec* times,
                              TIoError* error) {
  const auto place = CopyPlace(source, error);
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->MakeLink(*place, text, error, times);
}

bool TWriteGate::SetCopyFolderModeAndTimes(UStringView source, unsigned mode, const struct timespec* times,
                                           TIoError* error) {
  const auto place = CopyPlace(source, error);
  TFolderTree* tree = place ? Tree(error) : nullptr;
  return tree && tree->SetFolderModeAndTimes(*place, mode, times, error);
}

bool TWriteGate::MakeDestinationFolder(TIoError* error) {
  const std::string destination = TextToPath(m_layout.folders.destination);
  if (DirectoryExists(destination)) return true;
  // The real path is decided on, the typed one is made. While the folder is missing, Decide
  // accepts it as the run's own name.
  if (const auto refusal = Decide(TWriteAim::At(TWriteKind::RunFile, m_layout.destination))) {
    SetRefusal(error, *refusal);
    return false;
  }
  return ForceDirectories(destination, error);
}

std::vector<std::string> TWriteGate::RemoveLeftovers(const std::string& folder) {
  // Qualified because the member of the same name hides the free function. The callback answers
  // true only for paths where Decide lets a run file go.
  return larkspire::RemoveLeftovers(folder, [this](const std::string& path) {
    return !Decide(TWriteAim::At(TWriteKind::RunFile, path));
  });
}

bool TWriteGate::AddToWrittenRecord(const std::vector<std::string>& paths, TIoError* error) {
  if (const auto refusal = Decide(TWriteAim::At(TWriteKind::RunFile, m_layout.destination + kWrittenRecord))) {
    SetRefusal(error, *refusal);
    return false;
  }
  // The file is replaced whole, so the recorded paths are read back and written first; losing them
  // would make later runs refuse to replace the files they name.
  std::unordered_set<std::string> known = ReadWrittenRecord(m_layout.destination);
  std::string bytes;
  for (const std::string& path : known) (bytes += path) += '\0';
  bool added = false;
  for (const std::string& path : paths) {
    // The insert fails for a path already in the record or given twice.
    if (!known.insert(path).second) continue;
    (bytes += path) += '\0';
    added = true;
  }
  if (!added) return true;
  TFolderTree* tree = Tree(error);
  // The callback reads this view of `bytes`, which must live until WriteFile returns.
  const std::string_view all(bytes);
  return tree && tree->WriteFile(kWrittenRecord, [all](const TByteSink& sink) { return sink(all); }, std::nullopt, error);
}

bool TWriteGate::WriteNamedFile(TWriteKind kind, const std::string& path, const TByteSource& produce,
                                TIoError* error) {
  if (const auto refusal = Decide(TWriteAim::At(kind, path))) {
    SetRefusal(error, *refusal);
    return false;
  }
  return WriteUserFile(path, produce, error);
}

UString RefusalText(const TRefusal& refusal) {
  namespace msg = messages;
  switch (refusal.kind) {
    case TRefusalKind::TargetInSource:
      return FormatMessage(msg::kTargetInSource, {refusal.file, refusal.target}) + msg::kAbortedSuffix;
    case TRefusalKind::TargetIsListed:
      return FormatMessage(msg::kTargetIsSource, {refusal.file, refusal.target}) + msg::kAbortedSuffix;
    case TRefusalKind::TargetNotWritten:
      return FormatMessage(msg::kTargetNotWritten, {refusal.file, refusal.target}) + msg::kAbortedSuffix;
    case TRefusalKind::TargetIsList:
      return FormatMessage(msg::kTargetIsList, {refusal.file, refusal.target}) + msg::kAbortedSuffix;
    case TRefusalKind::SavedOverSource:
      return FormatMessage(msg::kSavedOverSource, {refusal.file});
    case TRefusalKind::SavedOverTarget:
      return FormatMessage(msg::kSavedOverTarget, {refusal.file});
  }
  return {};
}

}  // namespace larkspire
