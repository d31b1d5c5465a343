/*
 * Wraps the system's file calls for reading, stamping, listing, locking and writing. A regular
 * file is written to a temporary neighbour and renamed over its target, so readers meet the old
 * content or the new, not a part; paths named by the user first have their links followed, and
 * fifos and character devices are written in place. Global slots of fixed size record the
 * temporaries and one staging folder, so that RemovePendingTemporaryFile can delete them from a
 * signal handler without locks or allocation. Failures travel as errno values, kept before any
 * cleanup call can change them, and reach the caller through SetError.
 */
#include "platform/files.h"

#include "platform/files_detail.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>

namespace larkspire {

namespace {

bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

bool LocalTime(const std::string& path, std::tm& out) {
  struct stat st {};
  if (!StatPath(path, st)) return false;
  const std::time_t t = st.st_mtim.tv_sec;
  return ::localtime_r(&t, &out) != nullptr;
}

}  // namespace

namespace files_detail {

// A write may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On failure errno is still that of the write, which
// ProduceInto and TStagingFolder::Write read.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string TempName(const std::string& name) {
  static std::mutex mutex;
  static std::mt19937_64 rng{std::random_device{}()};
  unsigned long long value = 0;
  {
    const std::lock_guard lock(mutex);
    value = rng();
  }
  // The suffix is 31 characters (11 of marker, 16 hex digits, 4 of ending) and fills the buffer
  // exactly with its terminator; a longer marker needs a larger one.
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".larkspire-%016llx.tmp", value);
  // Cutting the name at 100 bytes keeps the result at 132 at most, within the usual limit of 255
  // for a file name. IsScratchName recognises this shape, so the two must change together.
  return "." + name.substr(0, 100) + suffix;
}

std::string TempNameBeside(const std::string& path) { return ExtractFilePath(path) + TempName(ExtractFileName(path)); }

// The temporary files being written right now, for a signal handler to
// remove. A slot is claimed by setting its state to 1 (being filled), then
// 2 (holds a name); the handler only reads slots in state 2.
struct TPendingSlot {
  std::atomic<int> state{0};
  char name[PATH_MAX + 1]{};
};
std::array<TPendingSlot, 8> g_pending;

TPendingTemp::TPendingTemp(const std::string& name) {
  // A name too long for a slot, or one that finds all eight taken, is simply not registered: the
  // write goes on, but a signal handler will not remove that file.
  if (name.size() > PATH_MAX) return;
  for (TPendingSlot& slot : g_pending) {
    int expected = 0;
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    // Stored after the copy, so that state 2 promises a complete name to the handler and to
    // IsPendingTemp.
    slot.state.store(2);
    m_slot = &slot;
    return;
  }
}

bool IsPendingTemp(const std::string& path) {
  for (const TPendingSlot& slot : g_pending)
    if (slot.state.load() == 2 && path == slot.name) return true;
  return false;
}

TPendingTemp::~TPendingTemp() {
  if (m_slot) m_slot->state.store(0);
}

// Returns 0 or an errno value. The sink records why a write failed, because the producer may
// change errno before it returns; a producer that gives up with no write failure is reported as
// EIO.
int ProduceInto(int fd, const TByteSource& produce) {
  int failure = 0;
  const bool produced = produce([fd, &failure](std::string_view bytes) {
    if (WriteAll(fd, bytes)) return true;
    failure = errno;
    return false;
  });
  return produced || failure != 0 ? failure : EIO;
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    // The mask can be read with this call only by setting it, so it is put back at once. The
    // result is computed on the first call and kept, so later changes of the mask do not show. A
    // mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

void SetError(TIoError* error, const std::string& path, int code) {
  // A null error means the caller wants no details. Code 0 becomes EIO so that a failure does not
  // read as success, and the empty reason makes Text use the code.
  if (error) *error = {path, code != 0 ? code : EIO, {}};
}

}  // namespace files_detail

using namespace files_detail;

// True for whatever is not a folder, fifos and devices included. Links are followed, so one that
// leads nowhere does not exist here.
bool FileExists(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::string FileAgeText(const std::string& path) {
  const FileStamp stamp = GetFileStamp(path);
  return stamp.exists ? FileAgeText(stamp) : std::string();
}

std::string FileAgeText(const FileStamp& stamp) {
  std::tm tm {};
  // Division rounds toward zero, so times before 1970 with a fraction need one second less: -1.5 s
  // gives -1 from the division and -2 after the correction.
  const std::time_t t = static_cast<std::time_t>(stamp.modifiedNs / 1000000000 - (stamp.modifiedNs % 1000000000 < 0 ? 1 : 0));
  if (::localtime_r(&t, &tm) == nullptr) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// Packs local time into the DOS layout, date in the high half and time in the low. A missing file
// gives 0 and a time that cannot be packed gives -1; neither can be a real stamp, because the
// month is 1 to 12.
std::int32_t FilePackedStamp(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return 0;
  std::tm tm {};
  if (!LocalTime(path, tm)) return -1;
  const int year = tm.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  // 2024-03-15 14:30:45 gives (44 << 9) | (3 << 5) | 15 = 22639 here and (14 << 11) | (30 << 5) |
  // 22 = 29654 below. Seconds are halved to fit five bits, so odd ones are lost. From 2044 on the
  // top bit is set and the result is negative.
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return static_cast<std::int32_t>((date << 16) | time);
}

FileStamp GetFileStamp(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return {};
  return {true, S_ISREG(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          static_cast<unsigned>(st.st_mode & 0777)};
}

// The standard promises equal std::hash values only within one run of the program, so this result
// is for comparing in memory, not for storing.
std::uint64_t ContentHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// Reads at most limit bytes and returns true also when the limit cut the file short. On a read
// error, out keeps what was read so far and errno tells the cause.
bool ReadFileBytes(const std::string& path, std::string& out, std::size_t limit) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = code;
    return false;
  }
  // One byte more than the size, so that the read that meets the end of the
  // file needs no growth (and no zero-filling) of the buffer.
  out.resize(std::min<std::size_t>(limit, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0));
  std::size_t got = 0;
  bool ok = true;
  for (;;) {
    // For a file of 10 bytes the buffer holds 11: the first read brings 10 and the next, with one
    // byte of room, returns 0 and ends the loop. Only a full buffer gets here to be checked
    // against the limit or enlarged.
    if (got == out.size()) {
      if (got >= limit) break;
      // The file may have grown since fstat (or reports size 0).
      out.resize(std::min(limit, got + 65536));
    }
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Kept over close, which may set errno itself.
  const int code = errno;
  ::close(fd);
  out.resize(got);
  errno = code;
  return ok;
}

std::string ErrnoText(int code) {
  const char* name = ::strerrorname_np(code);
  std::string text = std::strerror(code);
  // The symbolic name is added when the C library knows one, as in "No such file or directory
  // (ENOENT)".
  if (name) text.append(" (").append(name).append(")");
  return text;
}

std::string TIoError::Text() const { return path + ": " + (reason.empty() ? ErrnoText(code) : reason); }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool ForceDirectories(const std::string& path, TIoError* error) {
  if (path.empty()) {
    SetError(error, path, ENOENT);
    return false;
  }
  if (DirectoryExists(path)) return true;
  // Made one level at a time, so that a failure names the level.
  std::size_t pos = path.find_first_not_of(kPathDelim);
  for (;;) {
    // For "/a//b" the search starts after the leading delimiter, so the parts are "/a" and then
    // "/a//b"; runs of delimiters are skipped below and make no empty level.
    pos = path.find(kPathDelim, pos);
    const std::string part = path.substr(0, pos);
    struct stat st {};
    // Only ENOENT leads to mkdir. EEXIST from mkdir is accepted, because another process may have
    // made the level since this stat; if it made something other than a folder, the next level or
    // the final check fails.
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        SetError(error, part, ENOTDIR);
        return false;
      }
    } else if (errno != ENOENT || (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)) {
      SetError(error, part, errno);
      return false;
    }
    if (pos == std::string::npos) break;
    pos = path.find_first_not_of(kPathDelim, pos);
    if (pos == std::string::npos) break;
  }
  if (DirectoryExists(path)) return true;
  SetError(error, path, errno);
  return false;
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::optional<unsigned> FilePermissions(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 0777);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::optional<unsigned> mode, TIoError* error) {
  return WriteFileAtomic(path, [bytes](const TByteSink& sink) { return sink(bytes); }, mode, error);
}

bool WriteFileAtomic(const std::string& path, const TByteSource& produce, std::optional<unsigned> mode,
                     TIoError* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetError(error, path, EISDIR);
    return false;
  }
  // In the same folder as the target, since rename cannot move a file between file systems.
  const std::string temp = TempNameBeside(path);
  // Registered before the file is created, so a signal between the two steps finds the name
  // already in its slot.
  const TPendingTemp pending(temp);
  // Owner-only until the final mode is set: a private source must not be
  // readable by others while its copy is written.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, path, errno);
    return false;
  }
  // The caller's mode comes first, then the bits of the file being replaced, including the set-id
  // and sticky ones, then the default for new files.
  const mode_t finalMode = mode ? static_cast<mode_t>(*mode) : (StatPath(path, st) ? (st.st_mode & 07777) : NewFileMode());
  int failure = ProduceInto(fd, produce);
  // Done before the rename, so the file appears under its final name with its final permissions.
  if (failure == 0 && ::fchmod(fd, finalMode) != 0) failure = errno;
  // Some file systems report a failed write only at close, so its result counts too, but an
  // earlier failure is the one reported.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    SetError(error, path, failure);
    return false;
  }
  return true;
}

// Follows links by hand, so that WriteFileAtomic renames over the file a link leads to and the
// link itself survives. A path that does not exist, such as the end of a dangling link, is
// returned as the target.
std::string OutputTarget(const std::string& path, TIoError* error) {
  std::string target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    // Forty links are followed; a further one is taken for a loop.
    if (hops == 40) {
      SetError(error, path, ELOOP);
      return {};
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) {
      SetError(error, target, errno);
      return {};
    }
    link.resize(static_cast<std::size_t>(n));
    // A relative link counts from the folder that holds it: a link "/x/a" containing "b/c" leads
    // to "/x/b/c".
    target = (!link.empty() && link.front() == kPathDelim) ? link : ExtractFilePath(target) + link;
  }
}

namespace {

// Where a user-named file goes (see OutputTarget), or empty with `error`
// set when WriteUserFile would refuse it.
std::string WritableUserTarget(const std::string& path, TIoError* error, bool folderMayBeMade) {
  std::string target = OutputTarget(path, error);
  if (target.empty()) return {};
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    // A missing target is fine as long as its folder can take it; other errors, such as a denied
    // search, are reported for the path the caller gave.
    if (errno != ENOENT) {
      SetError(error, path, errno);
      return {};
    }
    const std::string folder = ExtractFileDir(target);
    if (!folder.empty() && ::stat(folder.c_str(), &st) != 0) {
      // Only a missing folder passes here, for a caller that will make it first. WriteUserFile
      // does not, so it reports the folder instead.
      if (errno == ENOENT && folderMayBeMade) return target;
      SetError(error, folder, errno);
      return {};
    }
    if (!folder.empty() && !S_ISDIR(st.st_mode)) {
      SetError(error, folder, ENOTDIR);
      return {};
    }
    return target;
  }
  if (S_ISDIR(st.st_mode)) {
    SetError(error, path, EISDIR);
    return {};
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
    if (error) *error = {path, EINVAL, S_ISBLK(st.st_mode) ? "a block device, not a file" : "a socket, not a file"};
    return {};
  }
  return target;
}

}  // namespace

bool UserFileWritable(const std::string& path, TIoError* error, bool folderMayBeMade) {
  return !WritableUserTarget(path, error, folderMayBeMade).empty();
}

bool WriteUserFile(const std::string& path, const TByteSource& produce, TIoError* error) {
  const std::string target = WritableUserTarget(path, error, false);
  if (target.empty()) return false;
  struct stat st {};
  // A missing or regular target is replaced by rename. With no mode given, WriteFileAtomic keeps
  // the permissions of an existing file.
  if (::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return WriteFileAtomic(target, produce, std::nullopt, error);
  // Written to as it is: replacing a fifo or a device node would break it.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    SetError(error, path, errno);
    return false;
  }
  int failure = ProduceInto(fd, produce);
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    SetError(error, path, failure);
    return false;
  }
  return true;
}

namespace {

std::mutex g_locksMutex;
std::map<std::string, std::weak_ptr<TFolderLock>> g_locks;

}  // namespace

// Returns null when the folder cannot be opened or its flock cannot be had. fresh is true only
// when this call took the flock, and false when it shares one that the process already holds.
std::shared_ptr<TFolderLock> TFolderLock::Take(const std::string& folder, bool& fresh) {
  fresh = false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  // One lock per folder in this process: a second flock from here would
  // be refused by the first.
  const std::string key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::lock_guard guard(g_locksMutex);
  if (auto held = g_locks[key].lock()) {
    ::close(fd);
    return held;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  fresh = true;
  std::shared_ptr<TFolderLock> lock(new TFolderLock(fd, key));
  // The map holds a weak pointer, so the lock lasts only as long as its users keep it.
  g_locks[key] = lock;
  return lock;
}

TFolderLock::~TFolderLock() {
  // The entry is erased and the descriptor closed under the mutex that Take holds, so a Take
  // cannot run between the two steps.
  std::lock_guard guard(g_locksMutex);
  g_locks.erase(m_key);
  ::close(m_fd);  // and the lock with it
}

bool IsScratchName(std::string_view name) {
  if (name.starts_with(kStagingPrefix)) return true;
  return name.starts_with(".") && name.ends_with(".tmp") && name.find(".larkspire-") != std::string_view::npos;
}

std::vector<std::string> RemoveLeftovers(const std::string& folder,
                                         const std::function<bool(const std::string&)>& mayRemove) {
  std::vector<std::string> removed;
  std::vector<DirEntry> entries;
  if (!ListDirectory(folder, entries)) return removed;
  const std::string prefix = WithDelimiter(folder);
  for (const DirEntry& entry : entries) {
    const std::string& name = entry.name;
    // Both the name and the kind must fit: staging names belong to folders and temporary names to
    // files. An entry that only looks like one of ours by name is left alone.
    if (!IsScratchName(name) || entry.isDirectory != name.starts_with(kStagingPrefix)) continue;
    std::error_code ec;
    // Not through a link: lstat says what the entry itself is.
    struct stat st {};
    // mayRemove is asked last, with the full path, and only about entries that passed the other
    // tests.
    if (::lstat((prefix + name).c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !mayRemove(prefix + name)) continue;
    std::filesystem::remove_all(prefix + name, ec);
    if (!ec) removed.push_back(prefix + name);
  }
  return removed;
}

namespace {

// The staging folder for a signal handler: its path while state is 2, and
// how many numbered files it may hold.
struct TStagingSlot {
  std::atomic<int> state{0};
  std::atomic<std::size_t> count{0};
  char path[PATH_MAX + 1]{};
};
TStagingSlot g_staging;

// "folder/n" into `out` without allocating (for a signal handler too).
void NumberedName(const char* folder, std::size_t n, char* out, std::size_t capacity) {
  char digits[24];
  std::size_t count = 0;
  do {
    // Digits come out last first, so 120 is stored as 0, 2, 1 and copied backwards below. The do
    // loop gives 0 its one digit.
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  std::size_t length = std::strlen(folder);
  // Room is needed for the delimiter, the digits and the terminator. A path that does not fit
  // becomes an empty string, which RemoveStaged skips.
  if (length + 1 + count + 1 > capacity) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, folder, length);
  out[length++] = '/';
  while (count > 0) out[length++] = digits[--count];
  out[length] = '\0';
}

// Empties folder `path` of files and removes it, without allocating (for a
// signal handler too).
void RemoveFolderOfFiles(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      // Called directly because opendir allocates memory, which a signal handler must not do. Each
      // call fills the buffer with records of varying length, and d_reclen leads to the next.
      const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        const char* name = entry->d_name;
        // Without flags unlinkat removes no folders, so a nested one stays and the rmdir at the
        // end then fails.
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(fd, name, 0);
        at += entry->d_reclen;
      }
    }
    ::close(fd);
  }
  ::rmdir(path);
}

void RemoveStaged(const char* folder, std::size_t count) noexcept {
  char name[PATH_MAX + 32];
  // Folders are named by number from 0, so the count alone gives the paths and nothing needs to be
  // listed. Numbers that were never made or have been moved away merely fail.
  for (std::size_t n = 0; n < count; ++n) {
    NumberedName(folder, n, name, sizeof name);
    if (name[0] != '\0') RemoveFolderOfFiles(name);
  }
  ::rmdir(folder);
}

}  // namespace

namespace {

// The process's file mode creation mask, read without changing it; nullopt
// where the system does not tell.
std::optional<mode_t> CreationMask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return std::nullopt;
  char line[256];
  std::optional<mode_t> mask;
  // The value is octal: "0022" becomes 022, which takes write permission from group and others.
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
  std::fclose(status);
  return mask;
}

}  // namespace

TStagingFolder::TStagingFolder(const std::string& parent) {
  m_mask = CreationMask();
  std::string pattern = WithDelimiter(parent) + kStagingPrefix + "XXXXXX";
  // mkdtemp replaces the six X's in place and makes the folder for its owner only. On failure
  // m_path stays empty, which the destructor takes as nothing to remove.
  if (pattern.size() > PATH_MAX || ::mkdtemp(pattern.data()) == nullptr) return;
  m_path = std::move(pattern);
  int expected = 0;
  // There is one slot for the process. A second staging folder alive at the same time still works,
  // but a signal handler does not know of it.
  if (g_staging.state.compare_exchange_strong(expected, 1)) {
    std::memcpy(g_staging.path, m_path.c_str(), m_path.size() + 1);
    g_staging.count.store(0);
    g_staging.state.store(2);
  }
}

TStagingFolder::~TStagingFolder() {
  if (m_path.empty()) return;
  // Only the object that owns the slot frees it; the path comparison tells it from an unregistered
  // one.
  if (g_staging.state.load() == 2 && m_path == g_staging.path) g_staging.state.store(0);
  // Only what is still there: most folders and files have been moved out.
  std::vector<DirEntry> entries;
  if (ListDirectory(m_path, entries)) {
    for (const DirEntry& entry : entries) {
      const std::string path = m_path + kPathDelim + entry.name;
      if (entry.isDirectory) RemoveFolderOfFiles(path.c_str());
      else ::unlink(path.c_str());
    }
    ::rmdir(m_path.c_str());
    return;
  }
  // Used when the folder cannot be listed: the numbered names are tried one by one instead.
  RemoveStaged(m_path.c_str(), m_count);
}

std::string TStagingFolder::FolderName(std::size_t folder) const {
  return m_path + kPathDelim + std::to_string(folder);
}

std::string TStagingFolder::FileName(std::size_t folder, std::string_view name) const {
  return FolderName(folder) + kPathDelim + std::string(name);
}

bool TStagingFolder::Write(std::size_t folder, std::string_view name, std::string_view bytes, unsigned mode,
                           TIoError* error) {
  // Raised before anything is created, so a handler already covers a folder while it is being
  // made. Writing to folder 3 first makes the count 4, and 0 to 2 may then not exist.
  if (folder >= m_count) {
    m_count = folder + 1;
    if (g_staging.state.load() == 2 && m_path == g_staging.path && g_staging.count.load() < m_count)
      g_staging.count.store(m_count);
  }
  const std::string path = FileName(folder, name);
  // Made with its final bits at once: nobody else can reach into the
  // folder. Set again only where the creation mask takes some away.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  // Trying the open first saves a mkdir for later files of a folder. O_EXCL makes a repeated name
  // fail with EEXIST, leaving the earlier file untouched.
  if (fd < 0 && errno == ENOENT) {
    // The first file of its folder.
    if (::mkdir(FolderName(folder).c_str(), 0777) != 0 && errno != EEXIST) {
      SetError(error, path, errno);
      return false;
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  }
  if (fd < 0) {
    SetError(error, path, errno);
    return false;
  }
  int failure = WriteAll(fd, bytes) ? 0 : errno;
  // With mask 022, mode 0644 loses nothing and needs no fchmod, while 0664 loses 020 and does. An
  // unknown mask counts as one that takes bits away.
  const bool masked = !m_mask || (static_cast<mode_t>(mode) & *m_mask) != 0;
  if (failure == 0 && masked && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(path.c_str());
    SetError(error, path, failure);
    return false;
  }
  return true;
}

// Made for a signal handler: it reads atomics and fixed buffers and takes no lock. Slots in state
// 1 are passed over, since their names may be half copied.
void RemovePendingTemporaryFile() noexcept {
  for (TPendingSlot& slot : g_pending)
    if (slot.state.load() == 2) ::unlink(slot.name);
  if (g_staging.state.load() == 2) RemoveStaged(g_staging.path, g_staging.count.load());
}

// Compares device and inode after following links, so hard links and links to one file count as
// the same. If either path cannot be read, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return StatPath(a, sa) && StatPath(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string ExtractFilePath(std::string_view path) {
  const auto pos = path.rfind(kPathDelim);
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(0, pos + 1));
}

// Drops the delimiter that ExtractFilePath keeps: "a/b" gives "a" here and "a/" there. For "/b"
// the root's delimiter stays, because an empty result means the path names no folder.
std::string ExtractFileDir(std::string_view path) {
  const auto pos = path.rfind(kPathDelim);
  if (pos == std::string_view::npos) return {};
  if (pos == 0) return std::string(1, kPathDelim);
  return std::string(path.substr(0, pos));
}

std::string ExtractFileName(std::string_view path) {
  const auto pos = path.rfind(kPathDelim);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// The dot is looked for in the file name only, so "dir.d/file" has no extension. "a.tar.gz" gives
// ".gz", and a name with only a leading dot is returned whole.
std::string ExtractFileExt(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EndsWithDelimiter(std::string_view path) { return !path.empty() && path.back() == kPathDelim; }

std::string WithDelimiter(std::string folder) {
  if (!EndsWithDelimiter(folder)) folder += kPathDelim;
  return folder;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current directory stands in; the result ends in a delimiter
  // either way.
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (!EndsWithDelimiter(folder)) folder += kPathDelim;
  return folder;
}

bool ListDirectory(const std::string& folder, std::vector<DirEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  const std::string prefix = EndsWithDelimiter(folder) ? folder : folder + kPathDelim;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = false;
    if (entry->d_type == DT_DIR) {
      isDirectory = true;
    } else if (entry->d_type == DT_LNK) {
      struct stat st {};
      // A link to a folder is neither listed nor followed.
      if (::stat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    } else if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not tell the type in the listing, so it is looked up here and links
      // get the same treatment as above. An entry whose lstat fails is listed as a file.
      struct stat st {};
      if (::lstat((prefix + name).c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
          if (::stat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        } else {
          isDirectory = S_ISDIR(st.st_mode);
        }
      }
    }
    entries.push_back({name, isDirectory});
  }
  ::closedir(dir);
  // readdir promises no order. Names are compared by bytes, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool ListFolderLinks(const std::string& folder, TFolderLinks& out) {
  out.links.clear();
  out.unknown.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must be 0 before the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    // Names whose type the file system does not report go into a set of their own, leaving the
    // caller to look them up.
    if (entry->d_type == DT_LNK) out.links.insert(entry->d_name);
    else if (entry->d_type == DT_UNKNOWN) out.unknown.insert(entry->d_name);
  }
  const int failure = errno;
  ::closedir(dir);
  errno = failure;
  return failure == 0;
}

}  // namespace larkspire
