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
#include "forms/exclusion_form.h"
#include "forms/language_form.h"
#include "forms/main_form.h"
#include "forms/messages.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace larkspire::scantest {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The main window's controls with both dialogs, as the program entry
// connects them.
// The box of a file that cannot be read: the message, the file, the reason.
inline UString CannotReadBox(const std::string& path, UStringView reason) {
  return UString(messages::kCannotRead) + u"\n" + PathToText(path) + u"\n" + UString(reason);
}
inline constexpr char16_t kNoSuchFile[] = u"No such file or directory (ENOENT)";
inline constexpr char16_t kIsAFolder[] = u"Is a directory (EISDIR)";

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
