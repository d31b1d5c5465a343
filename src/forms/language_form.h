#pragma once
// TForm3: the language-table dialog. Its grid is the language table that
// every other layer reads (the lookups are in tables/language_table.h); the
// dialog registers, updates, deletes, activates and reorders entries.

#include <array>
#include <string>

#include "platform/controls.h"
#include "platform/host.h"
#include "platform/string_grid.h"

namespace larkspire {

// Grid columns of the table: the one column layout of the language table.
enum LanguageColumn : int {
  lcNo = 0,          // row number
  lcBox = 1,         // check box drawn over it; the cell stays empty
  lcFlag = 2,        // "1" active, "0" inactive, "" never ticked
  lcExt = 3,         // extension without the dot
  lcLanguage = 4,    // language name
  lcBlockStart = 5,  // multi-line start marker
  lcBlockEnd = 6,    // multi-line end marker
  lcSingle = 7,      // single-line marker
  kLanguageColumns = 8
};

// Rows 1 to 99 hold entries.
inline constexpr int kLanguageRows = 100;
inline constexpr int kMaxLanguageEntries = kLanguageRows - 1;

// One built-in entry: extension, language name, block start, block end,
// single-line marker.
struct TBuiltInLanguage {
  const char16_t* ext;
  const char16_t* language;
  const char16_t* blockStart;
  const char16_t* blockEnd;
  const char16_t* singleLine;
};
extern const TBuiltInLanguage kBuiltInLanguages[14];

// Writes the built-in entries into rows 1 to 14 of `grid` (a grid of the
// table's columns), each active (flag "1"); answers how many were written.
int FillBuiltInLanguages(TStringGrid& grid);

// Staging data read from the settings file: 100 entries of six fields
// (CHECK, EXT, LANGUAGE, MLSTWD, MLEDWD, SGLWD), each the value in cp932,
// at most 63 bytes.
struct TLanguageStagingEntry {
  std::array<std::string, 6> fields;
};
using TLanguageStaging = std::array<TLanguageStagingEntry, 100>;

class TForm3 : public TForm {
 public:
  // `staging` and `languageEntryCount` belong to the main window; the count
  // is read at FormCreate and kept up to date by every edit here.
  TForm3(Host& host, const TLanguageStaging& staging, int& languageEntryCount);

  Host& host;

  TStringGrid StringGrid1{u"StringGrid1", kLanguageColumns, kLanguageRows};
  TLabel Label1{u"Label1"}, Label2{u"Label2"}, Label3{u"Label3"}, Label4{u"Label4"}, Label5{u"Label5"};
  TEdit Edit1{u"Edit1"}, Edit2{u"Edit2"}, Edit3{u"Edit3"}, Edit4{u"Edit4"}, Edit5{u"Edit5"};
  TButton Button1{u"Button1"}, Button2{u"Button2"}, Button3{u"Button3"};

  // Headers and widths; the entries from the staging table (at most 99), or
  // the 14 built-in entries when the count is 0 or less (count becomes 14).
  void FormCreate();
  // Left button: the row under (x, y) becomes the selected row (-1 outside
  // the cells); a press on column 1 of a row 1 or below flips column 2
  // between "1" and "0" (anything else than "1" becomes "1").
  void StringGrid1MouseDown(TMouseButton button, int x, int y);
  // Opens the selected entry for update, or ends update mode on a free row.
  void StringGrid1DblClick();
  // Renumbers column 0 after the grid moved a row.
  void StringGrid1RowMoved(int fromIndex, int toIndex);
  // Register (new entry in the first row with columns 3 to 7 empty, active
  // flag "1"; a full table shows a message) or update the entry being edited.
  void Button1Click();
  // Leaves update mode and empties the fields; nothing in register mode.
  void Button2Click();
  // Deletes the selected entry after a Yes/No question; entries below move up.
  void Button3Click();

  // What the view draws over a cell: a check box in column 1 of a row 1 or
  // below whose extension is not empty, ticked when column 2 is "1".
  bool CheckBoxShown(int col, int row, bool& ticked) const;

  int SelectedRow() const { return m_selectedRow; }
  int EditingRow() const { return m_editingRow; }
  int LanguageEntryCount() const { return m_count; }

 private:
  TEdit* EditField(int index);
  void ClearEdits();
  void EndUpdateMode();
  void WriteEditsToRow(int row);
  void NumberRows();

  const TLanguageStaging& m_staging;
  int& m_count;
  int m_selectedRow = 0;
  int m_editingRow = 0;
};

}  // namespace larkspire
