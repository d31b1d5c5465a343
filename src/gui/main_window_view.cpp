#include "gui/main_window_view.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "analysis/check_list.h"
#include "convert/list_load.h"
#include "gui/binders.h"
#include "gui/grid_view.h"
#include "gui/qt_host.h"
#include "gui/qt_text.h"
#include "gui/style_apply.h"

namespace larkspire {

namespace {

// A check box shows in column 1 of a listed row, ticked when column 2 is
// exactly "1".
CheckBoxDelegate::ShownFn CheckListBox(const TStringGrid& grid) {
  return [&grid](int col, int row, bool& ticked) {
    if (col != colRun || !RowShowsBox(grid, row)) return false;
    ticked = grid.CellEquals(colCheck, row, u"1");
    return true;
  };
}

// The smallest value in [1, limit] that `accepts` takes, `accepts` being
// monotonic; `limit` when it takes none.
int SmallestAccepted(int limit, const std::function<bool(int)>& accepts) {
  int low = 1;
  int high = limit;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (accepts(mid)) high = mid;
    else low = mid + 1;
  }
  return low;
}

// One local path dropped from a file manager onto `widget`: `pick` names
// the path it takes from the dropped data (empty: refused), `take` acts on
// it as a user action.
class PathDrop : public QObject {
 public:
  using TPick = QString (*)(const QUrl& url);
  PathDrop(QWidget& widget, TPick pick, std::function<void(const QString&)> take)
      : QObject(&widget), m_pick(pick), m_take(std::move(take)) {
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
      return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = Dropped(drop->mimeData());
    if (path.isEmpty()) {
      drop->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) RunUserAction([this, path] { m_take(path); });
    return true;
  }

 private:
  QString Dropped(const QMimeData* data) const {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
    return m_pick(data->urls().front());
  }

  TPick m_pick;
  std::function<void(const QString&)> m_take;
};

// A folder fills a folder field with its path, as the folder picker would:
// without a trailing separator except for the root.
QString DroppedFolder(const QUrl& url) {
  if (!QFileInfo(url.toLocalFile()).isDir()) return {};
  QString path = url.toLocalFile();
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

// A check list saved as CSV, dropped onto the grid, becomes the list (the
// engine reads and checks it, and names in a box what it refuses).
QString DroppedList(const QUrl& url) {
  const QString path = url.toLocalFile();
  return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

MainWindowView::MainWindowView(TForm1& form, QtHost& host) : QWidget(nullptr), m_form(form), m_host(host) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(form.Caption()));
  new ModelLink(form, this, [this](ChangeKind kind) {
    if (kind == ChangeKind::Text) setWindowTitle(ToQString(m_form.Caption()));
  });
  // The controls keep their designed places on a client widget; on a screen
  // too small for the designed minimum (a high scale factor) the window
  // still fits and the client scrolls.
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("Form1Scroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(false);
  // The controls take the focus, not the area around them: Tab goes round
  // them without a stop on the frame.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_client = new QWidget;
  m_client->setObjectName(QStringLiteral("Form1Client"));
  m_scroll->setWidget(m_client);
  BuildControls();
  LimitSize();
  // The designed size is the preferred one, as far as the screen allows.
  resize(QSize(form.ClientWidth(), form.ClientHeight()).expandedTo(minimumSize()).boundedTo(ScreenRoom()));
  form.OnStyleChanged = [](const UString& name) { ApplyStyle(FindStyle(name)); };
  // The run log beside the list names every file passed over; one box at
  // the end says there were some, however many.
  form.skippedInOneBox = true;
  host.SetMainWindow(this);
}

MainWindowView::~MainWindowView() {
  m_form.OnStyleChanged = nullptr;
  m_form.skippedInOneBox = false;
}

void MainWindowView::BuildControls() {
  TForm1& f = m_form;
  struct Icon {
    TBitBtn* button;
    QStyle::StandardPixmap pixmap;
  };
  const Icon icons[] = {
      {&f.BitBtn3, QStyle::SP_FileDialogContentsView}, {&f.BitBtn4, QStyle::SP_DialogSaveButton},
      {&f.BitBtn5, QStyle::SP_CustomBase},             {&f.BitBtn6, QStyle::SP_FileDialogDetailedView},
      {&f.BitBtn1, QStyle::SP_DirOpenIcon},            {&f.BitBtn2, QStyle::SP_DirOpenIcon},
      {&f.BitBtn7, QStyle::SP_FileIcon},               {&f.BitBtn10, QStyle::SP_FileIcon},
  };
  for (const Icon& icon : icons) {
    QPushButton* button = BindButton(*icon.button, m_client);
    if (icon.pixmap != QStyle::SP_CustomBase) button->setIcon(style()->standardIcon(icon.pixmap));
  }
  std::vector<QWidget*> boxes;
  for (TCheckBox* box : {&f.CheckBox1, &f.CheckBox3, &f.CheckBox7, &f.CheckBox5, &f.CheckBox2, &f.CheckBox4,
                         &f.CheckBox6, &f.CheckBox10, &f.CheckBox8, &f.CheckBox9, &f.CheckBox11, &f.CheckBox12,
                         &f.CheckBox13, &f.CheckBox14})
    boxes.push_back(BindCheckBox(*box, m_client));
  // Each box was fitted to its own width, so the long captions came out
  // smaller than their neighbours; the group reads as one at one size.
  UniteFonts(boxes);
  const std::pair<TLabel*, TEdit*> fields[] = {
      {&f.Label1, &f.Edit1}, {&f.Label2, &f.Edit2}, {&f.Label3, &f.Edit3}, {&f.Label5, &f.Edit4}};
  std::vector<QWidget*> labels;
  for (const auto& [label, edit] : fields) {
    labels.push_back(BindLabel(*label, m_client));
    QLineEdit* widget = BindEdit(*edit, m_client);
    if (edit == &f.Edit1 || edit == &f.Edit2)
      new PathDrop(*widget, DroppedFolder, [edit](const QString& folder) { edit->SetText(FromQString(folder)); });
  }
  labels.push_back(BindLabel(f.Label4, m_client));
  // Each label was fitted to its own width; they read as one column only
  // at one size.
  UniteFonts(labels);
  BindComboBox(f.ComboBox1, m_client);
  BindButton(f.BitBtn8, m_client);
  BindButton(f.BitBtn9, m_client);

  GridView::Options options;
  options.checkBox = CheckListBox(f.StringGrid1);
  options.checkBoxColumn = colRun;
  options.wholeTexts = {{colMarker, ToQString(kNoComment)}};
  options.sortable = true;
  // Why a row is left unticked: the tooltip of its mark, and the status
  // text when the row is chosen.
  options.tipColumn = colRun;
  options.tipAlsoOn = colCheck;
  options.shownText = [&grid = f.StringGrid1](int col, int row, UString& room) {
    return col == colContent ? ShownContent(grid, row, room) : grid.CellView(col, row);
  };
  m_grid = new GridView(f.StringGrid1, std::move(options), m_client);
  m_grid->onCurrentRow = [&f](int row) {
    if (row <= 0 || row >= f.StringGrid1.RowCount() || f.StringGrid1.CellIsEmpty(colRun, row) || f.RunInProgress())
      return;
    f.StatusBar1.SetSimpleText(f.StringGrid1.Cell(colRun, row) + u": " + f.StringGrid1.Cell(colFile, row));
  };
  m_grid->onFixedCellClick = [this](int col, int row) { m_form.StringGrid1FixedCellClick(col, row); };
  m_grid->onMouseDown = [this](TMouseButton button, int x, int y) { m_form.StringGrid1MouseDown(button, x, y); };
  m_grid->onSpace = [this](const std::vector<int>& rows) { m_form.ToggleMarks(rows); };
  new PathDrop(*m_grid->viewport(), DroppedList,
               [&f](const QString& list) { f.LoadListFile(TextToPath(FromQString(list))); });

  BindMemo(f.Memo1, m_client, true, true);
  BindMemo(f.Memo2, m_client, true);
  BindMemo(f.Memo3, m_client, true);
  QStatusBar* status = BindStatusBar(f.StatusBar1, m_client);
  BindProgress(f.Progress, *status);
  ChainTabs(std::move(boxes));
}

void MainWindowView::ChainTabs(std::vector<QWidget*> boxes) {
  // Tab reads the window as a person does: the run buttons, the option
  // boxes row by row, each field before its picker, the style box and the
  // dialogs, then the list, the log and the views. (Creation order put
  // every picker before every field.)
  std::ranges::stable_sort(boxes, [](const QWidget* a, const QWidget* b) {
    return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
  });
  TForm1& f = m_form;
  const auto widget = [this](const TControl& control) {
    return m_client->findChild<QWidget*>(ToQString(control.Name()), Qt::FindDirectChildrenOnly);
  };
  std::vector<QWidget*> order;
  for (const TControl* control : {&f.BitBtn3, &f.BitBtn4, &f.BitBtn5, &f.BitBtn6})
    order.push_back(widget(*control));
  order.insert(order.end(), boxes.begin(), boxes.end());
  for (const TControl* control : std::initializer_list<const TControl*>{
           &f.Edit1, &f.BitBtn1, &f.Edit2, &f.BitBtn2, &f.Edit3, &f.BitBtn7, &f.Edit4, &f.BitBtn10, &f.ComboBox1,
           &f.BitBtn8, &f.BitBtn9, &f.StringGrid1, &f.Memo1, &f.Memo2, &f.Memo3})
    order.push_back(widget(*control));
  std::erase(order, nullptr);
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindowView::BindProgress(TRunProgress& progress, QStatusBar& status) {
  // Files done out of files found, at the right end of the status bar while
  // a run works; busy (no total) while the folder search is still counting.
  auto* bar = new QProgressBar(&status);
  bar->setObjectName(QStringLiteral("Progress"));
  bar->setMaximumWidth(240);
  bar->setFormat(QStringLiteral("%v / %m"));
  bar->setVisible(false);
  status.addPermanentWidget(bar);
  auto* refresh = new Coalescer(bar, [&progress, bar] {
    bar->setVisible(progress.Active());
    if (!progress.Active()) return;
    bar->setRange(0, progress.FilesTotal());
    bar->setValue(progress.FilesDone());
  });
  new ModelLink(progress, bar, [refresh](ChangeKind) { refresh->Schedule(); });
}

void MainWindowView::LimitSize() {
  // The handler is the authority on the limits: find the smallest frame it
  // accepts on each side, the other side generous.
  constexpr int kLarge = 100000;
  const auto accepts = [this](int width, int height) {
    bool resize = true;
    m_form.FormCanResize(width, height, resize);
    return resize;
  };
  const int frameWidth = SmallestAccepted(kLarge, [&](int w) { return accepts(w, kLarge); });
  const int frameHeight = SmallestAccepted(kLarge, [&](int h) { return accepts(kLarge, h); });
  m_designMinimum = QSize(std::max(1, frameWidth - kFrameAllowanceWidth), std::max(1, frameHeight - kFrameAllowanceHeight));
  // A floor larger than the screen would push the window off it.
  setMinimumSize(m_designMinimum.boundedTo(ScreenRoom()));
}

QSize MainWindowView::ScreenRoom(const QScreen* screen) const {
  if (!screen) screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  const QSize room = screen->availableGeometry().size() - QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
  return room.expandedTo(QSize(320, 240));
}

QSize MainWindowView::ClientFor(QSize window) const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
  const bool narrow = window.width() < m_designMinimum.width();
  const bool low = window.height() < m_designMinimum.height();
  QSize room = window;
  // A scroll bar on one side takes room from the other.
  if (low) room.rwidth() -= bar;
  if (narrow) room.rheight() -= bar;
  if (!narrow && room.width() < m_designMinimum.width()) room.rheight() -= bar;
  if (!low && room.height() < m_designMinimum.height()) room.rwidth() -= bar;
  return room.expandedTo(m_designMinimum);
}

QRect KeepFrameOn(const QRect& frame, const QRect& room) {
  QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
  if (fitted.right() > room.right()) fitted.moveRight(room.right());
  if (fitted.bottom() > room.bottom()) fitted.moveBottom(room.bottom());
  if (fitted.left() < room.left()) fitted.moveLeft(room.left());
  if (fitted.top() < room.top()) fitted.moveTop(room.top());
  return fitted;
}

bool MainWindowView::RestorePlace() {
  if (!m_form.windowPlace) return false;
  const TWindowPlace& place = *m_form.windowPlace;
  const QPoint topLeft(place.left, place.top);
  const QScreen* screen = QGuiApplication::screenAt(topLeft);
  if (!screen || !screen->availableGeometry().contains(topLeft)) return false;
  // The stored place is the frame's top left and the client's size; before
  // the window is shown its frame is not known, so the allowance stands for
  // it. The floor must not push the frame off this screen either.
  const QSize room = ScreenRoom(screen);
  setMinimumSize(m_designMinimum.boundedTo(room));
  const QSize allowance(kFrameAllowanceWidth, kFrameAllowanceHeight);
  const QSize client = QSize(place.width, place.height).expandedTo(minimumSize()).boundedTo(room);
  const QRect frame = KeepFrameOn(QRect(topLeft, client + allowance), screen->availableGeometry());
  resize(frame.size() - allowance);
  move(frame.topLeft());
  return true;
}

void MainWindowView::CenterOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(room.center());
  // The title bar stays reachable even if the frame is larger than the room.
  move(std::max(frame.left(), room.left()), std::max(frame.top(), room.top()));
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_scroll->setGeometry(rect());
  const QSize client = ClientFor(size());
  int frameWidth = client.width() + kFrameAllowanceWidth;
  int frameHeight = client.height() + kFrameAllowanceHeight;
  bool accepted = true;
  RunUserAction([&] { m_form.FormCanResize(frameWidth, frameHeight, accepted); });
  if (!accepted) {
    // Refused: the window goes back to the size it had.
    const QSize previous(m_form.ClientWidth(), m_form.ClientHeight());
    if (previous.isValid() && previous != size())
      QTimer::singleShot(0, this, [this, previous] { resize(previous); });
    return;
  }
  m_client->resize(client);
  m_form.SetClientSize(client.width(), client.height());
  RunUserAction([this] { m_form.FormResize(); });
}

void MainWindowView::closeEvent(QCloseEvent* event) {
  if (m_form.RunInProgress()) {
    // Stop the run first, if the user agrees; the window closes once it
    // has unwound.
    event->ignore();
    bool stop = false;
    RunUserAction([&] { stop = m_form.StopRunToClose(); });
    if (!stop) return;
    if (!m_closeWhenIdle) {
      m_closeWhenIdle = new QTimer(this);
      m_closeWhenIdle->setInterval(50);
      connect(m_closeWhenIdle, &QTimer::timeout, this, [this] {
        if (m_form.RunInProgress()) return;
        m_closeWhenIdle->stop();
        close();
      });
    }
    m_closeWhenIdle->start();
    return;
  }
  m_form.windowPlace = TWindowPlace{x(), y(), width(), height()};
  bool canClose = true;
  RunUserAction([&] { m_form.FormCloseQuery(canClose); });
  if (canClose) event->accept();
  else event->ignore();
}

void MainWindowView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (!button->property(kDefaultButtonProperty).toBool()) continue;
      if (button->isEnabled() && button->isVisible()) button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace larkspire
