#pragma once
// Writes below one folder that never follow a link: the folder is opened
// once, and every path below it is walked one name at a time with
// O_NOFOLLOW. A folder swapped for a link while a run goes on makes the
// write fail, instead of sending it where the link points.

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/files.h"

namespace larkspire {

class TFolderTree {
 public:
  // The tree below existing folder `root` (opened as it is named now);
  // null with `error` set when it cannot be opened as a folder.
  static std::unique_ptr<TFolderTree> Open(const std::string& root, TIoError* error = nullptr);
  ~TFolderTree();
  TFolderTree(const TFolderTree&) = delete;
  TFolderTree& operator=(const TFolderTree&) = delete;

  // The root as opened, with a trailing "/": paths in errors begin so.
  const std::string& Root() const { return m_rootPath; }

  // Every `relative` is names joined by "/", none empty, "." or "..".
  // Folders missing on the way are made (mode 0777 less the mask), and no
  // call follows a link anywhere below the root, the last name included.

  // The folder, made when missing; an existing folder is left as it is.
  bool MakeFolder(std::string_view relative, TIoError* error = nullptr);
  // The file written whole through a temporary file renamed over it, with
  // permission bits `mode` (else those of the file it replaces, else 0666
  // less the mask) and, when given, access and modification times.
  bool WriteFile(std::string_view relative, const TByteSource& produce, std::optional<unsigned> mode,
                 TIoError* error = nullptr, const struct timespec* times = nullptr);
  // Finished file `from` (a path outside the tree, or below it) moved over
  // `relative`; copied and removed when the two lie on different file
  // systems. `from` stays where it was when this fails.
  bool MoveFileIn(const std::string& from, std::string_view relative, TIoError* error = nullptr);
  // Folder `from` moved to `relative`, which must not be there.
  bool MoveFolderIn(const std::string& from, std::string_view relative, TIoError* error = nullptr);
  // A link saying `text` at `relative`, replacing a file or link there,
  // with the link's own times when given.
  bool MakeLink(std::string_view relative, const std::string& text, TIoError* error = nullptr,
                const struct timespec* times = nullptr);
  // An existing folder's permission bits and times.
  bool SetFolderModeAndTimes(std::string_view relative, unsigned mode, const struct timespec* times,
                             TIoError* error = nullptr);
  // Temporary files a killed run left (scratch names, platform/files.h)
  // are removed from each folder the first time a write goes there, and
  // each is handed to `removed`; none when unset.
  void SweepLeftovers(std::function<void(const std::string& path)> removed) { m_swept = std::move(removed); }

  // What is at `relative` now (not following a link there); false when
  // nothing is, or a folder on the way is missing or a link.
  bool Stat(std::string_view relative, struct stat& st);

 private:
  TFolderTree(int fd, std::string root) : m_root(fd), m_rootPath(std::move(root)) {}
  // The folder that holds `relative`'s last name, opened (made on the way
  // when `make`); -1 with `error` set when it cannot be. `leaf` gets the
  // last name. The descriptor belongs to the tree.
  int Parent(std::string_view relative, bool make, std::string& leaf, TIoError* error);
  void SetError(TIoError* error, std::string_view relative, int code) const;
  // Temporary `temp` in folder `parent`, finished unless `failure` says
  // otherwise, renamed over `leaf`; removed, with the error set, when that
  // fails.
  bool Replace(int parent, const std::string& temp, const std::string& leaf, int failure, std::string_view relative,
               TIoError* error) const;

  void Sweep(int fd, std::string_view folder);

  int m_root;
  std::string m_rootPath;
  std::function<void(const std::string&)> m_swept;
  std::unordered_set<std::string> m_sweptFolders;
  // The last folder walked to: files come folder by folder.
  std::string m_lastFolder;
  int m_lastFd = -1;
};

}  // namespace larkspire
