#pragma once
// Binders: each shows one control model as a Qt widget and forwards the
// user's actions to the model. The widget never keeps state of its own that
// the model does not hold: it is refreshed from the model whenever the model
// announces a change.
//
// A binder lives as a child of its widget and unsubscribes when the widget
// goes, so widgets must be destroyed before the models they show.

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <vector>

#include "platform/controls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace larkspire {

// Keeps one model subscription for the life of its owner.
class ModelLink : public QObject {
  Q_OBJECT
 public:
  // Subscribes `listener` to `model`; the subscription ends with `owner`.
  ModelLink(Model& model, QObject* owner, Model::Listener listener);
  ~ModelLink() override;

 private:
  Model& m_model;
  int m_id;
};

// While a run pumps messages, a view refreshes at most once in this many
// milliseconds: painting the window at every pump would slow the run by a
// third. At rest a change shows on the next turn of the event loop.
inline constexpr int kBusyRefreshMs = 50;

// Called by the host's message pump: a run is in progress.
void NoteRunPump();
// The run is over (its handler returned): views held back show now, and
// later changes show at once again.
void NoteRunEnded();

// Runs `flush` once on a later turn of the event loop, however often
// Schedule is called before it: many model changes cost one refresh.
class Coalescer : public QObject {
  Q_OBJECT
 public:
  Coalescer(QObject* owner, std::function<void()> flush);
  ~Coalescer() override;
  void Schedule();
  // Runs a pending flush now (tests, and before reading the widget).
  void FlushNow();

 private:
  std::function<void()> m_flush;
  QElapsedTimer m_lastFlush;
  bool m_pending = false;
};

// Runs the form handler behind a user action. An exception must never
// unwind through Qt's event loop: the runner installed by the program shows
// it with the application's error display; the default one logs it.
using HandlerRunner = std::function<void(const std::function<void()>&)>;
void SetHandlerRunner(HandlerRunner runner);
void RunUserAction(const std::function<void()>& action);

// Place, size, hint, enabled state and object name (the control's name) of
// any control. A zero width or height takes the widget's natural size.
void BindControl(TControl& control, QWidget& widget);

// Sets the widget's font to the largest pixel size, down to 9, at which its
// natural width fits `width`; used where a designed width is tight.
void FitFontToWidth(QWidget& widget, int width);
// Gives every widget the smallest of their fonts' pixel sizes.
void UniteFonts(const std::vector<QWidget*>& widgets);

// The property that marks the widget of a default button (TButton::Default):
// a window that is no dialog presses it on Enter.
inline constexpr char kDefaultButtonProperty[] = "larkspireDefaultButton";

// Each Bind* creates the widget as a child of `parent` and returns it.
QPushButton* BindButton(TButton& button, QWidget* parent);
// A click calls TCheckBox::Click (state flipped by the model, then OnClick);
// the box shows the model's state.
QCheckBox* BindCheckBox(TCheckBox& box, QWidget* parent);
// Typing sets the model text; MaxLength and ImeOff are applied.
QLineEdit* BindEdit(TEdit& edit, QWidget* parent);
// Editable drop-down: items, selection and edit text from the model; a
// choice in the list calls TComboBox::Choose.
QComboBox* BindComboBox(TComboBox& box, QWidget* parent);
QLabel* BindLabel(TLabel& label, QWidget* parent);
// One line of simple text.
QStatusBar* BindStatusBar(TStatusBar& bar, QWidget* parent);
// A memo. Changes are shown once per event-loop turn, appended lines as a
// delta. `readOnly` false: the user's edits become the model's lines.
// A log (`followsLog`) keeps its last line in view while lines are added,
// unless the user has scrolled up; a new log starts at its end.
QPlainTextEdit* BindMemo(TMemo& memo, QWidget* parent, bool readOnly, bool followsLog = false);

}  // namespace larkspire
