/*
 * Builds Qt widgets from control models and keeps the two in step. A model change reaches its
 * widget through a ModelLink; memos and status bars pass it on to a Coalescer, which merges many
 * changes into one refresh, while the other widgets update at once. User input travels the other
 * way: clicks and list choices through RunUserAction, typing straight into the model. The pump
 * timer and the list of held-back Coalescers are shared by all binders, so NoteRunPump slows their
 * refreshes and NoteRunEnded releases them.
 */
#include "gui/binders.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "gui/qt_text.h"

namespace larkspire {

ModelLink::ModelLink(Model& model, QObject* owner, Model::Listener listener)
    : QObject(owner), m_model(model), m_id(model.Subscribe(std::move(listener))) {}

ModelLink::~ModelLink() { m_model.Unsubscribe(m_id); }

Coalescer::Coalescer(QObject* owner, std::function<void()> flush) : QObject(owner), m_flush(std::move(flush)) {}

namespace {

// Invalid until the first pump and again after NoteRunEnded, so Schedule tests isValid before it
// trusts the elapsed time.
QElapsedTimer& LastRunPump() {
  static QElapsedTimer timer;
  return timer;
}

// A run pumps every few milliseconds; a pause this long means it is over.
constexpr qint64 kRunPumpGapMs = 250;

// Coalescers whose refresh waits for the busy interval.
std::vector<Coalescer*>& HeldBack() {
  // Holds plain pointers without owning them; a Coalescer takes itself out when it flushes and
  // when it is destroyed.
  static std::vector<Coalescer*> held;
  return held;
}

}  // namespace

void NoteRunPump() { LastRunPump().start(); }

void NoteRunEnded() {
  LastRunPump().invalidate();
  // The list is taken out before the loop because FlushNow erases from HeldBack, which would
  // otherwise change the vector being walked.
  const std::vector<Coalescer*> held = std::exchange(HeldBack(), {});
  for (Coalescer* coalescer : held) coalescer->FlushNow();
}

Coalescer::~Coalescer() { std::erase(HeldBack(), this); }

// During a run the delay is what remains of the busy interval: with the last flush 20 ms ago the
// refresh waits 30 ms, with it 80 ms ago the delay is 0. A Coalescer that has never flushed does
// not wait either.
void Coalescer::Schedule() {
  if (m_pending) return;
  m_pending = true;
  qint64 delay = 0;
  if (LastRunPump().isValid() && LastRunPump().elapsed() < kRunPumpGapMs && m_lastFlush.isValid())
    delay = std::max<qint64>(0, kBusyRefreshMs - m_lastFlush.elapsed());
  if (delay == 0) {
    // Queued even without a delay, so further changes made before control returns to the event
    // loop join the same refresh.
    QMetaObject::invokeMethod(this, &Coalescer::FlushNow, Qt::QueuedConnection);
  } else {
    HeldBack().push_back(this);
    // This timer is not cancelled when NoteRunEnded flushes first; its late call then finds
    // nothing pending and returns, or serves a newer request early.
    QTimer::singleShot(std::chrono::milliseconds(delay), this, &Coalescer::FlushNow);
  }
}

void Coalescer::FlushNow() {
  if (!m_pending) return;
  // Cleared before the flush runs, so a change announced during the flush can schedule another
  // one.
  m_pending = false;
  std::erase(HeldBack(), this);
  m_lastFlush.start();
  m_flush();
}

namespace {

HandlerRunner& Runner() {
  static HandlerRunner runner;
  return runner;
}

}  // namespace

// Setting an empty runner brings back the default that logs.
void SetHandlerRunner(HandlerRunner runner) { Runner() = std::move(runner); }

namespace {

void RunGuarded(const std::function<void()>& action) {
  // An installed runner must catch what the action throws: the try block below covers only the
  // default, and an exception passing through here would skip the countdown in RunUserAction.
  if (Runner()) {
    Runner()(action);
    return;
  }
  try {
    action();
  } catch (const std::exception& error) {
    qWarning("Unhandled error in an event handler: %s", error.what());
  } catch (...) {
    qWarning("Unhandled error in an event handler");
  }
}

}  // namespace

void RunUserAction(const std::function<void()>& action) {
  // Actions nest while a run pumps messages; the outermost one ending ends
  // the run.
  static int depth = 0;
  ++depth;
  RunGuarded(action);
  // If a run at depth 1 pumps a click, that action runs at depth 2 and its return leaves 1, so the
  // run still counts as busy; only the return to 0 releases the held views.
  if (--depth == 0) NoteRunEnded();
}

namespace {

void ApplyGeometry(const TControl& control, QWidget& widget) {
  // Width and height are decided separately: a control of width 0 and height 25 gets the hint's
  // width and keeps 25.
  const QSize hint = widget.sizeHint();
  const int width = control.Width() > 0 ? control.Width() : hint.width();
  const int height = control.Height() > 0 ? control.Height() : hint.height();
  widget.setGeometry(control.Left(), control.Top(), width, height);
}

// A check box that never flips itself: a click goes to the model, and the
// model's state comes back through its change notification.
class ModelCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Qt calls this on a click before it emits clicked; doing nothing here leaves the tick to the
  // setChecked calls in BindCheckBox.
  void nextCheckState() override {}
};

// Shows a memo's lines; appends are sent as one block of new lines.
class MemoBinder : public QObject {
 public:
  MemoBinder(TMemo& memo, QPlainTextEdit& edit, bool readOnly, bool followsLog)
      : QObject(&edit), m_memo(memo), m_edit(edit), m_refresh(this, [this] { Refresh(); }), m_followsLog(followsLog) {
    new ModelLink(memo, this, [this](ChangeKind kind) {
      if (kind == ChangeKind::Text) m_refresh.Schedule();
    });
    // Refresh changes the text too and so fires this signal; m_applying tells its changes from the
    // user's.
    if (!readOnly)
      connect(&edit, &QPlainTextEdit::textChanged, this, [this] { TakeUserEdit(); });
    Refresh();
  }

 private:
  // Joins the lines from index `from` on, with breaks only between them: lines a, b, c, d from 2
  // give c and d with one break.
  static QString Join(const TStringList& lines, int from) {
    qsizetype size = 0;
    for (int i = from; i < lines.Count(); ++i) size += static_cast<qsizetype>(lines[i].size()) + 1;
    QString text;
    text.reserve(size);
    for (int i = from; i < lines.Count(); ++i) {
      if (i > from) text += QLatin1Char('\n');
      text += ToQString(lines[i]);
    }
    return text;
  }

  void Refresh() {
    const int count = m_memo.LineCount();
    if (m_memo.ReplaceCount() == m_shownReplace && count == m_shownLines) return;
    m_applying = true;
    QScrollBar* bar = m_edit.verticalScrollBar();
    // Read before the text changes, because new lines raise the maximum and the view would no
    // longer seem to be at its end.
    const bool atEnd = bar->value() >= bar->maximum();
    // The first fill counts as a replacement, which also makes a new log start at its end.
    const bool replaced = m_memo.ReplaceCount() != m_shownReplace || count < m_shownLines || m_shownLines == 0;
    if (replaced) m_edit.setPlainText(Join(m_memo.Lines(), 0));
    else m_edit.appendPlainText(Join(m_memo.Lines(), m_shownLines));
    // A log follows its new lines unless the user scrolled up to read.
    if (m_followsLog && (replaced || atEnd)) {
      m_edit.moveCursor(QTextCursor::End);
      bar->setValue(bar->maximum());
    }
    m_applying = false;
    m_shownReplace = m_memo.ReplaceCount();
    m_shownLines = count;
  }

  // One line per text block; raw block text keeps no-break spaces and
  // other characters that toPlainText would rewrite.
  void TakeUserEdit() {
    if (m_applying) return;
    std::vector<UString> lines;
    const QTextDocument* document = m_edit.document();
    // A Qt document has at least one block even when empty, so a single empty block is taken as no
    // lines, not as one empty line.
    if (!(document->blockCount() == 1 && document->firstBlock().text().isEmpty())) {
      lines.reserve(static_cast<std::size_t>(document->blockCount()));
      for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.push_back(FromQString(block.text()));
    }
    m_memo.SetLines(std::move(lines));
    // Recording the new state makes the refresh that SetLines schedules return early; otherwise it
    // would reset the text under the user's cursor.
    m_shownReplace = m_memo.ReplaceCount();
    m_shownLines = m_memo.LineCount();
  }

  TMemo& m_memo;
  QPlainTextEdit& m_edit;
  // Both a member and a child of this object: members are destroyed before the QObject base, so it
  // has left the child list by the time the base deletes its children.
  Coalescer m_refresh;
  // Together with m_shownLines, the memo state the widget now shows; Refresh compares against both
  // to choose between nothing, append and replace.
  unsigned long m_shownReplace = 0;
  int m_shownLines = 0;
  bool m_applying = false;
  bool m_followsLog = false;
};

}  // namespace

// Handles only what all controls share; the binders for captions, text and ticks add a second link
// of their own to the same model.
void BindControl(TControl& control, QWidget& widget) {
  widget.setObjectName(ToQString(control.Name()));
  ApplyGeometry(control, widget);
  widget.setToolTip(ToQString(control.Hint()));
  widget.setEnabled(control.Enabled());
  // Text changes come per grid cell and memo line: only a new hint costs
  // the widget an event.
  new ModelLink(control, &widget, [&control, &widget, shownHint = control.Hint()](ChangeKind kind) mutable {
    if (kind == ChangeKind::Geometry) {
      ApplyGeometry(control, widget);
    } else if (kind == ChangeKind::State) {
      if (widget.isEnabled() != control.Enabled()) widget.setEnabled(control.Enabled());
    } else if (kind == ChangeKind::Text && control.Hint() != shownHint) {
      shownHint = control.Hint();
      widget.setToolTip(ToQString(shownHint));
    }
  });
}

// Starts again from the parent's font each time, so a shorter caption can grow back. With a base
// of 13 pixels, a width of 80 and natural widths of 92, 86 and 79 at 13, 12 and 11 pixels, it
// stops at 11. At 9 it stops even if the text is still too wide.
void FitFontToWidth(QWidget& widget, int width) {
  const QFont base = widget.parentWidget() ? widget.parentWidget()->font() : QApplication::font();
  // A font set in points reports a pixel size of -1; QFontInfo then gives the size really used.
  int pixels = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
  QFont font = base;
  widget.setFont(base);
  while (widget.sizeHint().width() > width && pixels > 9) {
    font.setPixelSize(--pixels);
    widget.setFont(font);
  }
}

// Sizes of 13, 11 and 12 pixels all become 11. An empty list changes nothing.
void UniteFonts(const std::vector<QWidget*>& widgets) {
  int pixels = 0;
  for (const QWidget* widget : widgets) {
    const int size = QFontInfo(widget->font()).pixelSize();
    if (pixels == 0 || size < pixels) pixels = size;
  }
  for (QWidget* widget : widgets) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
  }
}

QPushButton* BindButton(TButton& button, QWidget* parent) {
  auto* widget = new QPushButton(ToQString(button.Caption()), parent);
  const bool standardAbort = button.ButtonKind == TButton::Kind::Abort;
  if (standardAbort) {
    // The platform's own Abort button: its caption and icon.
    QDialogButtonBox standard;
    // The temporary box owns this button and deletes it at the end of the block, so only its text
    // is taken.
    widget->setText(standard.addButton(QDialogButtonBox::Abort)->text());
    QIcon icon = widget->style()->standardIcon(QStyle::SP_DialogAbortButton);
    if (icon.isNull()) icon = widget->style()->standardIcon(QStyle::SP_BrowserStop);
    widget->setIcon(icon);
  }
  // Enter on a focused button presses it; elsewhere it presses the default.
  // Outside a dialog a button with autoDefault loses its default mark when
  // it loses the focus, so the default button goes without it.
  widget->setAutoDefault(!button.Default);
  widget->setDefault(button.Default);
  widget->setProperty(kDefaultButtonProperty, button.Default);
  BindControl(button, *widget);
  QObject::connect(widget, &QPushButton::clicked, widget, [&button] { RunUserAction([&button] { button.Click(); }); });
  // The Abort button keeps the platform's wording, whatever caption the model announces.
  new ModelLink(button, widget, [&button, widget, standardAbort](ChangeKind kind) {
    if (kind == ChangeKind::Text && !standardAbort) widget->setText(ToQString(button.Caption()));
  });
  return widget;
}

QCheckBox* BindCheckBox(TCheckBox& box, QWidget* parent) {
  auto* widget = new ModelCheckBox(ToQString(box.Caption()), parent);
  widget->setChecked(box.Checked());
  BindControl(box, *widget);
  if (box.Width() > 0) FitFontToWidth(*widget, box.Width());
  QObject::connect(widget, &QCheckBox::clicked, widget, [&box] { RunUserAction([&box] { box.Click(); }); });
  new ModelLink(box, widget, [&box, widget](ChangeKind kind) {
    if (kind == ChangeKind::State) {
      // setChecked does not emit clicked, so showing the model's state never calls Click again.
      widget->setChecked(box.Checked());
    } else if (kind == ChangeKind::Text && widget->text() != ToQString(box.Caption())) {
      widget->setText(ToQString(box.Caption()));
      if (box.Width() > 0) FitFontToWidth(*widget, box.Width());
    }
  });
  return widget;
}

namespace {

// A text set by the program is shown whole, as the form library's edit field
// does; MaxLength limits typing only, so the limit grows to the text shown
// and shrinks back as the user shortens it.
void FitEditLimit(const TEdit& edit, QLineEdit& widget, qsizetype shown) {
  // With MaxLength 10, a program text of 14 raises the limit to 14; cut down to 12 by the user it
  // becomes 12, and at 8 it is 10 again. A MaxLength of 0 leaves Qt's own limit.
  if (edit.MaxLength > 0) widget.setMaxLength(std::max(edit.MaxLength, static_cast<int>(shown)));
}

}  // namespace

QLineEdit* BindEdit(TEdit& edit, QWidget* parent) {
  auto* widget = new QLineEdit(parent);
  // The limit comes before the text, since QLineEdit cuts a text longer than its limit.
  FitEditLimit(edit, *widget, static_cast<qsizetype>(edit.Text().size()));
  widget->setText(ToQString(edit.Text()));
  if (edit.ImeOff) {
    widget->setAttribute(Qt::WA_InputMethodEnabled, false);
    widget->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  }
  BindControl(edit, *widget);
  // textEdited fires for the user's edits only, not for setText, so a text set by the model is not
  // sent back to it.
  QObject::connect(widget, &QLineEdit::textEdited, widget, [&edit, widget](const QString& text) {
    FitEditLimit(edit, *widget, text.size());
    edit.SetText(FromQString(text));
  });
  new ModelLink(edit, widget, [&edit, widget](ChangeKind kind) {
    if (kind != ChangeKind::Text) return;
    const QString text = ToQString(edit.Text());
    // The user's own typing comes back here as a model change; setting the same text again would
    // move the cursor to the end.
    if (widget->text() == text) return;
    FitEditLimit(edit, *widget, text.size());
    widget->setText(text);
  });
  return widget;
}

namespace {

void ShowComboItems(const TComboBox& box, QComboBox& widget) {
  // The list is rebuilt only when an item or the count differs.
  bool same = widget.count() == static_cast<int>(box.Items().size());
  for (int i = 0; same && i < widget.count(); ++i)
    same = widget.itemText(i) == ToQString(box.Items()[static_cast<std::size_t>(i)]);
  if (!same) {
    widget.clear();
    for (const auto& item : box.Items()) widget.addItem(ToQString(item));
  }
  widget.setCurrentIndex(box.ItemIndex());
  // Must follow setCurrentIndex, which puts the chosen item's text into the edit field; the
  // model's text may differ from it.
  widget.setEditText(ToQString(box.Text()));
}

}  // namespace

QComboBox* BindComboBox(TComboBox& box, QWidget* parent) {
  auto* widget = new QComboBox(parent);
  widget->setEditable(true);
  widget->setInsertPolicy(QComboBox::NoInsert);
  // Shared by the two lambdas below, which outlive this function. While it is true, text changes
  // made by the binder are not written back to the model.
  auto applying = std::make_shared<bool>(true);
  ShowComboItems(box, *widget);
  *applying = false;
  BindControl(box, *widget);
  // activated comes from a user's choice only, so setCurrentIndex in ShowComboItems does not call
  // Choose.
  QObject::connect(widget, &QComboBox::activated, widget, [&box](int index) { RunUserAction([&box, index] { box.Choose(index); }); });
  QObject::connect(widget, &QComboBox::editTextChanged, widget, [&box, applying](const QString& text) {
    if (!*applying) box.SetText(FromQString(text));
  });
  new ModelLink(box, widget, [&box, widget, applying](ChangeKind kind) {
    if (kind != ChangeKind::State && kind != ChangeKind::Text) return;
    *applying = true;
    if (kind == ChangeKind::State) ShowComboItems(box, *widget);
    else if (widget->currentText() != ToQString(box.Text())) widget->setEditText(ToQString(box.Text()));
    *applying = false;
  });
  return widget;
}

QLabel* BindLabel(TLabel& label, QWidget* parent) {
  auto* widget = new QLabel(ToQString(label.Caption()), parent);
  // Without this, Qt would guess the format and could render a caption that looks like markup.
  widget->setTextFormat(Qt::PlainText);
  BindControl(label, *widget);
  if (label.Width() > 0) FitFontToWidth(*widget, label.Width());
  new ModelLink(label, widget, [&label, widget](ChangeKind kind) {
    if (kind != ChangeKind::Text || widget->text() == ToQString(label.Caption())) return;
    widget->setText(ToQString(label.Caption()));
    if (label.Width() > 0) FitFontToWidth(*widget, label.Width());
  });
  return widget;
}

QStatusBar* BindStatusBar(TStatusBar& bar, QWidget* parent) {
  auto* widget = new QStatusBar(parent);
  widget->setSizeGripEnabled(true);
  BindControl(bar, *widget);
  // Coalesced so that a run changing the text many times does not repaint the bar for each; the
  // first text is shown directly below.
  auto* refresh = new Coalescer(widget, [&bar, widget] { widget->showMessage(ToQString(bar.SimpleText())); });
  widget->showMessage(ToQString(bar.SimpleText()));
  new ModelLink(bar, widget, [refresh](ChangeKind kind) {
    if (kind == ChangeKind::Text) refresh->Schedule();
  });
  return widget;
}

QPlainTextEdit* BindMemo(TMemo& memo, QWidget* parent, bool readOnly, bool followsLog) {
  auto* widget = new QPlainTextEdit(parent);
  // Read once here: a later change of WordWrap does not reach the widget.
  widget->setLineWrapMode(memo.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  widget->setReadOnly(readOnly);
  // Read-only text is still read with the keyboard (Ctrl+End, Page Down).
  if (readOnly) widget->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Logs and file views: plain text, never a rich-text interpretation.
  widget->setUndoRedoEnabled(!readOnly);
  BindControl(memo, *widget);
  new MemoBinder(memo, *widget, readOnly, followsLog);
  return widget;
}

}  // namespace larkspire
