#pragma once
// Shared pieces of the analysis tests: a fresh temporary folder, file
// helpers, and the main window's controls with the two dialogs on a
// scripted host (built-in language table, no exclusions).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/check_list.h"
#include "analysis/form1_controls.h"
#include "platform/scripted_host.h"
#include "tables/form2.h"
#include "tables/form3.h"

namespace larkspire::scantest {

// A folder made with mkdtemp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspire-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                          std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_path, ec);
  }
  // Without a trailing "/".
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The main window's controls with both dialogs, as the program entry
// connects them.
struct Rig {
  ScriptedHost host;
  TForm1Controls form{host};
  TForm2 form2{host, form.exclusionStaging, form.programFolder};
  TForm3 form3{host, form.languageStaging, form.languageEntryCount};

  Rig() {
    form2.FormCreate();
    form3.FormCreate();
    form.Form2 = &form2;
    form.Form3 = &form3;
  }

  void SetExclusions(std::vector<UString> lines) { form2.Memo1.SetLines(std::move(lines)); }

  // Data rows 1 to RowCount-2 (the open last row left out), each as the
  // listed columns joined by "|".
  std::vector<std::string> Rows(std::initializer_list<int> cols = {colStartLine, colEndLine, colStartPos,
                                                                   colEndPos, colCheck, colMarker}) const {
    std::vector<std::string> rows;
    const TStringGrid& grid = form.StringGrid1;
    for (int row = 1; row < grid.RowCount() - 1; ++row) {
      std::string text;
      for (int col : cols) {
        if (!text.empty() || col != *cols.begin()) text += "|";
        text += ToUtf8(grid.Cell(col, row));
      }
      rows.push_back(text);
    }
    return rows;
  }

  std::vector<UString> BoxTexts() const {
    std::vector<UString> out;
    for (const auto& box : host.boxes) out.push_back(box.text);
    return out;
  }
};

}  // namespace larkspire::scantest
