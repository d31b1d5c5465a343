/*
 * Creates, replaces, moves and examines entries below a root folder, working from open descriptors
 * instead of full paths. Each operation on an entry first goes through Parent, which walks the
 * folders and yields a descriptor and the last name for the system calls to act on. New files and
 * links are built under a temporary name and put in place by Replace. The last folder walked to
 * stays open as a cache, so a descriptor from Parent is good only until a later call walks
 * elsewhere.
 */
#include "platform/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_detail.h"

namespace larkspire {

using namespace files_detail;

namespace {

// O_NOFOLLOW guards only the last name of a path, so each openat with these flags must be given a
// single name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A name the walk may take: not empty, not "." or "..".
bool PlainName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

std::unique_ptr<TFolderTree> TFolderTree::Open(const std::string& root, TIoError* error) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    files_detail::SetError(error, root, errno);
    return nullptr;
  }
  return std::unique_ptr<TFolderTree>(new TFolderTree(fd, WithDelimiter(root)));
}

TFolderTree::~TFolderTree() {
  if (m_lastFd >= 0) ::close(m_lastFd);
  ::close(m_root);
}

void TFolderTree::SetError(TIoError* error, std::string_view relative, int code) const {
  files_detail::SetError(error, m_rootPath + std::string(relative), code);
}

void TFolderTree::Sweep(int fd, std::string_view folder) {
  if (!m_swept || !m_sweptFolders.emplace(folder).second) return;
  // closedir closes the descriptor given to fdopendir, so the listing gets one of its own and `fd`
  // stays open for the tree.
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  // Must spell paths just as WriteFile registers them, or IsPendingTemp would miss a write in
  // progress: root "/out/" and folder "a/b" give "/out/a/b/".
  const std::string prefix = m_rootPath + (folder.empty() ? std::string() : std::string(folder) + "/");
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Files only: a staging folder lies in the root, and goes when the
    // destination is taken.
    if (name.starts_with(kStagingPrefix) || !IsScratchName(name) || IsPendingTemp(prefix + name)) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlinkat(fd, name.c_str(), 0) == 0) m_swept(prefix + name);
  }
  ::closedir(dir);
}

// "a/b/c.txt" splits into folder "a/b" and leaf "c.txt"; a name without "/" lies in the root. "a/"
// has an empty leaf and fails with EINVAL.
int TFolderTree::Parent(std::string_view relative, bool make, std::string& leaf, TIoError* error) {
  const std::size_t slash = relative.rfind(kPathDelim);
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
  leaf = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (!PlainName(leaf)) {
    SetError(error, relative, EINVAL);
    return -1;
  }
  if (folder.empty()) {
    Sweep(m_root, folder);
    return m_root;
  }
  // No new walk is made, so this is still the folder opened earlier, even if its name has since
  // been given to another.
  if (m_lastFd >= 0 && folder == m_lastFolder) return m_lastFd;
  int fd = m_root;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = folder.find(kPathDelim, at);
    const std::string name(folder.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    const std::string_view walked = folder.substr(0, end);
    int next = PlainName(name) ? ::openat(fd, name.c_str(), kFolderFlags) : -1;
    if (next < 0 && !PlainName(name)) errno = EINVAL;
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST means something took the name since the openat above; opening it with O_NOFOLLOW
      // settles whether it is a real folder.
      if (::mkdirat(fd, name.c_str(), 0777) == 0 || errno == EEXIST) next = ::openat(fd, name.c_str(), kFolderFlags);
    }
    // Saved before close can change errno. Folders passed on the way are closed as the walk goes
    // on, but m_root has to stay open.
    const int failure = errno;
    if (fd != m_root) ::close(fd);
    if (next < 0) {
      // A link where a folder should be is refused as one.
      SetError(error, walked, failure == ELOOP ? ENOTDIR : failure);
      return -1;
    }
    fd = next;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  // The cache changes only after a full walk, so a failed one leaves the former folder usable.
  if (m_lastFd >= 0) ::close(m_lastFd);
  m_lastFd = fd;
  m_lastFolder = std::string(folder);
  Sweep(fd, folder);
  return fd;
}

// Failures of the caller's earlier steps come in through `failure`, so the clean-up is in one
// place. The rename swaps the name in one step: readers find the old entry or the finished one.
bool TFolderTree::Replace(int parent, const std::string& temp, const std::string& leaf, int failure,
                          std::string_view relative, TIoError* error) const {
  if (failure == 0 && ::renameat(parent, temp.c_str(), parent, leaf.c_str()) != 0) failure = errno;
  if (failure == 0) return true;
  ::unlinkat(parent, temp.c_str(), 0);
  SetError(error, relative, failure);
  return false;
}

bool TFolderTree::Stat(std::string_view relative, struct stat& st) {
  std::string leaf;
  const int parent = Parent(relative, false, leaf, nullptr);
  return parent >= 0 && ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TFolderTree::MakeFolder(std::string_view relative, TIoError* error) {
  std::string leaf;
  const int parent = Parent(relative, true, leaf, error);
  if (parent < 0) return false;
  if (::mkdirat(parent, leaf.c_str(), 0777) == 0) return true;
  struct stat st {};
  if (errno == EEXIST && ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return true;
  // errno is still EEXIST when the name is taken by something other than a folder, a link to a
  // folder included.
  SetError(error, relative, errno == EEXIST ? ENOTDIR : errno);
  return false;
}

bool TFolderTree::WriteFile(std::string_view relative, const TByteSource& produce, std::optional<unsigned> mode,
                            TIoError* error, const struct timespec* times) {
  std::string leaf;
  const int parent = Parent(relative, true, leaf, error);
  if (parent < 0) return false;
  struct stat st {};
  const bool replaces = ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && S_ISDIR(st.st_mode)) {
    SetError(error, relative, EISDIR);
    return false;
  }
  const std::string temp = TempName(leaf);
  const std::size_t slash = relative.rfind(kPathDelim);
  // Registered before the file is created and released only after Replace has renamed or removed
  // it. For "a/b.txt" the middle part is "a/", for "b.txt" it is empty.
  const TPendingTemp pending(m_rootPath + std::string(relative.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) +
                             temp);
  // Owner-only until the final mode is set.
  const int fd = ::openat(parent, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, relative, errno);
    return false;
  }
  const mode_t finalMode =
      mode ? static_cast<mode_t>(*mode) : (replaces && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode());
  int failure = ProduceInto(fd, produce);
  if (failure == 0 && ::fchmod(fd, finalMode) != 0) failure = errno;
  // Times come after the bytes, since writing would move the modification time again.
  if (failure == 0 && times && ::futimens(fd, times) != 0) failure = errno;
  // close can report a late write error, which must stop the rename; an earlier failure is the one
  // kept.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return Replace(parent, temp, leaf, failure, relative, error);
}

bool TFolderTree::MoveFileIn(const std::string& from, std::string_view relative, TIoError* error) {
  std::string leaf;
  const int parent = Parent(relative, true, leaf, error);
  if (parent < 0) return false;
  struct stat st {};
  if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    SetError(error, relative, EISDIR);
    return false;
  }
  if (::renameat(AT_FDCWD, from.c_str(), parent, leaf.c_str()) == 0) return true;
  if (errno != EXDEV) {
    SetError(error, relative, errno);
    return false;
  }
  // Only EXDEV gets here. The file is read whole into memory and rewritten with its permission
  // bits; `from` is unlinked only once the copy is in place.
  std::string bytes;
  if (::stat(from.c_str(), &st) != 0 || !ReadFileBytes(from, bytes, static_cast<std::size_t>(-1) / 2)) {
    files_detail::SetError(error, from, errno);
    return false;
  }
  const std::string_view all(bytes);
  if (!WriteFile(relative, [all](const TByteSink& sink) { return sink(all); }, st.st_mode & 07777, error)) return false;
  ::unlink(from.c_str());
  return true;
}

bool TFolderTree::MoveFolderIn(const std::string& from, std::string_view relative, TIoError* error) {
  std::string leaf;
  const int parent = Parent(relative, true, leaf, error);
  if (parent < 0) return false;
  // A plain rename would silently replace an empty folder; this one fails with EEXIST. Nothing is
  // copied as in MoveFileIn, so a move across file systems fails.
  if (::renameat2(AT_FDCWD, from.c_str(), parent, leaf.c_str(), RENAME_NOREPLACE) == 0) return true;
  SetError(error, relative, errno);
  return false;
}

bool TFolderTree::MakeLink(std::string_view relative, const std::string& text, TIoError* error,
                           const struct timespec* times) {
  std::string leaf;
  const int parent = Parent(relative, true, leaf, error);
  if (parent < 0) return false;
  // symlinkat cannot replace an existing name, hence the temporary link and the rename. A folder
  // at `leaf` makes the rename fail, and the temporary link is removed.
  const std::string temp = TempName(leaf);
  int failure = ::symlinkat(text.c_str(), parent, temp.c_str()) == 0 ? 0 : errno;
  if (failure == 0 && times && ::utimensat(parent, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) failure = errno;
  return Replace(parent, temp, leaf, failure, relative, error);
}

// Call it after the folder's contents are written: adding entries moves its modification time, and
// a mode without owner write can stop them being made.
bool TFolderTree::SetFolderModeAndTimes(std::string_view relative, unsigned mode, const struct timespec* times,
                                        TIoError* error) {
  std::string leaf;
  const int parent = Parent(relative, false, leaf, error);
  if (parent < 0) return false;
  const int fd = ::openat(parent, leaf.c_str(), kFolderFlags);
  int failure = fd < 0 ? errno : 0;
  if (failure == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) failure = errno;
  if (failure == 0 && times && ::futimens(fd, times) != 0) failure = errno;
  if (fd >= 0) ::close(fd);
  if (failure == 0) return true;
  SetError(error, relative, failure == ELOOP ? ENOTDIR : failure);
  return false;
}

}  // namespace larkspire
