// The folder and program pickers of the main window and the external tools
// started from the check list.
#include "app/pickers.h"

#include "analysis/check_list.h"
#include "analysis/destination.h"
#include "forms/messages.h"
#include "platform/files.h"

namespace larkspire {

namespace msg = messages;

namespace {

struct TPickerDesign {
  const char16_t* title;
  bool folder;  // folder picker: the field gets the chosen folder
};

constexpr TPickerDesign kSourcePicker{msg::kSourcePickerTitle, true};
constexpr TPickerDesign kDestPicker{msg::kDestinationPickerTitle, true};
constexpr TPickerDesign kEditorPicker{msg::kEditorPickerTitle, false};
constexpr TPickerDesign kComparePicker{msg::kComparePickerTitle, false};

// The folder without its trailing separator, except the root "/".
UString FolderForField(UStringView folder) {
  if (folder.size() > 1 && folder.back() == u'/') folder.remove_suffix(1);
  return UString(folder);
}

// Where a picker opens: the folder the field names (a folder picker) or
// holds the field's program (a program picker), when it exists; the
// program folder otherwise.
UString StartFolder(const TForm1& form, const TPickerDesign& design, UStringView fieldText) {
  if (!fieldText.empty()) {
    const std::string path = TextToPath(fieldText);
    const std::string folder = design.folder && DirectoryExists(path) ? path : ExtractFileDir(path);
    if (!folder.empty() && DirectoryExists(folder)) return PathToText(folder);
  }
  return PathToText(form.programFolder);
}

void Pick(TForm1& form, const TPickerDesign& design, TEdit& field) {
  TOpenDialog& dialog = form.OpenDialog1;
  dialog.DialogKind = design.folder ? TFileDialog::Kind::Folder : TFileDialog::Kind::Open;
  dialog.Options = ofHideReadOnly | ofPathMustExist | ofEnableSizing | (design.folder ? 0u : ofFileMustExist);
  dialog.Title = design.title;
  dialog.Filter = design.folder ? msg::kAllFilesFilter : msg::kProgramsFilter;
  dialog.FilterIndex = 1;
  // The folder dialog has no file name to preset.
  dialog.FileName.clear();
  dialog.InitialDir = StartFolder(form, design, field.Text());
  if (!form.host.Execute(dialog)) return;
  field.SetText(design.folder ? FolderForField(dialog.FileName) : dialog.FileName);
}

// A tool path from a field when a file is there.
bool ToolExists(UStringView tool) { return !tool.empty() && FileExists(TextToPath(tool)); }

}  // namespace

void TForm1::BitBtn1Click() { Pick(*this, kSourcePicker, Edit1); }
void TForm1::BitBtn2Click() { Pick(*this, kDestPicker, Edit2); }
void TForm1::BitBtn7Click() { Pick(*this, kEditorPicker, Edit3); }
void TForm1::BitBtn10Click() { Pick(*this, kComparePicker, Edit4); }

void StartComparisonTool(TForm1& form, int row) {
  const UString listed = form.StringGrid1.Cell(colFile, row);
  if (listed.empty() || !FileExists(TextToPath(listed))) return;
  const UString tool = form.Edit4.Text().empty() ? form.Edit3.Text() : form.Edit4.Text();
  if (!ToolExists(tool)) return;
  const std::string copy = DestinationCopy(form.Edit1.Text(), form.Edit2.Text(), listed);
  form.host.StartProgram(TextToPath(tool), {TextToPath(listed), copy});
}

void OpenConvertedCopy(TForm1& form, int row) {
  const UString listed = form.StringGrid1.Cell(colFile, row);
  const std::string copy = DestinationCopy(form.Edit1.Text(), form.Edit2.Text(), listed);
  if (!FileExists(copy)) return;
  const UString editor = form.Edit3.Text();
  if (!ToolExists(editor)) return;
  if (form.CheckBox9.Checked() &&
      form.host.MessageBox(msg::kOpenWithoutLineBreaks, u"", TMsgButtons::YesNo, TMsgIcon::Warning) != TModalResult::Yes)
    return;
  form.host.StartProgram(TextToPath(editor), {copy});
}

}  // namespace larkspire
