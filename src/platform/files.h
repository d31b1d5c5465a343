#pragma once
// File and folder calls on native paths ("/" separators, bytes as the file
// system gives them).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace larkspire {

inline constexpr char kPathDelim = '/';

// A regular file (or a link to one) exists at `path`.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// `path` itself is a symbolic link (whatever it points to).
bool IsSymbolicLink(const std::string& path);
// Size in bytes; nullopt when the file cannot be examined.
std::optional<std::int64_t> FileSize(const std::string& path);
// Last-write time as local "yyyy/mm/dd HH:MM:SS"; empty when unreadable.
std::string FileAgeText(const std::string& path);
// Last-write time, local, packed as a 32-bit file date-time (date in the
// high 16 bits, time of day in the low 16, two-second resolution): 0 when
// the file does not exist, -1 when its time cannot be read.
std::int32_t FilePackedStamp(const std::string& path);

// What tells one version of a file from another: size, modification time
// to the nanosecond, and the inode. `exists` false when it cannot be
// examined.
struct FileStamp {
  bool exists = false;
  bool regular = false;    // a regular file (not a folder, fifo, socket or device)
  bool directory = false;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  // Status change time: moves on any rewrite, whatever the modification
  // time is set back to.
  std::int64_t changedNs = 0;
  unsigned permissions = 0;  // rwx for owner, group, others
  bool operator==(const FileStamp&) const = default;
};
FileStamp GetFileStamp(const std::string& path);
// The stamp's modification time as local "yyyy/mm/dd HH:MM:SS".
std::string FileAgeText(const FileStamp& stamp);

// A 64-bit digest of `bytes` for telling two versions of a file apart
// within one process (not stable across builds).
std::uint64_t ContentHash(std::string_view bytes);

// Reads at most `limit` bytes. False when the file cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& out, std::size_t limit);

// Why a file operation failed: the path it failed on and the errno value
// (0 when it did not fail).
struct TIoError {
  std::string path;
  int code = 0;
  std::string reason;  // said instead of the errno text when not empty
  explicit operator bool() const { return code != 0; }
  // "PATH: reason (ENAME)".
  std::string Text() const;
};
// The system's reason for `code` with its symbolic name:
// "No space left on device (ENOSPC)".
std::string ErrnoText(int code);

// Creates `path` with all missing parents; true when it exists afterwards.
// On failure `error` (when given) names the part that could not be made.
bool ForceDirectories(const std::string& path, TIoError* error = nullptr);
bool SetCurrentDirectory(const std::string& path);
// Removes `path` when it is an empty folder; false otherwise.
bool RemoveEmptyFolder(const std::string& path);

// Writes `bytes` to a temporary file in the target's folder and renames it
// over `path` when complete, so the target is never left partly written.
// The file gets permission bits `mode` when given, else those of the file
// it replaces, else 0666 less the umask; the temporary file is readable by
// the owner only until then. False (target untouched, temporary removed,
// `error` set when given) on any failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::optional<unsigned> mode = std::nullopt,
                     TIoError* error = nullptr);
// Bytes handed over in pieces: the sink answers false when a write failed;
// a source hands every piece to the sink and answers false when it stopped.
using TByteSink = std::function<bool(std::string_view)>;
using TByteSource = std::function<bool(const TByteSink&)>;
// WriteFileAtomic with the bytes from `produce`.
bool WriteFileAtomic(const std::string& path, const TByteSource& produce, std::optional<unsigned> mode = std::nullopt,
                     TIoError* error = nullptr);

// Writes a whole file at a path: how a caller above this layer has its
// files written (through its checks) by code of this layer.
using TFileWriter = std::function<bool(const std::string& path, const TByteSource& produce, TIoError* error)>;

// Where a file named by the user for output really goes: `path` with a
// symbolic link at its end followed (to its target, which may not exist
// yet). Empty with `error` set for a dangling link whose target's folder
// is missing, or a link loop.
std::string OutputTarget(const std::string& path, TIoError* error = nullptr);
// Writes a file named by the user (an exported list): a regular file is
// replaced whole through a temporary file, a symbolic link is written
// through to its target (the link stays), a fifo or a character device
// (a terminal, /dev/null) is written to as it is. A folder, block device
// or socket is refused, nothing written. False with `error` set on any
// failure.
bool WriteUserFile(const std::string& path, const TByteSource& produce, TIoError* error = nullptr);
// What WriteUserFile would refuse, found without writing: a folder, a block
// device or socket, a link loop, and a missing folder unless
// `folderMayBeMade` (a run about to write may create it). True when it may
// try.
bool UserFileWritable(const std::string& path, TIoError* error = nullptr, bool folderMayBeMade = false);

// Permission bits (rwx for owner, group, others) of the file at `path`.
std::optional<unsigned> FilePermissions(const std::string& path);

// A hidden folder that holds finished files, by number, until they are
// moved into place: for a run that may write only once it knows it will
// go on. Readable by the owner only. Removed with what it still holds when
// destroyed, and by RemovePendingTemporaryFile (one at a time).
// An advisory lock (flock) on a folder, held while this process writes
// into it: a second process is refused it; this process shares it.
class TFolderLock {
 public:
  // The lock on existing `folder`, or null when another process holds it
  // (or the folder cannot be opened). `fresh` tells whether this process
  // took it just now (else it held it already).
  static std::shared_ptr<TFolderLock> Take(const std::string& folder, bool& fresh);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  TFolderLock(int fd, std::string key) : m_fd(fd), m_key(std::move(key)) {}
  int m_fd;
  std::string m_key;
};

// The names of the files and folders a write or a run makes for a while
// and removes again: temporary files and staging folders.
inline constexpr char kStagingPrefix[] = ".larkspire-staging-";
bool IsScratchName(std::string_view name);

// What a run killed outright (no clean-up) left directly in `folder`:
// staging folders and temporary files of this program. Removed; their
// names are returned. Call only while holding the folder's lock, freshly
// taken: no other run then uses them. Each is removed only when
// `mayRemove` agrees.
std::vector<std::string> RemoveLeftovers(const std::string& folder,
                                         const std::function<bool(const std::string&)>& mayRemove);

class TStagingFolder {
 public:
  // Made in existing folder `parent`; Ready() is false when it could not be.
  explicit TStagingFolder(const std::string& parent);
  ~TStagingFolder();
  TStagingFolder(const TStagingFolder&) = delete;
  TStagingFolder& operator=(const TStagingFolder&) = delete;
  bool Ready() const { return !m_path.empty(); }
  // Files are staged by name in numbered folders, one for each folder they
  // are bound for, so that such a folder can be moved into place whole.
  // The path of folder number `folder`, and of file `name` in it.
  std::string FolderName(std::size_t folder) const;
  std::string FileName(std::size_t folder, std::string_view name) const;
  // Writes file `name` of folder number `folder` (made when missing, as
  // ForceDirectories makes one) whole with permission bits `mode`; false
  // (and no file) with `error` set on failure.
  bool Write(std::size_t folder, std::string_view name, std::string_view bytes, unsigned mode,
             TIoError* error = nullptr);

 private:
  std::string m_path;
  std::size_t m_count = 0;  // numbers below this may name folders
  std::optional<unsigned> m_mask;  // the creation mask, when known
};
// Removes the temporary file of a write in progress, if any, and the
// staging folder. Safe to call from a signal handler: the program may end
// right after it.
void RemovePendingTemporaryFile() noexcept;
// Same file (device and inode) at both paths.
bool SameFile(const std::string& a, const std::string& b);

// Path parts. Folder part with / without its trailing separator (a root
// keeps its separator), and the extension from the last "." of the name on
// (empty when the name has none).
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);
bool EndsWithDelimiter(std::string_view path);
// `folder` ending with the separator.
std::string WithDelimiter(std::string folder);

// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder();

// Entries of a folder sorted by name byte-wise; "." and ".." left out.
// Symbolic links to folders are left out. False when the folder cannot be
// listed.
struct DirEntry {
  std::string name;
  bool isDirectory;
};
bool ListDirectory(const std::string& folder, std::vector<DirEntry>& entries);

// The names in a folder that are symbolic links, and those whose kind the
// listing does not tell (to be asked one by one). False, with errno set,
// when the folder cannot be listed.
struct TFolderLinks {
  std::unordered_set<std::string> links;
  std::unordered_set<std::string> unknown;
};
bool ListFolderLinks(const std::string& folder, TFolderLinks& out);

}  // namespace larkspire
