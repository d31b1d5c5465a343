// The check list as the user works with it: the removal-mark toggle, the
// tools started from a file name, and the CSV export.
#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "app/main_window.h"
#include "app/pickers.h"
#include "convert/write_gate.h"
#include "forms/messages.h"
#include "forms/run_guard.h"
#include "platform/files.h"

namespace larkspire {

namespace msg = messages;

namespace {

bool EndsWithCsv(UStringView name) {
  if (name.size() < 3) return false;
  const UStringView tail = name.substr(name.size() - 3);
  auto is = [](char16_t ch, char16_t lower) { return ch == lower || ch == lower - (u'a' - u'A'); };
  return is(tail[0], u'c') && is(tail[1], u's') && is(tail[2], u'v');
}

// The CSV written to `path` (a link, fifo or device written through, a
// regular file replaced whole); false with `error` set on failure.
bool WriteCsvFile(const TStringGrid& grid, const std::string& path, TIoError& error) {
  return WriteUserFile(path, [&grid](const TByteSink& sink) { return WriteCheckListCsv(grid, sink); }, &error);
}

}  // namespace

void TForm1::StringGrid1MouseDown(TMouseButton button, int x, int y) {
  int col = -1;
  int row = -1;
  if (!StringGrid1.MouseToCell(x, y, col, row)) return;
  if (row < StringGrid1.FixedRows) return;
  if (col == colRun && button == TMouseButton::mbLeft) {
    ToggleMarks({row});
  } else if (col == colFile && button == TMouseButton::mbLeft) {
    StartComparisonTool(*this, row);
  } else if (col == colFile && button == TMouseButton::mbRight) {
    OpenConvertedCopy(*this, row);
  }
}

void TForm1::StringGrid1FixedCellClick(int col, int row) {
  // A check run is still appending rows (each would undo the order). The
  // convert run works in the order of the check, whatever is shown.
  if (row != 0 || runningFlag || CheckListIsEmpty(StringGrid1)) return;
  SortCheckList(StringGrid1, col);
}

void TForm1::ToggleMarks(const std::vector<int>& rows) {
  bool flipped = false;
  for (const int row : rows) {
    // Only a row that shows a box has a mark to flip.
    if (!RowShowsBox(StringGrid1, row)) continue;
    StringGrid1.SetCell(colCheck, row, StringGrid1.CellEquals(colCheck, row, u"1") ? u"0" : u"1");
    flipped = true;
  }
  if (!flipped) return;
  m_marksChanged = true;
  StringGrid1.Refresh();
}

void TForm1::BitBtn6Click() {
  UString folder = Edit2.Text();
  if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  if (CheckListIsEmpty(StringGrid1)) return;
  UString defaultPath = msg::kCsvFileName;
  if (!folder.empty()) defaultPath = folder + (folder == u"/" ? u"" : u"/") + msg::kCsvFileName;

  const std::string folderPart = ExtractFilePath(TextToPath(defaultPath));
  if (folderPart.empty()) {
    // No destination: there is no folder to create.
    host.ShowError(msg::kCannotCreateDirectory);
    return;
  }
  if (!SetCurrentDirectory(folderPart)) {
    if (!ForceDirectories(folderPart)) {
      host.ShowMessage(msg::kCannotCreateFolder);
      return;
    }
    if (!SetCurrentDirectory(folderPart)) {
      host.ShowMessage(msg::kCannotEnterFolder);
      return;
    }
  }
  if (runningFlag) return;
  TRunGuard guard(*this, TRunKind::Export);
  ExportCheckListCsv(StringGrid1, defaultPath);
}

void TForm1::ExportCheckListCsv(TStringGrid& grid, UStringView defaultPath) {
  TSaveDialog& dialog = SaveDialog1;
  const UString& dest = Edit2.Text();
  const std::size_t lastSlash = dest.rfind(u'/');
  dialog.InitialDir = lastSlash == UString::npos ? UString() : dest.substr(0, lastSlash + 1);
  dialog.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
  dialog.Title = msg::kCsvDialogTitle;
  dialog.FileName = UString(defaultPath);
  dialog.Filter = msg::kCsvFilter;
  dialog.FilterIndex = 1;
  // A name not ending in "csv" comes back with ".csv" added, for the user
  // to confirm.
  for (;;) {
    if (!host.Execute(dialog)) return;
    if (EndsWithCsv(dialog.FileName)) break;
    dialog.FileName += u".csv";
  }
  const std::string path = TextToPath(dialog.FileName);
  // Never over a file of the source tree or a file the convert run writes.
  TWriteGate gate(RunLayoutOf({Edit1.Text(), Edit2.Text()}, false), grid);
  if (const auto refusal = gate.Decide(TWriteAim::At(TWriteKind::CheckList, path))) {
    host.MessageBox(RefusalText(*refusal), kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
    return;
  }
  TIoError error;
  if (!WriteCsvFile(grid, path, error)) {
    host.ShowMessage(UString(msg::kCannotSave) + u"\n" + PathToText(error.Text()));
    return;
  }
  host.ShowMessage(msg::kListSaved);
}

}  // namespace larkspire
