#pragma once
// Toolkit-free models of the form library's controls. Each keeps exactly the
// state the forms read and write and tells its listeners when it changes.

#include <functional>
#include <vector>

#include "platform/model.h"
#include "platform/string_list.h"
#include "platform/ustring.h"

namespace larkspire {

class TControl : public Model {
 public:
  explicit TControl(UString name = {}) : m_name(std::move(name)) {}

  const UString& Name() const { return m_name; }

  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
  void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
  void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
  void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }

  const UString& Caption() const { return m_caption; }
  void SetCaption(UStringView caption);
  const UString& Hint() const { return m_hint; }
  void SetHint(UStringView hint);
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);

 private:
  UString m_name;
  UString m_caption;
  UString m_hint;
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_enabled = true;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
};

// Push button (also the buttons with a picture). `Kind` marks the standard
// Abort button, which takes the platform's caption and icon.
class TButton : public TControl {
 public:
  enum class Kind { Custom, Abort };
  using TControl::TControl;
  std::function<void()> OnClick;
  bool Default = false;
  Kind ButtonKind = Kind::Custom;
  // A press by the user.
  void Click() {
    if (OnClick) OnClick();
  }
};
using TBitBtn = TButton;

class TEdit : public TControl {
 public:
  using TControl::TControl;
  const UString& Text() const { return m_text; }
  void SetText(UStringView text);
  int MaxLength = 0;     // characters the user may type; 0: unlimited
  bool ImeOff = false;   // input method switched off

 private:
  UString m_text;
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const { return m_checked; }
  // Sets the state without any click effect.
  void SetChecked(bool checked);
  // A click by the user: flips the state, then runs OnClick.
  void Click();
  std::function<void()> OnClick;

 private:
  bool m_checked = false;
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  bool Sorted = false;
  const std::vector<UString>& Items() const { return m_items; }
  // Adds an item (in sorted place when Sorted); returns its index.
  int AddItem(UString item);
  void ClearItems();
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);
  // The edit part's text.
  const UString& Text() const { return m_text; }
  void SetText(UStringView text);
  // The user picks item `index` in the list: selects it, shows it in the
  // edit part and runs OnClick.
  void Choose(int index);
  std::function<void()> OnClick;

 private:
  std::vector<UString> m_items;
  int m_itemIndex = -1;
  UString m_text;
};

// Multi-line text. A text set in one piece is split into lines only when
// someone asks for them, so a run that shows every file it reads pays
// nothing for views nobody looks at.
class TMemo : public TControl {
 public:
  using TControl::TControl;
  bool WordWrap = true;
  int LineCount() const { return Materialized().Count(); }
  const TStringList& Lines() const { return Materialized(); }
  const UString& Line(int index) const { return Materialized()[index]; }
  void Add(UString line);
  void Clear();
  // Replaces the lines by `text` split at line breaks.
  void SetText(UStringView text);
  void SetText(UString&& text);
  // Replaces the lines by the text `source` gives, asked for (and split)
  // only when the lines are first read.
  void SetTextSource(std::function<UString()> source);
  // Adds `text` in one piece after the existing lines, as the editor does:
  // "a\r\nb" gives lines a, b; "a\r\n" gives a and an empty line; "" one
  // empty line.
  void AddText(UStringView text);
  void SetLines(std::vector<UString> lines);
  UString Text() const { return Materialized().Text(); }
  // Counts the changes that replaced or removed lines (Clear, SetText,
  // SetLines); Add and AddText leave it. A view that shows the first n lines
  // under an unchanged count only needs the lines from n on.
  unsigned long ReplaceCount() const { return m_replaceCount; }

 private:
  const TStringList& Materialized() const;

  unsigned long m_replaceCount = 0;
  mutable TStringList m_lines;
  mutable std::function<UString()> m_source;
};

class TStatusBar : public TControl {
 public:
  using TControl::TControl;
  bool SimplePanel = true;
  const UString& SimpleText() const { return m_simpleText; }
  void SetSimpleText(UStringView text);

 private:
  UString m_simpleText;
};

// Options of the file dialogs, by the form library's names.
enum TOpenOption : unsigned {
  ofHideReadOnly = 1u << 0,
  ofPathMustExist = 1u << 1,
  ofFileMustExist = 1u << 2,
  ofEnableSizing = 1u << 3,
  ofOverwritePrompt = 1u << 4,
  ofNoReadOnlyReturn = 1u << 5,
};

// TOpenDialog / TSaveDialog: what the form sets before showing it and the
// chosen name after. Shown by Host::Execute.
class TFileDialog {
 public:
  enum class Kind { Open, Save, Folder };
  explicit TFileDialog(Kind kind) : DialogKind(kind) {}
  Kind DialogKind;
  unsigned Options = 0;
  UString Title;
  UString Filter;  // "Desc (*.x)|*.x|..."
  int FilterIndex = 1;
  UString InitialDir;
  UString FileName;
  UString DefaultExt;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(Kind::Open) {}
};
class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(Kind::Save) {}
};

// Base of the three windows: a caption and a client size.
class TForm : public TControl {
 public:
  using TControl::TControl;
  int ClientWidth() const { return m_clientWidth; }
  int ClientHeight() const { return m_clientHeight; }
  void SetClientSize(int width, int height);
  int ModalResult = 0;

 private:
  int m_clientWidth = 0, m_clientHeight = 0;
};

}  // namespace larkspire
