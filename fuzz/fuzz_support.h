#pragma once
// What the fuzz targets share: a check that ends the run with a message
// (libFuzzer then keeps the input), the encoding names, byte-level line
// splitting, and a file of the input's bytes for the parts that read files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "platform/ustring.h"

namespace larkspire::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s %s\n", file, line, what, detail.c_str());
  std::abort();
}

// Bytes as hexadecimal pairs, for failure messages: the tests' helper.
using testsupport::Hex;

// Every name an encoding can have in the check list, and one it cannot.
inline constexpr std::u16string_view kEncodingNames[] = {u"SJIS",  u"",      u"EUC",   u"JIS",  u"UTF8",
                                                         u"UTF8N", u"UTF16", u"UTF32", u"UTF7", u"other"};

// The length of the ISO-2022-JP escape sequence at bytes[i]; 0 for none.
inline std::size_t JisDesignationAt(std::string_view bytes, std::size_t i) {
  for (const std::string_view known : {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$@", "\x1B$B", "\x1B$(D"})
    if (bytes.substr(i, known.size()) == known) return known.size();
  return 0;
}

// `bytes` split into lines as SplitLineViews splits their text: at CR LF,
// CR or LF; a break at the very end makes no extra line. With `jis`, CR and
// LF with escape sequences between them are one break (the sequences read
// as no text).
inline std::vector<std::string_view> SplitByteLines(std::string_view bytes, bool jis) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] != '\r' && bytes[i] != '\n') {
      ++i;
      continue;
    }
    lines.push_back(bytes.substr(start, i - start));
    std::size_t lf = i + 1;
    while (jis && bytes[i] == '\r' && JisDesignationAt(bytes, lf) != 0) lf += JisDesignationAt(bytes, lf);
    i = bytes[i] == '\r' && lf < bytes.size() && bytes[lf] == '\n' ? lf + 1 : i + 1;
    start = i;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// `text` cut at every `separator` (which no piece holds).
template <typename View>
std::vector<View> SplitAt(View text, View separator) {
  std::vector<View> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != View::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// A file in a folder of this process's own, rewritten for every input.
class TInputFile {
 public:
  TInputFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspire-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", __FILE__, __LINE__, pattern);
    m_folder = pattern;
  }
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;
  ~TInputFile() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }

  // Writes `bytes` as "input.<extension>" and returns its path.
  std::string Write(std::string_view bytes, std::string_view extension) {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove(m_path, ec);
    m_path = m_folder + "/input." + std::string(extension);
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("write", __FILE__, __LINE__, m_path);
    return m_path;
  }

 private:
  std::string m_folder;
  std::string m_path;
};

}  // namespace larkspire::fuzz

#define FUZZ_CHECK(condition, detail)                                                   \
  do {                                                                                  \
    if (!(condition)) ::larkspire::fuzz::Fail(#condition, __FILE__, __LINE__, (detail)); \
  } while (false)
