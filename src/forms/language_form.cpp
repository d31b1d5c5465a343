/*
 * Runs the table editor in which file extensions are given their comment markers. FormCreate fills
 * the grid from the staging data or the built-in list; from then on the grid holds the entries,
 * while m_count, a reference to the caller's variable, tracks how many there are. A mouse press
 * picks the selected row, which a double click loads into the edit fields and the delete button
 * removes. m_editingRow decides what the register button does: 0 adds an entry, a row number
 * overwrites that row.
 */
#include "forms/language_form.h"

#include <algorithm>
#include <array>

#include "forms/messages.h"
#include "platform/codepage.h"

namespace larkspire {

const TBuiltInLanguage kBuiltInLanguages[14] = {
    {u"cpp", u"C/C++", u"/*", u"*/", u"//"},
    {u"c", u"C/C++", u"/*", u"*/", u"//"},
    {u"h", u"C/C++", u"/*", u"*/", u"//"},
    {u"inc", u"PHP", u"/*", u"*/", u"//"},
    {u"php", u"PHP", u"/*", u"*/", u"//"},
    {u"htm", u"PHP", u"/*", u"*/", u"//"},
    {u"html", u"PHP", u"/*", u"*/", u"//"},
    {u"txt", u"PHP", u"/*", u"*/", u"//"},
    {u"css", u"CSS", u"/*", u"*/", u"//"},
    {u"js", u"Java script", u"/*", u"*/", u"//"},
    {u"vb", u"VisualBasic", u"/*", u"*/", u"'"},
    {u"xml", u"XML", u"<!--", u"-->", u"//"},
    {u"rb", u"RUBY", u"=begin", u"=end", u"#"},
    {u"pas", u"PASCAL", u"{", u"}", u"//"},
};

int FillBuiltInLanguages(TStringGrid& grid) {
  // Row 0 is the header row, so entries start at 1 and row stands at 15 after the 14 entries.
  int row = 1;
  for (const TBuiltInLanguage& entry : kBuiltInLanguages) {
    grid.SetCell(lcFlag, row, u"1");
    grid.SetCell(lcExt, row, entry.ext);
    grid.SetCell(lcLanguage, row, entry.language);
    grid.SetCell(lcBlockStart, row, entry.blockStart);
    grid.SetCell(lcBlockEnd, row, entry.blockEnd);
    grid.SetCell(lcSingle, row, entry.singleLine);
    ++row;
  }
  return row - 1;
}

namespace {

struct TColumnDesign {
  int width;
  const char16_t* header;
};
constexpr std::array<TColumnDesign, kLanguageColumns> kColumns = {{
    {40, u""},
    {40, u"有効"},
    {40, u"チェック"},
    {100, u"拡張子"},
    {150, u"種類"},
    {100, u"複数行開始記号"},
    {100, u"複数行終了記号"},
    {100, u"単一行記号"},
}};

constexpr int kEditCount = 5;
constexpr int kFieldWidth = 140;
// Field width plus a gap of 8: the fields start at 8, 156, 304, 452 and 600, and the last ends at
// 740, inside the 760 wide client area.
constexpr int kFieldStep = 148;

}  // namespace

TForm3::TForm3(Host& h, const TLanguageStaging& staging, int& languageEntryCount)
    : TForm(u"Form3"), host(h), m_staging(staging), m_count(languageEntryCount) {
  SetCaption(messages::kLanguageDialogCaption);
  SetClientSize(760, 440);
  StringGrid1.SetBounds(8, 8, 744, 330);
  StringGrid1.OnRowMoved = [this](int from, int to) { StringGrid1RowMoved(from, to); };

  const std::array<const char16_t*, kEditCount> labels = {u"拡張子", u"言語名", u"複数行コメント開始文字",
                                                          u"複数行コメント終了文字", u"単一行コメント開始文字"};
  std::array<TLabel*, kEditCount> labelControls = {&Label1, &Label2, &Label3, &Label4, &Label5};
  for (int i = 0; i < kEditCount; ++i) {
    const int left = 8 + i * kFieldStep;
    labelControls[static_cast<std::size_t>(i)]->SetCaption(labels[static_cast<std::size_t>(i)]);
    labelControls[static_cast<std::size_t>(i)]->SetBounds(left, 348, kFieldWidth, 14);
    TEdit* edit = EditField(i);
    edit->SetBounds(left, 364, kFieldWidth, 21);
    edit->MaxLength = 20;
    edit->ImeOff = true;
  }
  Button1.SetCaption(messages::kRegisterCaption);
  Button1.SetBounds(8, 400, 90, 28);
  Button1.OnClick = [this] { Button1Click(); };
  Button2.SetCaption(u"キャンセル");
  Button2.SetBounds(104, 400, 90, 28);
  Button2.OnClick = [this] { Button2Click(); };
  Button3.SetCaption(u"削除");
  Button3.SetBounds(662, 400, 90, 28);
  Button3.OnClick = [this] { Button3Click(); };
}

// Index 0 to 4 stands for columns lcExt to lcSingle, so callers pair field i with column lcExt +
// i.
TEdit* TForm3::EditField(int index) {
  std::array<TEdit*, kEditCount> edits = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5};
  return edits[static_cast<std::size_t>(index)];
}

void TForm3::FormCreate() {
  for (int col = 0; col < kLanguageColumns; ++col) {
    StringGrid1.SetColWidth(col, kColumns[static_cast<std::size_t>(col)].width);
    StringGrid1.SetCell(col, 0, kColumns[static_cast<std::size_t>(col)].header);
  }
  if (m_count <= 0) {
    m_count = FillBuiltInLanguages(StringGrid1);
  } else {
    // An entry beyond the last row has no place in the table; the count
    // follows what the table holds so deletes and registrations agree.
    m_count = std::min(m_count, kMaxLanguageEntries);
    for (int i = 0; i < m_count; ++i) {
      const auto& fields = m_staging[static_cast<std::size_t>(i)].fields;
      // The field order matches the columns: field 0 (CHECK) goes to lcFlag, field 5 (SGLWD) to
      // lcSingle.
      for (int f = 0; f < 6; ++f)
        StringGrid1.SetCell(lcFlag + f, i + 1, DecodeCp932(fields[static_cast<std::size_t>(f)]));
    }
  }
  NumberRows();
  // In both variables 0 means no row, as row 0 is the header.
  m_selectedRow = 0;
  m_editingRow = 0;
}

// Numbers belong to positions and not to entries, so all 99 rows get one, free rows included.
void TForm3::NumberRows() {
  for (int row = 1; row < kLanguageRows; ++row) StringGrid1.SetCell(lcNo, row, IntToStr(row));
}

void TForm3::StringGrid1MouseDown(TMouseButton button, int x, int y) {
  if (button != TMouseButton::mbLeft) return;
  int col = -1, row = -1;
  StringGrid1.MouseToCell(x, y, col, row);
  // Stored before the column test, so a press in any column selects the row; 0 or -1 is turned
  // away later by the range checks in the double-click and delete handlers.
  m_selectedRow = row;
  if (col == lcBox && row >= 1) {
    StringGrid1.SetCell(lcFlag, row, StringGrid1.CellEquals(lcFlag, row, u"1") ? u"0" : u"1");
    StringGrid1.Refresh();
  }
}

void TForm3::StringGrid1DblClick() {
  const int s = m_selectedRow;
  if (s < 1 || s > kMaxLanguageEntries) return;
  // A row past the last entry has nothing to load: with m_count 14, row 15 only ends a running
  // update.
  if (s > m_count) {
    if (m_editingRow >= 1) EndUpdateMode();
    return;
  }
  m_editingRow = s;
  for (int i = 0; i < kEditCount; ++i) EditField(i)->SetText(StringGrid1.Cell(lcExt + i, s));
  Button1.SetCaption(messages::kUpdateCaption);
}

void TForm3::StringGrid1RowMoved(int, int) { NumberRows(); }

void TForm3::WriteEditsToRow(int row) {
  for (int i = 0; i < kEditCount; ++i) StringGrid1.SetCell(lcExt + i, row, EditField(i)->Text());
}

void TForm3::ClearEdits() {
  for (int i = 0; i < kEditCount; ++i) EditField(i)->SetText({});
}

void TForm3::EndUpdateMode() {
  m_editingRow = 0;
  Button1.SetCaption(messages::kRegisterCaption);
  ClearEdits();
}

void TForm3::Button1Click() {
  if (m_editingRow >= 1) {
    if (m_editingRow > kMaxLanguageEntries) return;
    WriteEditsToRow(m_editingRow);
    StringGrid1.Refresh();
    EndUpdateMode();
    return;
  }
  // 0 means none found, since entry rows start at 1.
  int free = 0;
  for (int row = 1; row <= kMaxLanguageEntries && free == 0; ++row) {
    bool empty = true;
    // The flag column is left out, so a row whose five text cells are empty counts as free even if
    // a click has ticked it.
    for (int col = lcExt; col <= lcSingle && empty; ++col) empty = StringGrid1.CellIsEmpty(col, row);
    if (empty) free = row;
  }
  if (free == 0) {
    host.MessageBox(messages::kLanguageTableFull, messages::kLanguageBoxCaption, TMsgButtons::OK, TMsgIcon::Warning);
    return;
  }
  WriteEditsToRow(free);
  // A new entry is active at once: one left without a flag would be ignored
  // by every run and dropped when the settings are saved.
  StringGrid1.SetCell(lcFlag, free, u"1");
  ++m_count;
  StringGrid1.Refresh();
  EndUpdateMode();
}

void TForm3::Button2Click() {
  if (m_editingRow >= 1) EndUpdateMode();
}

void TForm3::Button3Click() {
  const int s = m_selectedRow;
  if (s < 1 || s > kMaxLanguageEntries || m_count < 1 || s > m_count) return;
  if (host.MessageBox(messages::kLanguageConfirmDelete, messages::kLanguageBoxCaption, TMsgButtons::YesNo,
                      TMsgIcon::Question) != TModalResult::Yes)
    return;
  const int last = std::min(m_count, kMaxLanguageEntries);
  // With s = 3 and m_count = 5, rows 4 and 5 are copied up to 3 and 4, row 5 is emptied and the
  // count becomes 4. Working from the top down reads each row before it is overwritten. Column
  // lcNo is left out so the numbers stay in place.
  for (int row = s; row < last; ++row)
    for (int col = lcBox; col <= lcSingle; ++col) StringGrid1.SetCell(col, row, StringGrid1.Cell(col, row + 1));
  for (int col = lcBox; col <= lcSingle; ++col) StringGrid1.SetCell(col, last, {});
  m_count = std::max(0, m_count - 1);
  StringGrid1.Refresh();
}

bool TForm3::CheckBoxShown(int col, int row, bool& ticked) const {
  // Set first so that callers also get false on the early return.
  ticked = false;
  if (col != lcBox || row < 1 || row >= StringGrid1.RowCount() || StringGrid1.CellIsEmpty(lcExt, row)) return false;
  ticked = StringGrid1.CellEquals(lcFlag, row, u"1");
  return true;
}

}  // namespace larkspire
