// larkspire_fuzz_seeds OUT PATH...: the seed inputs of the fuzz targets,
// made from the test fixtures and samples rather than kept as binaries.
// Every file under PATH becomes one seed as it is; from C++ sources
// (.cpp, .h) every string literal also becomes one (adjacent literals
// joined, escapes read, an ESC macro between them read as the byte 1B),
// since the tests keep their tricky bytes there. Seeds are named by a hash
// of their bytes, so a repeated one is written once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bytes can run up to this length; longer literals and files are cut.
constexpr std::size_t kMaxSeed = 64 * 1024;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape at s[i] (just after the backslash) into `out`; returns
// the position after it. In a wide literal (u"", U"", L"") a \x value is a
// code unit, written as UTF-8; in a narrow one it is a byte.
std::size_t ReadEscape(std::string_view s, std::size_t i, bool wide, std::string& out) {
  if (i >= s.size()) return i;
  const char c = s[i++];
  switch (c) {
    case 'n': out.push_back('\n'); return i;
    case 'r': out.push_back('\r'); return i;
    case 't': out.push_back('\t'); return i;
    case 'a': out.push_back('\a'); return i;
    case 'b': out.push_back('\b'); return i;
    case 'f': out.push_back('\f'); return i;
    case 'v': out.push_back('\v'); return i;
    case 'x': {
      std::uint32_t value = 0;
      for (; i < s.size() && HexValue(s[i]) >= 0; ++i) value = value * 16 + static_cast<std::uint32_t>(HexValue(s[i]));
      if (wide) AppendUtf8(out, value);
      else out.push_back(static_cast<char>(value & 0xFF));
      return i;
    }
    case 'u':
    case 'U': {
      std::uint32_t value = 0;
      const std::size_t digits = c == 'u' ? 4 : 8;
      for (std::size_t k = 0; k < digits && i < s.size() && HexValue(s[i]) >= 0; ++k, ++i)
        value = value * 16 + static_cast<std::uint32_t>(HexValue(s[i]));
      AppendUtf8(out, value);
      return i;
    }
    default:
      if (c >= '0' && c <= '7') {
        std::uint32_t value = static_cast<std::uint32_t>(c - '0');
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i)
          value = value * 8 + static_cast<std::uint32_t>(s[i] - '0');
        out.push_back(static_cast<char>(value & 0xFF));
        return i;
      }
      out.push_back(c);  // \\ \" \' \?
      return i;
  }
}

bool IsIdentifier(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool IsLiteralPrefix(std::string_view prefix) {
  for (const std::string_view known : {"", "u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"})
    if (prefix == known) return true;
  return false;
}

// Reads the literal whose text starts at s[i] (after its opening quote)
// into `out`; returns the position after it and any user-defined suffix.
std::size_t ReadLiteral(std::string_view s, std::size_t i, std::string_view prefix, std::string& out) {
  if (prefix.ends_with('R')) {
    const std::size_t paren = s.find('(', i);
    if (paren == std::string_view::npos) return s.size();
    const std::string end = ")" + std::string(s.substr(i, paren - i)) + "\"";
    const std::size_t stop = s.find(end, paren + 1);
    if (stop == std::string_view::npos) return s.size();
    out += s.substr(paren + 1, stop - paren - 1);
    i = stop + end.size();
  } else {
    const bool wide = !prefix.empty() && !prefix.starts_with("u8");
    while (i < s.size() && s[i] != '"' && s[i] != '\n') {
      if (s[i] == '\\') i = ReadEscape(s, i + 1, wide, out);
      else out.push_back(s[i++]);
    }
    ++i;
  }
  while (i < s.size() && IsIdentifier(s[i])) ++i;
  return i;
}

// The string literals of C++ source `s`, adjacent ones joined.
std::vector<std::string> Literals(std::string_view s) {
  std::vector<std::string> literals;
  std::string current;
  bool open = false;  // `current` may still be joined to
  auto close = [&] {
    if (open && !current.empty()) literals.push_back(current.substr(0, kMaxSeed));
    current.clear();
    open = false;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      i = s.find('\n', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      if (i == std::string_view::npos) break;
      i += 2;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '\'') {
      close();
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
      ++i;
      continue;
    }
    if (c == '"' || IsIdentifier(c)) {
      // A literal's prefix (u8, u, U, L, R...) runs up to its quote.
      std::size_t quote = i;
      while (quote < s.size() && IsIdentifier(s[quote])) ++quote;
      const std::string_view prefix = s.substr(i, quote - i);
      if (quote >= s.size() || s[quote] != '"' || !IsLiteralPrefix(prefix)) {
        // The tests' ESC macro stands among literals for the byte 1B.
        if (prefix == "ESC") {
          current.push_back('\x1B');
          open = true;
        } else {
          close();
        }
        i = quote;
        continue;
      }
      i = ReadLiteral(s, quote + 1, prefix, current);
      open = true;
      continue;
    }
    close();
    ++i;
  }
  close();
  return literals;
}

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

class TSeedWriter {
 public:
  explicit TSeedWriter(fs::path folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }
  void Add(std::string_view bytes) {
    const std::uint64_t h = Hash(bytes);
    if (!m_seen.insert(h).second) return;
    char name[32];
    std::snprintf(name, sizeof name, "seed-%016llx", static_cast<unsigned long long>(h));
    std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::size_t Count() const { return m_seen.size(); }

 private:
  fs::path m_folder;
  std::set<std::uint64_t> m_seen;
};

void AddFile(TSeedWriter& seeds, const fs::path& path) {
  const std::string bytes = ReadFile(path);
  seeds.Add(std::string_view(bytes).substr(0, kMaxSeed));
  const std::string ext = path.extension().string();
  if (ext == ".cpp" || ext == ".h") {
    for (const std::string& literal : Literals(bytes)) seeds.Add(literal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT PATH...\n", argv[0]);
    return 2;
  }
  TSeedWriter seeds(argv[1]);
  for (int a = 2; a < argc; ++a) {
    const fs::path root(argv[a]);
    if (fs::is_regular_file(root)) {
      AddFile(seeds, root);
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(entry.path());
    for (const fs::path& file : files) AddFile(seeds, file);
  }
  std::printf("%zu seeds in %s\n", seeds.Count(), argv[1]);
  return 0;
}
