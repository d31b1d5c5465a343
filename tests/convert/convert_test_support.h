#pragma once
// Shared pieces of the conversion tests: a fresh temporary folder, file
// helpers and the program's three windows on a scripted host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/check_list.h"
#include "support/temp_dir.h"
#include "app/program_entry.h"
#include "platform/files.h"
#include "support/scripted_host.h"

namespace larkspire::test {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Printable form of bytes for failure messages: ASCII as is, the rest \xNN.
inline std::string Visible(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// The three windows with the built-in language table, no settings file,
// and no exclusions.
struct Rig {
  ScriptedHost host;
  std::unique_ptr<TApplicationForms> forms = CreateForms(host, std::string());
  TForm1& form = forms->form1;

  // Adds an active language entry at the first free row of the table.
  void AddLanguage(const UString& ext, const UString& blockStart, const UString& blockEnd,
                   const UString& single) {
    TStringGrid& table = forms->form3.StringGrid1;
    for (int row = 1; row < table.RowCount(); ++row) {
      if (!table.CellIsEmpty(3, row)) continue;
      table.SetCell(2, row, u"1");
      table.SetCell(3, row, ext);
      table.SetCell(5, row, blockStart);
      table.SetCell(6, row, blockEnd);
      table.SetCell(7, row, single);
      return;
    }
  }

  // Appends a check-list row by hand; columns 13 and 14 from the file as it
  // is now.
  void AddRow(const std::string& path, int startLine, int endLine, int startPos, int endPos,
              const UString& marker, const UString& encoding, const UString& lineBreak = u"CRLF",
              const UString& eof = u"CRLF", const UString& mark = u"1") {
    TStringGrid& grid = form.StringGrid1;
    const int row = grid.RowCount() - 1;
    grid.SetCell(colNo, row, IntToStr(row));
    grid.SetCell(colCheck, row, mark);
    grid.SetCell(colFile, row, PathToText(path));
    grid.SetCell(colStartLine, row, IntToStr(startLine));
    grid.SetCell(colEndLine, row, IntToStr(endLine));
    grid.SetCell(colStartPos, row, IntToStr(startPos));
    grid.SetCell(colEndPos, row, IntToStr(endPos));
    grid.SetCell(colMarker, row, marker);
    grid.SetCell(colEncoding, row, encoding);
    grid.SetCell(colLineBreak, row, lineBreak);
    grid.SetCell(colEof, row, eof);
    grid.SetCell(colModified, row, FromUtf8(FileAgeText(path)));
    grid.SetCell(colSize, row, IntToStr(FileSize(path).value_or(-1)));
    grid.SetRowCount(row + 2);
  }

  void SetFolders(const std::string& source, const std::string& destination) {
    form.Edit1.SetText(PathToText(source));
    form.Edit2.SetText(PathToText(destination));
  }

  // Lines of Memo1 (the run log) from `from` on.
  std::vector<UString> LogFrom(int from) const {
    const auto& lines = form.Memo1.Lines().Lines();
    return {lines.begin() + std::min<std::ptrdiff_t>(from, static_cast<std::ptrdiff_t>(lines.size())), lines.end()};
  }
  std::vector<UString> BoxTexts() const {
    std::vector<UString> out;
    for (const auto& box : host.boxes) out.push_back(box.text);
    return out;
  }
};

}  // namespace larkspire::test
