#pragma once
// File and folder calls on native paths ("/" separators, bytes as the file
// system gives them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

inline constexpr char kPathDelim = '/';

// A regular file (or a link to one) exists at `path`.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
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
  bool operator==(const FileStamp&) const = default;
};
FileStamp GetFileStamp(const std::string& path);
// The stamp's modification time as local "yyyy/mm/dd HH:MM:SS".
std::string FileAgeText(const FileStamp& stamp);

// Reads at most `limit` bytes. False when the file cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& out, std::size_t limit);

// Creates `path` with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool SetCurrentDirectory(const std::string& path);

// Writes `bytes` to a temporary file in the target's folder and renames it
// over `path` when complete, so the target is never left partly written.
// False (target untouched, temporary removed) on any failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// Copies `from` to `to` byte for byte through a temporary file and rename.
// Copying a file onto itself succeeds and leaves it untouched.
bool CopyFileAtomic(const std::string& from, const std::string& to);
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

}  // namespace larkspire
