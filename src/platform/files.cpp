#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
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

std::string TempNameBeside(const std::string& path) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".larkspire-%016llx.tmp", static_cast<unsigned long long>(rng()));
  return ExtractFilePath(path) + "." + ExtractFileName(path).substr(0, 100) + suffix;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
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
  const std::time_t t = static_cast<std::time_t>(stamp.modifiedNs / 1000000000 - (stamp.modifiedNs % 1000000000 < 0 ? 1 : 0));
  if (::localtime_r(&t, &tm) == nullptr) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::int32_t FilePackedStamp(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return 0;
  std::tm tm {};
  if (!LocalTime(path, tm)) return -1;
  const int year = tm.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return static_cast<std::int32_t>((date << 16) | time);
}

FileStamp GetFileStamp(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return {};
  return {true, S_ISREG(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino)};
}

bool ReadFileBytes(const std::string& path, std::string& out, std::size_t limit) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // One byte more than the size, so that the read that meets the end of the
  // file needs no growth (and no zero-filling) of the buffer.
  out.resize(std::min<std::size_t>(limit, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0));
  std::size_t got = 0;
  bool ok = true;
  for (;;) {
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
  ::close(fd);
  out.resize(got);
  return ok;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return DirectoryExists(path);
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  const std::string temp = TempNameBeside(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // Keep the mode of a file we replace.
  struct stat st {};
  if (ok && StatPath(path, st)) (void)::fchmod(fd, st.st_mode & 07777);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return StatPath(a, sa) && StatPath(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyFileAtomic(const std::string& from, const std::string& to) {
  if (SameFile(from, to)) return true;
  std::string bytes;
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ::close(fd);
  if (!ReadFileBytes(from, bytes, static_cast<std::size_t>(-1) / 2)) return false;
  return WriteFileAtomic(to, bytes);
}

std::string ExtractFilePath(std::string_view path) {
  const auto pos = path.rfind(kPathDelim);
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(0, pos + 1));
}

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

std::string ExtractFileExt(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EndsWithDelimiter(std::string_view path) { return !path.empty() && path.back() == kPathDelim; }

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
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
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace larkspire
