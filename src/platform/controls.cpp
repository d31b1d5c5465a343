/*
 * Each setter stores its new value before calling Notify, so the model is already up to date when
 * the change is announced. Bounds, edit text and check state announce only real changes, while the
 * other setters announce every call. A memo may hold its text as an unread source, which the first
 * reader turns into lines.
 */
#include "platform/controls.h"

#include <algorithm>

namespace larkspire {

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  Notify(ChangeKind::Geometry);
}

void TControl::SetCaption(UStringView caption) {
  m_caption = caption;
  Notify(ChangeKind::Text);
}

void TControl::SetHint(UStringView hint) {
  m_hint = hint;
  Notify(ChangeKind::Text);
}

void TControl::SetEnabled(bool enabled) {
  m_enabled = enabled;
  Notify(ChangeKind::State);
}

void TEdit::SetText(UStringView text) {
  // MaxLength limits typing only: text set by the program is kept whole, so
  // a longer entry opened for editing is not cut when it is written back.
  if (text == m_text) return;
  m_text = text;
  Notify(ChangeKind::Text);
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == m_checked) return;
  m_checked = checked;
  Notify(ChangeKind::State);
}

void TCheckBox::Click() {
  SetChecked(!m_checked);
  if (OnClick) OnClick();
}

int TComboBox::AddItem(UString item) {
  auto pos = m_items.end();
  // An equal item goes after those already there. The search needs ordered items, and turning
  // Sorted on later does not reorder the list.
  if (Sorted) pos = std::upper_bound(m_items.begin(), m_items.end(), item);
  // Taken before the insertion, which invalidates pos.
  const auto index = static_cast<int>(pos - m_items.begin());
  m_items.insert(pos, std::move(item));
  // Keeps the same item selected: with c selected in a, c, adding b at 1 moves the selection from
  // 1 to 2. No selection, -1, stays below any index.
  if (m_itemIndex >= index) ++m_itemIndex;
  Notify(ChangeKind::State);
  return index;
}

void TComboBox::ClearItems() {
  m_items.clear();
  m_itemIndex = -1;
  Notify(ChangeKind::State);
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(m_items.size())) index = -1;
  m_itemIndex = index;
  Notify(ChangeKind::State);
}

void TComboBox::SetText(UStringView text) {
  m_text = text;
  Notify(ChangeKind::Text);
}

void TComboBox::Choose(int index) {
  // An index out of range becomes -1 here; the edit text then stays as it was, but OnClick still
  // runs.
  SetItemIndex(index);
  if (m_itemIndex >= 0) SetText(m_items[static_cast<std::size_t>(m_itemIndex)]);
  if (OnClick) OnClick();
}

const TStringList& TMemo::Materialized() const {
  if (m_source) {
    // Moved out before it is called, so a source runs once; the one made by SetText gives its
    // string away and could not answer twice.
    const auto source = std::move(m_source);
    m_source = nullptr;
    m_lines.SetText(source());
  }
  return m_lines;
}

void TMemo::Add(UString line) {
  // Pending text must become lines first, so that the new line lands after it.
  Materialized();
  m_lines.Add(std::move(line));
  Notify(ChangeKind::Text);
}

void TMemo::Clear() {
  ++m_replaceCount;
  m_source = nullptr;
  m_lines.Clear();
  Notify(ChangeKind::Text);
}

void TMemo::SetText(UStringView text) { SetText(UString(text)); }

void TMemo::SetText(UString&& text) {
  SetTextSource([owned = std::move(text)]() mutable { return std::move(owned); });
}

void TMemo::SetTextSource(std::function<UString()> source) {
  ++m_replaceCount;
  m_lines.Clear();
  m_source = std::move(source);
  Notify(ChangeKind::Text);
}

void TMemo::AddText(UStringView text) {
  Materialized();
  // The editor puts one line break after the added text, so a text ending
  // in a line break leaves an empty last line and an empty text one line.
  auto lines = SplitLines(UString(text) + u"\r\n");
  for (auto& line : lines) m_lines.Add(std::move(line));
  Notify(ChangeKind::Text);
}

void TMemo::SetLines(std::vector<UString> lines) {
  ++m_replaceCount;
  m_source = nullptr;
  m_lines.Lines() = std::move(lines);
  Notify(ChangeKind::Text);
}

void TStatusBar::SetSimpleText(UStringView text) {
  m_simpleText = text;
  Notify(ChangeKind::Text);
}

void TForm::SetClientSize(int width, int height) {
  m_clientWidth = width;
  m_clientHeight = height;
  Notify(ChangeKind::Geometry);
}

}  // namespace larkspire
