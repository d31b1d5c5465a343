/*
 * Wires the controls to their handlers, carries the stored settings into controls and staging
 * lists at creation and back to the file at close, and looks after layout, style and the check
 * list. FormCreate relies on settingsPath and noSettingsFile being set beforehand, and the dialogs
 * take their data from the staging lists it fills. FormCloseQuery reads the dialogs' own controls
 * instead, through Form2 and Form3. m_marksChanged decides whether emptying or replacing the list
 * needs the user's consent.
 */
#include "app/main_window.h"

#include "convert/list_load.h"
#include "convert/write_gate.h"

#include <algorithm>

#include "analysis/check_list.h"
#include "app/settings.h"
#include "app/styles.h"
#include "forms/exclusion_form.h"
#include "forms/language_form.h"
#include "forms/messages.h"
#include "platform/files.h"
#include "platform/ini_file.h"

#ifndef LARKSPIRE_VERSION
#define LARKSPIRE_VERSION ""
#endif

namespace larkspire {

namespace {

// Smallest frame the window may be given.
constexpr int kMinFrameWidth = 1200;
constexpr int kMinFrameHeight = 700;

}  // namespace

// Each handler captures this, so the window must keep its address for as long as its controls can
// raise events.
TForm1::TForm1(Host& h) : TForm1Controls(h) {
  // The event bindings of the window's design.
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn2.OnClick = [this] { BitBtn2Click(); };
  BitBtn3.OnClick = [this] { BitBtn3Click(); };
  BitBtn4.OnClick = [this] { BitBtn4Click(); };
  BitBtn5.OnClick = [this] { BitBtn5Click(); };
  BitBtn6.OnClick = [this] { BitBtn6Click(); };
  BitBtn7.OnClick = [this] { BitBtn7Click(); };
  BitBtn8.OnClick = [this] { BitBtn8Click(); };
  BitBtn9.OnClick = [this] { BitBtn9Click(); };
  BitBtn10.OnClick = [this] { BitBtn10Click(); };
  CheckBox1.OnClick = [this] { CheckBox1Click(); };
  CheckBox2.OnClick = [this] { CheckBox2Click(); };
  for (TCheckBox* box : {&CheckBox3, &CheckBox4, &CheckBox5, &CheckBox8}) box->OnClick = [this] { CheckBox3Click(); };
  ComboBox1.OnClick = [this] { ComboBox1Click(); };
}

UString TForm1::GetVersionText() { return FromUtf8(LARKSPIRE_VERSION); }

void TForm1::FormCreate() {
  // Comes first because DefaultSettingsPath builds on it.
  programFolder = ExecutableFolder();
  // A path set beforehand (tests, the command line) takes precedence.
  if (noSettingsFile) settingsPath.clear();
  else if (settingsPath.empty()) settingsPath = DefaultSettingsPath(programFolder);
  SetCaption(FormatMessage(messages::kMainCaption, {GetVersionText()}));
  languageEntryCount = 0;
  SetUpCheckList();
  Memo1.Clear();
  Memo2.Clear();
  Memo3.Clear();
  exclusionStaging.clear();
  // An empty path gives the defaults, so a window without a settings file takes the same route.
  // RestoreStyle must follow, as it looks for the savedStyleName set here.
  ApplySettings(ReadSettings(settingsPath));
  RestoreStyle();
}

void TForm1::SetUpCheckList() {
  StringGrid1.SetColCount(kCheckListColumns);
  for (int col = 0; col < kCheckListColumns; ++col) {
    StringGrid1.SetColWidth(col, kCheckListWidths[static_cast<std::size_t>(col)]);
    StringGrid1.SetCell(col, 0, kCheckListHeaders[static_cast<std::size_t>(col)]);
  }
  for (int row = 1; row < StringGrid1.RowCount(); ++row) StringGrid1.SetCell(colNo, row, IntToStr(row));
}

// Taken by value so that the style name and the staging lists can be moved out. jobs and
// windowPlace are kept for FormCloseQuery to write back.
void TForm1::ApplySettings(TSettingsRead read) {
  Edit1.SetText(read.srcDir);
  Edit2.SetText(read.saveDir);
  Edit3.SetText(read.editor);
  Edit4.SetText(read.compare);
  savedStyleName = std::move(read.style);
  CheckBox12.SetChecked(read.safeLexing);
  CheckBox14.SetChecked(read.keepWorking);
  CheckBox13.SetChecked(read.copyOthers);
  jobs = read.jobs;
  windowPlace = read.window;
  exclusionStaging = std::move(read.exclusion);
  languageStaging = std::move(read.languages);
  languageEntryCount = read.languageCount;
}

void TForm1::RestoreStyle() {
  ComboBox1.ClearItems();
  for (const auto& name : StyleNames()) ComboBox1.AddItem(name);
  // Only an exact name is restored; the system style too, so that a choice
  // survives every restart.
  for (const auto& name : StyleNames()) {
    if (name != savedStyleName) continue;
    try {
      TrySetStyle(name);
    } catch (...) {
      // A style that cannot be shown leaves the start style in force.
    }
    break;
  }
  // The box shows the style in force, selected, so that closing stores it
  // again even when the user never touched the box.
  const auto& items = ComboBox1.Items();
  // Searches for m_currentStyle, not savedStyleName, since the saved name may be empty or unknown.
  const auto active = std::find(items.begin(), items.end(), m_currentStyle);
  if (active == items.end()) return;
  ComboBox1.SetItemIndex(static_cast<int>(active - items.begin()));
  ComboBox1.SetText(m_currentStyle);
}

void TForm1::FormCloseQuery(bool& canClose) {
  if (noSettingsFile) return;
  TSettingsWrite settings;
  settings.srcDir = Edit1.Text();
  settings.saveDir = Edit2.Text();
  settings.editor = Edit3.Text();
  settings.compare = Edit4.Text();
  const int selected = ComboBox1.ItemIndex();
  if (selected >= 0) settings.style = ComboBox1.Items()[static_cast<std::size_t>(selected)];
  settings.safeLexing = SafeLexing();
  settings.keepWorking = KeepWorkingComments();
  settings.copyOthers = CopyOtherFiles();
  settings.jobs = jobs;
  settings.window = windowPlace;
  // Without Form2 the pointer stays null; WriteSettings then counts no lines and removes the
  // stored LIST[n] keys. The same goes for Form3 and the language sections.
  if (Form2) settings.exclusion = &Form2->Memo1.Lines();
  if (Form3) settings.languageTable = &Form3->StringGrid1;
  try {
    // The writer below holds the gate by reference, so the gate must outlive the WriteSettings
    // call.
    TWriteGate gate(RunLayoutOf({Edit1.Text(), Edit2.Text()}, false), std::span<const UString>());
    WriteSettings(settingsPath, settings, [&gate](const std::string& path, const TByteSource& produce, TIoError* error) {
      return gate.WriteNamedFile(TWriteKind::Settings, path, produce, error);
    });
  } catch (const EIniFileError& error) {
    host.ShowError(error.Message());
    canClose = false;
  }
}

bool TForm1::StopRunToClose() {
  if (abortFlag != 0) return true;
  if (host.MessageBox(messages::kStopRunToClose, kApplicationTitle, TMsgButtons::YesNo, TMsgIcon::Question) !=
      TModalResult::Yes)
    return false;
  abortFlag = 1;
  return true;
}

void TForm1::FormDestroy() {
  exclusionStaging.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  exclusionStaging.shrink_to_fit();
}

// Refuses a size instead of correcting it: 1300 x 650 fails on its height alone. resize is never
// set to true here, so an earlier refusal stands.
void TForm1::FormCanResize(int& newWidth, int& newHeight, bool& resize) {
  if (newWidth < kMinFrameWidth) resize = false;
  if (newHeight < kMinFrameHeight) resize = false;
}

void TForm1::FormResize() {
  const int w = ClientWidth();
  const int h = ClientHeight();
  const int statusHeight = StatusBar1.Height();
  // The status bar stays along the bottom edge, as the platform aligns it.
  StatusBar1.SetBounds(0, h - statusHeight, w, statusHeight);
  StringGrid1.SetWidth(w - 16);
  Memo2.SetWidth(w - Memo2.Left() - 8);
  Memo3.SetWidth(w - Memo2.Left() - 8);
  Memo1.SetHeight(h - Memo1.Top() - statusHeight - 8);
  // Splits the space below Memo2.Top between two memos, with gaps of 8 between them and above the
  // status bar. With h = 800, Memo2.Top = 300 and a status bar of 20, half is 232; Memo3 then
  // starts at 540 and ends at 772. At 50 or less both keep their former heights.
  const int half = (h - Memo2.Top() - statusHeight - 16) / 2;
  if (half > 50) {
    Memo2.SetHeight(half);
    Memo3.SetBounds(Memo3.Left(), Memo2.Top() + half + 8, Memo3.Width(), half);
  }
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<UString>& TForm1::StyleNames() {
  static const std::vector<UString> names = [] {
    std::vector<UString> out;
    for (const auto& style : StylePalettes()) out.emplace_back(style.name);
    return out;
  }();
  return names;
}

bool TForm1::TrySetStyle(UStringView name) {
  const TStylePalette* style = FindStyle(name);
  if (!style) return false;
  m_currentStyle = style->name;
  if (OnStyleChanged) OnStyleChanged(m_currentStyle);
  return true;
}

void TForm1::ComboBox1Click() {
  const int selected = ComboBox1.ItemIndex();
  if (selected < 0) return;
  const UString name = ComboBox1.Items()[static_cast<std::size_t>(selected)];
  try {
    TrySetStyle(name);
  } catch (...) {
    // A style that cannot be shown leaves the previous one in force.
  }
}

void TForm1::ClearCheckList() {
  // The qualified name reaches the free function, which this member would otherwise hide.
  larkspire::ClearCheckList(StringGrid1);
  ForgetShownList();
}

// An empty list or untouched marks need no question, and any answer but Yes counts as No. The flag
// is left alone; callers reset it once the list has gone.
bool TForm1::MayDropMarks(UStringView question) {
  if (!m_marksChanged || CheckListIsEmpty(StringGrid1)) return true;
  return host.MessageBox(question, kApplicationTitle, TMsgButtons::YesNo, TMsgIcon::Question) == TModalResult::Yes;
}

bool TForm1::LoadListFile(const std::string& path) {
  if (RunInProgress() || !MayDropMarks(messages::kLoadDropsMarks)) return false;
  if (!LoadCheckListFile(*this, path)) return false;
  // Reached only after a successful load, so after a failed one the user is still asked about his
  // marks.
  m_marksChanged = false;
  return true;
}

void TForm1::BitBtn8Click() {
  // A run reads the exclusion list while it works; editing it then would
  // change the rules half-way.
  if (RunInProgress() || !Form2 || !MayDropMarks()) return;
  // The dialog's result is not looked at: the list is emptied however the dialog is left.
  host.ShowModal(*Form2);
  ClearCheckList();
  m_marksChanged = false;
}

void TForm1::BitBtn9Click() {
  // The order matters: during a run or without the dialog, no question about the marks appears.
  if (RunInProgress() || !Form3 || !MayDropMarks()) return;
  host.ShowModal(*Form3);
  ClearCheckList();
  m_marksChanged = false;
}

}  // namespace larkspire
