/*
 * Shows two form models as fixed-size dialogs that centre themselves when shown. Each constructor
 * sets up the frame, creates the child widgets through the binders and last registers the dialog
 * with the host; the destructor replaces that registration with null. Both form and host must
 * therefore outlive the dialog.
 */
#include "gui/dialog_views.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

#include "gui/binders.h"
#include "gui/grid_view.h"
#include "gui/qt_host.h"
#include "gui/qt_text.h"

namespace larkspire {

namespace {

// A fixed dialog frame with the system menu, minimise and close buttons.
void SetUpDialog(QDialog& dialog, TForm& form) {
  dialog.setObjectName(ToQString(form.Name()));
  dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(ToQString(form.Caption()));
  dialog.setFixedSize(form.ClientWidth(), form.ClientHeight());
  // The link is a child of the dialog, so its captured references are not used once the dialog is
  // gone.
  new ModelLink(form, &dialog, [&dialog, &form](ChangeKind kind) {
    if (kind == ChangeKind::Text) dialog.setWindowTitle(ToQString(form.Caption()));
    else if (kind == ChangeKind::Geometry) dialog.setFixedSize(form.ClientWidth(), form.ClientHeight());
  });
}

// Dialogs open in the middle of the screen.
void CenterOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // frameGeometry includes the title bar and borders, and move places the frame's corner, so the
  // whole window is centred: a 400 by 300 frame in an available area of 1920 by 1040 at the origin
  // goes to 760, 370.
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace

ExclusionDialog::ExclusionDialog(TForm2& form, QtHost& host, QWidget* parent)
    : QDialog(parent), m_form(form), m_host(host) {
  SetUpDialog(*this, form);
  // Not read-only, so what the user types becomes the memo's lines.
  m_editor = BindMemo(form.Memo1, this, false);
  BindButton(form.BitBtn1, this);
  BindButton(form.BitBtn2, this);
  host.BindDialog(form, this);
}

ExclusionDialog::~ExclusionDialog() { m_host.BindDialog(m_form, nullptr); }

void ExclusionDialog::showEvent(QShowEvent* event) {
  // Centring happens at each show event, so a dialog the user moved is back in the middle when
  // opened again.
  QDialog::showEvent(event);
  CenterOnScreen(*this);
}

LanguageDialog::LanguageDialog(TForm3& form, QtHost& host, QWidget* parent)
    : QDialog(parent), m_form(form), m_host(host) {
  SetUpDialog(*this, form);
  GridView::Options options;
  // The form decides for each cell whether a box is shown and whether it is ticked.
  options.checkBox = [&form](int col, int row, bool& ticked) { return form.CheckBoxShown(col, row, ticked); };
  options.checkBoxColumn = lcBox;
  options.selectRows = true;
  options.rowsMovable = true;
  m_grid = new GridView(form.StringGrid1, std::move(options), this);
  m_grid->onMouseDown = [this](TMouseButton button, int x, int y) { m_form.StringGrid1MouseDown(button, x, y); };
  m_grid->onDblClick = [this] { m_form.StringGrid1DblClick(); };
  const std::pair<TLabel*, TEdit*> fields[] = {{&form.Label1, &form.Edit1},
                                               {&form.Label2, &form.Edit2},
                                               {&form.Label3, &form.Edit3},
                                               {&form.Label4, &form.Edit4},
                                               {&form.Label5, &form.Edit5}};
  // Qt's default tab order follows the order of creation: grid, the five fields, then the buttons.
  for (const auto& [label, edit] : fields) {
    BindLabel(*label, this);
    BindEdit(*edit, this);
  }
  BindButton(form.Button1, this);
  BindButton(form.Button2, this);
  BindButton(form.Button3, this);
  host.BindDialog(form, this);
}

LanguageDialog::~LanguageDialog() { m_host.BindDialog(m_form, nullptr); }

void LanguageDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOnScreen(*this);
}

}  // namespace larkspire
