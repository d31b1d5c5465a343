/*
 * Answers the program's requests for boxes, file dialogs, modal forms, the pointer, event handling
 * and program starts with Qt calls. The three modal paths share one shape: DialogParent picks the
 * owner of boxes and file dialogs, while bound forms bring their own dialog; an arrow is laid over
 * a running hourglass, exec() blocks, and the result is translated back. m_cursorOverridden ties
 * them to SetCursor and the destructor. A form has to be bound before ShowModal can show it.
 */
#include "gui/qt_host.h"

#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QSpacerItem>
#include <QWidget>

#include "gui/binders.h"
#include "gui/qt_text.h"

namespace larkspire {

QString PathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// The encoded bytes need a name of their own: constData() points into them, so they must live
// until the string has copied them.
std::string PathFromQString(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// The pump reads the clock on every call; the coarse clock costs a few
// nanoseconds and its few milliseconds of resolution are plenty here.
std::chrono::nanoseconds PumpClock() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  // A monotonic clock keeps the pump steady when the wall clock is set. Only differences between
  // two readings mean anything, in either branch.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#else
  return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

QMessageBox::Icon QtIcon(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Question: return QMessageBox::Question;
    case TMsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// A message box sizes itself to its text alone and cuts a longer title:
// a spacer across the bottom row keeps room for the title and the title
// bar's buttons.
void WidenForTitle(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  // Without a grid layout the box simply keeps Qt's own width.
  if (!layout) return;
  // The title must be set before this runs. A title 100 pixels wide gives 260, raised to the
  // minimum of 320; one of 400 gives 560.
  const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
  // rowCount() is one past the last row, so the spacer gets a new row across every column; the
  // layout takes ownership of it.
  layout->addItem(new QSpacerItem(std::max(titleWidth, 320), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  layout->rowCount(), 0, 1, layout->columnCount());
}

}  // namespace

QtHost::~QtHost() {
  // Qt's override cursor is application-wide and would outlast the host as an hourglass.
  if (m_cursorOverridden) QGuiApplication::restoreOverrideCursor();
}

// A modal widget comes first, so that a new box opens above the dialog that blocks the rest. The
// main window is held by a QPointer: once it is destroyed this yields null and the box has no
// parent.
QWidget* QtHost::DialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return m_mainWindow.data();
}

TModalResult QtHost::MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon icon) {
  QMessageBox box(DialogParent());
  box.setTextFormat(Qt::PlainText);  // paths may hold '<' and '&'
  box.setText(ToQString(text));
  // An empty title would be replaced by the program's name on the title
  // bar; a zero-width space keeps it empty as designed.
  box.setWindowTitle(caption.empty() ? QStringLiteral("\u200B") : ToQString(caption));
  box.setIcon(QtIcon(icon));
  WidenForTitle(box);
  switch (buttons) {
    case TMsgButtons::OK:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case TMsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case TMsgButtons::OKCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      break;
  }
  // A box asked for under the hourglass shows the normal pointer.
  const bool busy = m_cursorOverridden;
  // Override cursors form a stack: the arrow goes on top and its removal uncovers the hourglass.
  // The copy in `busy` keeps push and pop paired even if m_cursorOverridden changes while exec()
  // runs its event loop.
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  switch (answer) {
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Cancel: return TModalResult::Cancel;
    default: break;
  }
  // Closing a Yes/No box by its frame answers No, an OK/Cancel box Cancel.
  if (buttons == TMsgButtons::YesNo && answer != QMessageBox::Ok) return TModalResult::No;
  if (buttons == TMsgButtons::OKCancel && answer != QMessageBox::Ok) return TModalResult::Cancel;
  // With a lone OK button every outcome counts as OK, closing by the frame included.
  return TModalResult::OK;
}

void QtHost::ShowError(UStringView text) {
  MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Error);
}

// Splits the text at '|' and takes the parts in pairs: "Text (*.txt)|*.txt;*.log" becomes "Text
// (*.txt *.log)". A last part without a partner is dropped, so an empty filter gives an empty
// list. The order is kept, since Execute turns positions in this list into FilterIndex.
QStringList QtNameFilters(UStringView filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // Qt reads the patterns from the last parentheses: put the real ones
    // there, with "*.*" widened to every name.
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    // A description that is nothing but parentheses has `open` at 0 and stays whole; cutting it
    // would leave no text.
    if (open > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    // The two-argument arg() fills both places in one pass, so a "%2" inside a description is not
    // replaced.
    filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

// Fills a Qt dialog from the record, and writes FileName and FilterIndex back only after
// acceptance; a cancelled dialog leaves the record unchanged.
bool QtHost::Execute(TFileDialog& dialog) {
  QFileDialog box(DialogParent(), ToQString(dialog.Title));
  switch (dialog.DialogKind) {
    case TFileDialog::Kind::Open:
      box.setAcceptMode(QFileDialog::AcceptOpen);
      box.setFileMode((dialog.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      break;
    case TFileDialog::Kind::Save:
      box.setAcceptMode(QFileDialog::AcceptSave);
      box.setFileMode(QFileDialog::AnyFile);
      // Qt's option is the reverse of the flag: it is switched on when no overwrite prompt was
      // asked for.
      box.setOption(QFileDialog::DontConfirmOverwrite, (dialog.Options & ofOverwritePrompt) == 0);
      break;
    case TFileDialog::Kind::Folder:
      box.setAcceptMode(QFileDialog::AcceptOpen);
      box.setFileMode(QFileDialog::Directory);
      box.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty() && dialog.DialogKind != TFileDialog::Kind::Folder) {
    box.setNameFilters(filters);
    // FilterIndex counts from 1. With three filters 0 selects the first and 7 the third; the check
    // for an empty list keeps the clamp's upper bound at 1 or more.
    const int index = std::clamp(dialog.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
    box.selectNameFilter(filters[index]);
  }
  // ".txt" and "txt" both give the suffix "txt".
  if (!dialog.DefaultExt.empty()) box.setDefaultSuffix(ToQString(dialog.DefaultExt).remove(0, dialog.DefaultExt[0] == u'.' ? 1 : 0));
  // Set before the file name, so that a preset name with its own folder wins over InitialDir.
  if (!dialog.InitialDir.empty()) box.setDirectory(ToQString(dialog.InitialDir));
  // A full preset name opens the dialog in its folder.
  if (!dialog.FileName.empty()) box.selectFile(ToQString(dialog.FileName));

  const bool busy = m_cursorOverridden;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool accepted = box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty();
  if (busy) QGuiApplication::restoreOverrideCursor();
  if (!accepted) return false;
  dialog.FileName = FromQString(box.selectedFiles().constFirst());
  const qsizetype chosen = filters.indexOf(box.selectedNameFilter());
  // Back to counting from 1. If the dialog reports a filter that is not in the list, the old index
  // stays.
  if (chosen >= 0) dialog.FilterIndex = static_cast<int>(chosen) + 1;
  return true;
}

void QtHost::BindDialog(const TForm& form, QDialog* dialog) {
  // The form's address is the key, so a bound form must stay where it is. Binding again replaces
  // the earlier dialog.
  if (dialog) m_dialogs[&form] = dialog;
  else m_dialogs.erase(&form);
}

void QtHost::ShowModal(TForm& form) {
  const auto found = m_dialogs.find(&form);
  QDialog* dialog = found == m_dialogs.end() ? nullptr : found->second.data();
  // Null for a form never bound and for a dialog destroyed since, as the QPointer clears itself;
  // ModalResult then keeps its value.
  if (!dialog) return;
  const bool busy = m_cursorOverridden;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = dialog->exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  form.ModalResult = result == QDialog::Accepted ? 1 : 2;
}

void QtHost::SetCursor(TCursor cursor) {
  m_cursor = cursor;
  const bool wanted = cursor == TCursor::HourGlass;
  // Keeps at most one hourglass on Qt's stack: two HourGlass requests followed by one Default push
  // once and pop once. Other cursors are only recorded in m_cursor.
  if (wanted == m_cursorOverridden) return;
  if (wanted) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else QGuiApplication::restoreOverrideCursor();
  m_cursorOverridden = wanted;
}

void QtHost::ProcessMessages() {
  if (PumpClock() - m_lastPump < kPumpInterval) return;
  NoteRunPump();
  QCoreApplication::processEvents();
  // Read again after the events are handled, so their own time does not count. If they take 40 ms,
  // the caller still gets its full interval before the next pump.
  m_lastPump = PumpClock();
}

bool QtHost::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const auto& argument : arguments) list << PathToQString(argument);
  // Each list entry arrives as one argument, so spaces need no quoting. True means that the
  // program was started; its end is not awaited.
  return QProcess::startDetached(PathToQString(program), list);
}

}  // namespace larkspire
