#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes, and small file helpers for the tests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace larkspire::testsupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspire-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // Folders a test made read-only must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink())
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_path, ec);
  }
  // Without a trailing "/".
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  // Writes `bytes` to `name` in the folder, creating its folders; the path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string m_path;
};

// Writes `bytes` to `path`, creating its folders.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string path = *this / name;
  WriteBytes(path, std::string(bytes));
  return path;
}

// Bytes as hexadecimal pairs ("82 A0 "), for failure messages.
inline std::string Hex(std::string_view bytes) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
    out += ' ';
  }
  return out;
}

// UTF-16 code units as hexadecimal ("3042 000D "), for failure messages.
inline std::string Units(std::u16string_view text) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char16_t c : text) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0x0F];
    out += ' ';
  }
  return out;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace larkspire::testsupport
