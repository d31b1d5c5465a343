/*
 * Decides which paths a run may write, by comparing real paths as strings. RunLayoutOf resolves
 * the two typed folders once; TWriteRules keeps a copy of that layout and passes targets, sources
 * and listed files through one TRealPaths cache, so that equality and prefix tests are enough.
 * Each check tries its rules in a fixed order and gives back the first refusal that applies, or
 * nothing, and RefusalText turns a refusal into a message. The written record carries knowledge
 * from one run to the next, for a destination that lies inside the source.
 */
#include "convert/write_rules.h"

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
  // Encoded once and compared as raw bytes, so the candidate file is never decoded. A file shorter
  // than this heading cannot compare equal.
  static const std::string head = EncodeCp932(u"\"実行\",\"チェック\",\"ファイル名\",");
  std::string bytes;
  return ReadFileBytes(path, bytes, head.size()) && bytes == head;
}

}  // namespace

// Resolves the folder part through the cache and appends the name, so "/a/b/c.txt" and
// "/a/b/d.txt" share the resolution of "/a/b".
std::string TRealPaths::Of(const std::string& path) {
  std::error_code ec;
  const std::string folder = ExtractFileDir(path);
  const std::string name = ExtractFileName(path);
  // Such a path has no plain last name to append to a folder, so it is resolved whole and not
  // cached. RunLayoutOf takes this branch on purpose by ending its folders in "/.".
  if (folder.empty() || name.empty() || name == "." || name == "..") {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
  }
  TFolder& resolved = Folder(folder);
  std::string real = resolved.real + name;
  // Only a link at the end needs more than the folder's resolution.
  if (IsLink(resolved, name)) real = std::filesystem::weakly_canonical(real, ec).string();
  return real;
}

// Entries are keyed by the folder as spelled and kept as long as the object lives. The returned
// reference stays valid while more folders are added, since an unordered_map does not move its
// elements; the recursion and IsLink's counting depend on that.
TRealPaths::TFolder& TRealPaths::Folder(const std::string& folder) {
  if (const auto found = m_folders.find(folder); found != m_folders.end()) return found->second;
  const std::string parent = ExtractFileDir(folder);
  const std::string name = ExtractFileName(folder);
  if (!parent.empty() && parent != folder && !name.empty() && name != "." && name != "..") {
    TFolder& above = Folder(parent);
    // With "/src/new" missing, "/src/new/sub" becomes the parent's real path plus "sub/". It is
    // marked as listed with no links, so IsLink answers false for its names without a system call.
    if (above.missing) {
      TFolder missing{above.real + name + "/", 0, TFolder::TKnown::listing, {}, true};
      return m_folders.emplace(folder, std::move(missing)).first->second;
    }
  }
  std::error_code ec;
  const std::string real = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec).string();
  TFolder made{WithDelimiter(real), 0, TFolder::TKnown::nothing, {}, false};
  struct stat st {};
  // Only ENOENT proves the folder absent. After another error it stays unknown and its names are
  // still asked about.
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
  // The first three names cost one lstat each and the fourth tries the listing. The counter stops
  // once the folder's state is settled.
  if (folder.known == TKnown::nothing && ++folder.lookups >= kListFrom) {
    // Cleared first so that an old ENOENT is not taken for the reason the listing failed. A folder
    // that is absent or no directory counts as an empty listing; another failure means lstat for
    // each name from then on.
    errno = 0;
    if (ListFolderLinks(folder.real, folder.links) || errno == ENOENT || errno == ENOTDIR) {
      folder.known = TKnown::listing;
    } else {
      folder.known = TKnown::perName;
    }
  }
  if (folder.known == TKnown::listing) {
    if (folder.links.links.contains(name)) return true;
    // The listing could not tell what the names in `unknown` are, so these alone go on to lstat.
    if (!folder.links.unknown.contains(name)) return false;
  }
  struct stat st {};
  return ::lstat((folder.real + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The trailing "/" on both folders makes the prefix tests exact: "/a/src/" is no prefix of
// "/a/src2/". Source "/a/src/" with destination "/a/src/out/" sets destinationInside; equal
// folders do not.
TRunLayout RunLayoutOf(const TRunFolders& folders, bool inPlace) {
  TRunLayout layout{folders, inPlace, {}, {}, false, {}};
  TRealPaths real;
  layout.source = WithDelimiter(real.Of(TextToPath(folders.source) + "/."));
  if (!folders.destination.empty()) {
    layout.destination = WithDelimiter(real.Of(TextToPath(folders.destination) + "/."));
    layout.destinationInside = layout.destination != layout.source && layout.destination.starts_with(layout.source);
  }
  return layout;
}

// Equal texts match even when no such folder exists. Two different spellings match only if both
// folders are there.
bool SameFolder(UStringView a, UStringView b) {
  if (a == b) return true;
  const std::string pa = TextToPath(a), pb = TextToPath(b);
  return DirectoryExists(pa) && DirectoryExists(pb) && SameFile(pa, pb);
}

TWriteRules::TWriteRules(const TRunLayout& layout) : m_layout(layout) {}

TWriteRules::TWriteRules(const TRunLayout& layout, const TStringGrid& grid) : TWriteRules(layout) {
  UStringView previous;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const UStringView file = grid.CellView(colFile, row);
    // Neighbouring rows of one file are resolved once. A file that turns up again further down is
    // only resolved again, as the set and the map ignore duplicates.
    if (file.empty() || SameText(file, previous)) continue;
    previous = file;
    AddListed(file);
  }
}

TWriteRules::TWriteRules(const TRunLayout& layout, std::span<const UString> listedFiles) : TWriteRules(layout) {
  m_unresolved = listedFiles;
}

// Resolves the files still waiting and then empties the span, so later calls return the set at
// once. Rules built from a grid have nothing waiting.
const std::unordered_set<std::string>& TWriteRules::Listed() {
  for (const UString& file : m_unresolved)
    if (!file.empty()) AddListed(file);
  m_unresolved = {};
  return m_listed;
}

// Fills two indexes: the set answers whether a real path is a listed file, the map gives the real
// path for a file as spelled. Two spellings of one file make two map entries but one set entry.
void TWriteRules::AddListed(UStringView file) {
  std::string native = TextToPath(file);
  std::string real = m_real.Of(native);
  m_listed.insert(real);
  m_listedReal.emplace(std::move(native), std::move(real));
}

std::unordered_set<std::string> ReadWrittenRecord(const std::string& destination) {
  std::unordered_set<std::string> paths;
  std::string bytes;
  if (!ReadFileBytes(WithDelimiter(destination) + kWrittenRecord, bytes, std::size_t{1} << 30)) return paths;
  // Bytes "a", NUL, "b/c", NUL, "d" give the paths "a" and "b/c".
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;  // a path cut short is no path
    paths.insert(bytes.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

// The file is replaced, not appended to, so the known paths are written out again before the new
// ones. Inserting into `known` also drops repeats within `paths`; when nothing is new, the file is
// left alone and the call succeeds.
bool AddToWrittenRecord(const std::string& destination, const std::vector<std::string>& paths, TIoError* error) {
  std::unordered_set<std::string> known = ReadWrittenRecord(destination);
  std::string bytes;
  for (const std::string& path : known) (bytes += path) += '\0';
  bool added = false;
  for (const std::string& path : paths) {
    if (!known.insert(path).second) continue;
    (bytes += path) += '\0';
    added = true;
  }
  if (!added) return true;
  return WriteFileAtomic(WithDelimiter(destination) + kWrittenRecord, std::string_view(bytes), std::nullopt, error);
}

// With source "/a/src/" and destination "/a/src/out/", "/a/src/x.c" is in the tree and
// "/a/src/out/x.c" is not. The delimiter added in the first test makes the source folder itself
// count.
bool TWriteRules::InSourceTree(const std::string& real) const {
  if (!WithDelimiter(real).starts_with(m_layout.source)) return false;
  return !(m_layout.destinationInside && real.starts_with(m_layout.destination));
}

std::optional<TRefusal> TWriteRules::CheckTarget(UStringView sourcePath) {
  const std::string target = DestinationCopy(m_layout.folders.source, m_layout.folders.destination, sourcePath);
  const std::string real = m_real.Of(target);
  const auto refusal = [&](TRefusalKind kind) { return TRefusal{kind, UString(sourcePath), PathToText(target)}; };
  const std::string source = TextToPath(sourcePath);
  // Must come before the lookup in m_listedReal, because Listed() is what fills that map for files
  // given as a span.
  const std::unordered_set<std::string>& listedReals = Listed();
  const auto listed = m_listedReal.find(source);
  // The file's own path is tested before the listed files; otherwise an in-place run would be
  // refused for every file it converts.
  if (real == (listed != m_listedReal.end() ? listed->second : m_real.Of(source))) {
    if (m_layout.inPlace) return std::nullopt;
    return refusal(TRefusalKind::TargetIsListed);
  }
  // Catches a copy that lands on a different listed file, for instance through a link in the
  // destination that leads back to the source.
  if (listedReals.contains(real)) return refusal(TRefusalKind::TargetIsListed);
  if (InSourceTree(real)) return refusal(TRefusalKind::TargetInSource);
  if (std::ranges::find(m_layout.lists, real) != m_layout.lists.end()) return refusal(TRefusalKind::TargetIsList);
  // A destination inside the source: what is there already was found in
  // the source tree, unless a run wrote it.
  if (m_layout.destinationInside && real.starts_with(m_layout.destination)) {
    struct stat st {};
    if (::lstat(real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      // Read at most once, so paths recorded after this point do not change the answers of this
      // object.
      if (!m_written) m_written = ReadWrittenRecord(m_layout.destination);
      // The record holds relative paths: "/a/src/out/sub/x.c" is looked up as "sub/x.c".
      if (!m_written->contains(real.substr(m_layout.destination.size()))) return refusal(TRefusalKind::TargetNotWritten);
    }
  }
  return std::nullopt;
}

// `previous` moves only on ticked rows, so unticked rows in between do not cause a second check of
// the same file.
std::optional<TRefusal> TWriteRules::CheckTickedTargets(const TStringGrid& grid) {
  UStringView previous;
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (!grid.CellEquals(colCheck, row, u"1")) continue;
    const UStringView file = grid.CellView(colFile, row);
    if (file.empty() || SameText(file, previous)) continue;
    previous = file;
    if (auto refusal = CheckTarget(file)) return refusal;
  }
  return std::nullopt;
}

std::optional<TRefusal> TWriteRules::CheckListPath(const std::string& listPath) {
  const std::string target = OutputTarget(listPath);
  // A link loop or the like fails when the list is written, with its reason.
  if (target.empty()) return std::nullopt;
  const std::string real = m_real.Of(target);
  const UString pathText = PathToText(listPath);
  // A listed file exists (it was read), so a place where nothing is cannot
  // be one: the listed files are resolved only when it matters.
  struct stat st {};
  const bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && Listed().contains(real)) return TRefusal{TRefusalKind::ListIsSource, pathText, pathText};
  // Skipped in place, where a file's copy is the file itself and the test above has covered it.
  if (!m_layout.destination.empty() && !m_layout.inPlace && WithDelimiter(real).starts_with(m_layout.destination)) {
    // Below the destination: is it where a listed file's copy goes?
    const UString relative = PathToText(real.substr(m_layout.destination.size()));
    // Maps the list's place back to the source side: "/out/sub/x.c" is refused if "/src/sub/x.c"
    // exists and is listed.
    const std::string sourceSide = m_real.Of(m_layout.source + TextToPath(relative));
    struct stat source {};
    if (::stat(sourceSide.c_str(), &source) == 0 && Listed().contains(sourceSide))
      return TRefusal{TRefusalKind::ListIsTarget, pathText, pathText};
  }
  // A new file may be made inside the source tree; only an existing regular file is refused. Its
  // bytes are read last, once the cheaper conditions hold.
  if (InSourceTree(real) && exists && S_ISREG(st.st_mode) && !IsEarlierCheckList(real))
    return TRefusal{TRefusalKind::ListIsSource, pathText, pathText};
  return std::nullopt;
}

// Refusals about the list name one path and carry no suffix; those about a target name both the
// file and the place.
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
    case TRefusalKind::ListIsSource:
      return FormatMessage(msg::kListOverSource, {refusal.file});
    case TRefusalKind::ListIsTarget:
      return FormatMessage(msg::kListOverTarget, {refusal.file});
  }
  return {};
}

}  // namespace larkspire
