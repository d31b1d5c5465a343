/*
 * Shows a TStringGrid in a table view and carries the user's actions back to it. A change in the
 * grid only schedules Sync, which brings the model's counts up to date first, then the sort arrow,
 * widths and scroll position, and repaints. In the other direction, column resizing, scrolling and
 * row drags are written into the grid, while presses and keys go out through the callbacks.
 * Indexes pass through the model's offset and display-order conversions on the way. m_applying and
 * m_shownTopRow keep the view from taking its own adjustments for the user's.
 */
#include "gui/grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <algorithm>

#include "gui/qt_text.h"

namespace larkspire {

namespace {

// A cell's text as it is drawn. Qt draws a tab to the next tab stop, 80
// pixels on, so a line indented by a dozen tabs is wider than its column
// and shows nothing but the ellipsis: each tab is shown as one space.
QString CellText(UStringView text) {
  QString shown = ToQString(text);
  shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return shown;
}

}  // namespace

// At most one fixed row and one fixed column move into the headers. With 10 rows and FixedRows 1
// the offset is 1 and the view has 9 rows; an empty grid gives 0 rows, not -1. The counts are
// computed from the offsets, so the offsets must stay declared before them.
GridModel::GridModel(TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent),
      m_grid(grid),
      m_rowOffset(grid.FixedRows > 0 ? 1 : 0),
      m_colOffset(grid.FixedCols > 0 ? 1 : 0),
      m_rows(std::max(0, grid.RowCount() - m_rowOffset)),
      m_cols(std::max(0, grid.ColCount() - m_colOffset)) {}

// Answers with the count last announced to Qt, not the grid's live one: the two may differ until
// Sync runs. A table cell has no children, hence 0 for a valid parent.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cols; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int col = GridCol(index.column());
  if (role == Qt::ToolTipRole && (col == m_tipColumn || col == m_tipAlsoOn)) {
    const QString tip = TipOf(GridRow(index.row()));
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  // The tip column stays blank on screen although its cells hold text, which only the tooltip
  // branch above hands out.
  if (role != Qt::DisplayRole || col == m_tipColumn) return {};
  const int row = GridRow(index.row());
  if (!m_shown) return CellText(m_grid.CellView(col, row));
  // The returned view may point into room, so room has to live until CellText has made its own
  // string.
  UString room;
  return CellText(m_shown(col, row, room));
}

QString GridModel::TipOf(int gridRow) const {
  // Checked against the grid's live count, since the view's rows can lag behind it until the next
  // Sync.
  if (m_tipColumn < 0 || gridRow < 0 || gridRow >= m_grid.RowCount()) return {};
  return ToQString(m_grid.Cell(m_tipColumn, gridRow));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (!HasFixedRow()) return {};
    return ToQString(m_grid.Cell(GridCol(section), 0));
  }
  if (!HasFixedCol()) return {};
  return ToQString(m_grid.Cell(0, GridRow(section)));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GridModel::Sync() {
  const int rows = std::max(0, m_grid.RowCount() - m_rowOffset);
  const int cols = std::max(0, m_grid.ColCount() - m_colOffset);
  // A new column count resets the whole model, which also drops the selection. A change in rows
  // alone is announced at the end of the table, so the selection on the remaining rows survives:
  // going from 5 rows to 8 inserts 5 to 7, and going back removes 5 to 7.
  if (cols != m_cols) {
    beginResetModel();
    m_rows = rows;
    m_cols = cols;
    endResetModel();
  } else if (rows > m_rows) {
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
  } else if (rows < m_rows) {
    beginRemoveRows({}, rows, m_rows - 1);
    m_rows = rows;
    endRemoveRows();
  }
}

CheckBoxDelegate::CheckBoxDelegate(const GridModel& model, ShownFn shown, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_shown(std::move(shown)) {}

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // The base class paints background, selection and text first; the box goes on top of them.
  QStyledItemDelegate::paint(painter, option, index);
  bool ticked = false;
  if (!m_shown(m_model.GridCol(index.column()), m_model.GridRow(index.row()), ticked)) return;
  // The standard box, square, in the cell shrunk by 2 pixels on each side.
  const QRect inner = option.rect.adjusted(2, 2, -2, -2);
  // A cell of 30 by 20 pixels leaves 26 by 16 inside, so the box is 16 square and starts 7 pixels
  // from the cell's left edge and 2 from its top. A cell 4 pixels wide or high leaves no room and
  // gets no box.
  const int side = std::min(inner.width(), inner.height());
  if (side <= 0) return;
  QStyleOptionButton box;
  box.rect = QRect(inner.x() + (inner.width() - side) / 2, inner.y() + (inner.height() - side) / 2, side, side);
  box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
  box.palette = option.palette;
  // Fusion draws the frame a shade darker than the window colour, which
  // vanishes on a dark palette: there it takes the text colour instead.
  if (option.palette.color(QPalette::Base).lightness() < 128)
    box.palette.setColor(QPalette::Window, option.palette.color(QPalette::Text));
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// The grid is held by reference and must outlive the view, whose destructor still writes to it.
GridView::GridView(TStringGrid& grid, Options options, QWidget* parent)
    : QTableView(parent),
      m_grid(grid),
      m_model(*new GridModel(grid, this)),
      m_sync(this, [this] { Sync(); }) {
  setModel(&m_model);
  m_model.SetTipColumn(options.tipColumn, options.tipAlsoOn);
  if (options.shownText) m_model.SetShownText(std::move(options.shownText));
  // This needs the selection model that setModel created above; another setModel call would bring
  // a new one without this connection.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (onCurrentRow && current.isValid()) onCurrentRow(m_model.GridRow(current.row()));
  });
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(options.selectRows ? SelectRows : SelectItems);
  setSelectionMode(options.selectRows ? SingleSelection : ExtendedSelection);
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerPixel);
  setWordWrap(false);
  setShowGrid(true);
  // Tab leaves the grid for the next control instead of walking through the cells.
  setTabKeyNavigation(false);

  // Every row the same fixed height: a million rows cost no per-row sizing.
  QHeaderView* rows = verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(grid.DefaultRowHeight);
  rows->setVisible(m_model.HasFixedCol());
  rows->setSectionsMovable(options.rowsMovable);
  rows->setHighlightSections(false);
  QHeaderView* columns = horizontalHeader();
  columns->setVisible(m_model.HasFixedRow());
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setMinimumSectionSize(4);
  columns->setFixedHeight(grid.DefaultRowHeight);
  columns->setHighlightSections(false);
  // A stretched last column would follow the window's width, and the sectionResized handler below
  // would store that width in the grid.
  columns->setStretchLastSection(false);

  m_wholeTexts = std::move(options.wholeTexts);
  m_sortable = options.sortable;
  if (options.checkBox)
    setItemDelegateForColumn(m_model.ViewColumn(options.checkBoxColumn),
                             new CheckBoxDelegate(m_model, std::move(options.checkBox), this));

  // QTableView offers no accessor for its corner button, so it is looked up among the direct
  // children. It may be null, and its uses allow for that.
  m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (m_corner) m_corner->installEventFilter(this);
  // Presses on the headers go to the headers' own viewports and never reach mousePressEvent; the
  // filter forwards them.
  columns->viewport()->installEventFilter(this);
  rows->viewport()->installEventFilter(this);

  connect(columns, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    // Only a resize from outside ApplyWidths is stored. Otherwise a column widened just to fit its
    // header would overwrite the width the grid asked for.
    if (!m_applying) m_grid.SetColWidth(m_model.GridCol(logical), size);
  });
  // A click on a fixed cell is a command (sort), never a selection: a
  // column or every cell selected by it would make the next Space flip
  // every row of the list.
  disconnect(columns, &QHeaderView::sectionPressed, this, nullptr);
  disconnect(columns, &QHeaderView::sectionEntered, this, nullptr);
  if (m_corner) disconnect(static_cast<QAbstractButton*>(m_corner), &QAbstractButton::clicked, this, nullptr);
  connect(columns, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (onFixedCellClick) RunUserAction([this, logical] { onFixedCellClick(m_model.GridCol(logical), 0); });
  });
  if (m_corner)
    connect(static_cast<QAbstractButton*>(m_corner), &QAbstractButton::clicked, this, [this] {
      if (onFixedCellClick) RunUserAction([this] { onFixedCellClick(0, 0); });
    });
  connect(rows, &QHeaderView::sectionMoved, this,
          [this](int logical, int from, int to) { OnSectionMoved(logical, from, to); });

  // Whatever the kind of change, the same full Sync follows, so a burst of changes can share one.
  new ModelLink(grid, this, [this](ChangeKind) { m_sync.Schedule(); });
  grid.HitTest = [this](int x, int y, int& col, int& row) { return HitTest(x, y, col, row); };
  BindControl(grid, *this);
  // The first state is applied at once, without waiting for a change in the grid.
  Sync();
}

// The grid's HitTest holds a bare pointer to this view and would call into a destroyed object if
// it stayed set.
GridView::~GridView() { m_grid.HitTest = nullptr; }

void GridView::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier || !onSpace) {
    QTableView::keyPressEvent(event);
    return;
  }
  // Several selected cells can lie in one row, so the rows are sorted and made unique: cells in
  // grid rows 4, 2 and 4 give 2 and 4. The order is that of grid rows, not of places on screen.
  // With neither a selection nor a current cell the list is empty, and onSpace is still called.
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(m_model.GridRow(index.row()));
  if (rows.empty() && currentIndex().isValid()) rows.push_back(m_model.GridRow(currentIndex().row()));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  RunUserAction([this, rows] { onSpace(rows); });
  event->accept();
}

int GridView::WholeTextWidth(int column) const {
  // A designed width narrower than its header (at the font in use) would
  // cut the header; so would a known text of the column.
  const QHeaderView* columns = horizontalHeader();
  const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns) + 6;
  int width = 0;
  if (m_model.HasFixedRow())
    width = columns->fontMetrics().horizontalAdvance(m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) +
            headerMargin;
  const int gridCol = m_model.GridCol(column);
  // The sort indicator takes room beside the header text.
  if (m_sortable && gridCol == m_grid.SortColumn())
    width += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, columns) +
             style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns);
  // The widest need wins; the needs are not added up. A header text of 60 pixels with a style
  // margin of 4 needs 60 + 2 * 4 + 6 = 74, and a whole text of 90 needs 102, so the result is 102.
  for (const auto& [col, text] : m_wholeTexts)
    if (col == gridCol) width = std::max(width, fontMetrics().horizontalAdvance(text) + 12);
  return width;
}

void GridView::ApplyWidths() {
  m_applying = true;
  QHeaderView* columns = horizontalHeader();
  for (int column = 0; column < m_model.columnCount(); ++column) {
    // The stored width is a wish and the needed width a floor: 64 stored and 74 needed shows 74,
    // while the grid keeps 64. A column dragged narrower than its floor is widened again by the
    // next Sync.
    const int width = std::max(m_grid.ColWidth(m_model.GridCol(column)), WholeTextWidth(column));
    if (columns->sectionSize(column) != width) columns->resizeSection(column, width);
  }
  if (m_model.HasFixedCol()) verticalHeader()->setFixedWidth(m_grid.ColWidth(0));
  if (verticalHeader()->defaultSectionSize() != m_grid.DefaultRowHeight)
    verticalHeader()->setDefaultSectionSize(m_grid.DefaultRowHeight);
  m_applying = false;
}

void GridView::ShowSortIndicator() {
  QHeaderView* columns = horizontalHeader();
  const int col = m_grid.SortColumn();
  // Column 0 in the vertical header has no place for an arrow.
  const bool shown = col >= 0 && m_model.ViewColumn(col) >= 0;
  if (columns->isSortIndicatorShown() != shown) columns->setSortIndicatorShown(shown);
  // With a fixed column, grid column 3 is section 2. The arrow is only drawn here; the order of
  // the rows comes from the grid through GridRow.
  const int section = shown ? m_model.ViewColumn(col) : -1;
  const Qt::SortOrder order = m_grid.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder;
  if (columns->sortIndicatorSection() != section || columns->sortIndicatorOrder() != order)
    columns->setSortIndicator(section, order);
}

void GridView::Sync() {
  // Comes first because the widths and the scroll range below depend on the announced counts.
  m_model.Sync();
  if (m_sortable) ShowSortIndicator();
  ApplyWidths();
  // m_shownTopRow starts at -1, so the first Sync scrolls to the grid's top row. Later a
  // difference means that the grid was told to scroll, not the user.
  if (m_grid.TopRow() != m_shownTopRow) {
    // The scroll range must know the new rows before the view scrolls.
    doItemsLayout();
    // Noted before setValue, which can enter scrollContentsBy and replace it with a clamped place.
    // With one fixed row, top row 100 asks for bar value 99; if the bar ends at 90, place 91 is
    // recorded.
    m_shownTopRow = m_grid.TopRow();
    verticalScrollBar()->setValue(m_model.ViewPlace(m_grid.TopRow()));
  }
  // Sync announces no changed cells, so the repaint is what makes the visible ones read their text
  // again.
  viewport()->update();
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
  if (m_corner) m_corner->update();
  UpdateVisibleRows();
}

void GridView::UpdateVisibleRows() {
  // At least 1, to keep the division below from dividing by zero. Only whole rows count: 305
  // pixels at 20 each make 15.
  const int step = std::max(1, verticalHeader()->defaultSectionSize());
  m_grid.SetVisibleRowCountOverride(std::max(0, viewport()->height() / step));
}

void GridView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // The user's scrolling (or a clamped one of ours) becomes the model's top row.
  const int top = m_model.GridPlace(verticalScrollBar()->value());
  m_shownTopRow = top;
  m_grid.SetTopRow(top);
}

void GridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateVisibleRows();
}

// The point is tried against the cells, the column header, the row header and the corner in turn.
// These areas are placed in the view's own pixels, so each lookup first subtracts the area's
// origin. On failure col and row stay -1.
bool GridView::HitTest(int x, int y, int& col, int& row) const {
  col = row = -1;
  const QPoint point(x, y);
  const QHeaderView* columns = horizontalHeader();
  const QHeaderView* rows = verticalHeader();
  int viewCol = -1;
  int viewRow = -1;
  bool fixedRow = false;
  bool fixedCol = false;
  if (viewport()->geometry().contains(point)) {
    const QModelIndex index = indexAt(point - viewport()->geometry().topLeft());
    if (!index.isValid()) return false;
    viewCol = index.column();
    viewRow = index.row();
  } else if (columns->isVisible() && columns->geometry().contains(point)) {
    fixedRow = true;
    viewCol = columns->logicalIndexAt(point.x() - columns->x());
    if (viewCol < 0) return false;
  } else if (rows->isVisible() && rows->geometry().contains(point)) {
    fixedCol = true;
    viewRow = rows->logicalIndexAt(point.y() - rows->y());
    if (viewRow < 0) return false;
  } else if (m_corner && m_corner->isVisible() && m_corner->geometry().contains(point)) {
    fixedRow = fixedCol = true;
  } else {
    return false;
  }
  // On a fixed side the view index is still -1 and must not be converted; the grid's 0 stands in
  // for it.
  col = fixedCol ? 0 : m_model.GridCol(viewCol);
  row = fixedRow ? 0 : m_model.GridRow(viewRow);
  return true;
}

QWidget* GridView::CellTarget(int col, int row, QPoint& at) {
  const bool fixedRow = m_model.HasFixedRow() && row == 0;
  const bool fixedCol = m_model.HasFixedCol() && col == 0;
  const int shownCol = fixedCol ? 0 : m_model.ViewColumn(col);
  const int shownRow = fixedRow ? 0 : m_model.ViewRow(row);
  // A header cell is brought in through the first view row or column, as the headers scroll along
  // with the cells. Pending events run before any position is read, so that the positions are
  // those after scrolling.
  if (shownRow < m_model.rowCount() && shownCol < m_model.columnCount()) {
    scrollTo(m_model.index(shownRow, shownCol));
    QCoreApplication::processEvents();
  }
  if (fixedRow && fixedCol) {
    at = m_corner ? m_corner->rect().center() : QPoint();
    // Null when the view has no corner button; CellCenter turns that into (-1, -1).
    return m_corner;
  }
  if (fixedRow) {
    const QHeaderView* columns = horizontalHeader();
    const int column = m_model.ViewColumn(col);
    at = QPoint(columns->sectionViewportPosition(column) + columns->sectionSize(column) / 2, columns->height() / 2);
    return columns->viewport();
  }
  if (fixedCol) {
    const QHeaderView* rows = verticalHeader();
    const int viewRow = m_model.ViewRow(row);
    at = QPoint(rows->width() / 2, rows->sectionViewportPosition(viewRow) + rows->sectionSize(viewRow) / 2);
    return rows->viewport();
  }
  at = visualRect(m_model.index(m_model.ViewRow(row), m_model.ViewColumn(col))).center();
  return viewport();
}

QPoint GridView::CellCenter(int col, int row) {
  QPoint at;
  QWidget* target = CellTarget(col, row, at);
  return target ? target->mapTo(this, at) : QPoint(-1, -1);
}

void GridView::ForwardPress(QWidget* from, QMouseEvent* event, bool doubleClick) {
  TMouseButton button;
  switch (event->button()) {
    case Qt::LeftButton: button = TMouseButton::mbLeft; break;
    case Qt::RightButton: button = TMouseButton::mbRight; break;
    case Qt::MiddleButton: button = TMouseButton::mbMiddle; break;
    default: return;
  }
  // Qt delivers the second press of a double click as a press of its own
  // before the double-click event: the event adds only the double click.
  if (doubleClick) {
    if (button == TMouseButton::mbLeft && onDblClick) RunUserAction(onDblClick);
    return;
  }
  // The event's position is relative to the widget that got it, while HitTest expects the view's
  // pixels. A press at (10, 5) in a viewport that starts at (40, 20) is reported as (50, 25).
  const QPoint point = from->mapTo(this, event->position().toPoint());
  if (onMouseDown) RunUserAction([this, button, point] { onMouseDown(button, point.x(), point.y()); });
}

void GridView::mousePressEvent(QMouseEvent* event) {
  // The base class goes first, so the selection and current cell are already updated when
  // onMouseDown runs.
  QTableView::mousePressEvent(event);
  if (!m_inDoubleClick) ForwardPress(viewport(), event, false);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class may turn the double click into a press: the press of it
  // was forwarded already.
  m_inDoubleClick = true;
  QTableView::mouseDoubleClickEvent(event);
  m_inDoubleClick = false;
  ForwardPress(viewport(), event, true);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
  // The press is forwarded but not consumed: the header still handles it afterwards for clicks,
  // resizing and dragging.
  if ((press || doubleClick) && watched->isWidgetType())
    ForwardPress(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event), doubleClick);
  if (watched == m_corner && event->type() == QEvent::Paint) {
    PaintCorner();
    // Returning true keeps the button from painting itself over the text of cell (0, 0).
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

void GridView::PaintCorner() {
  QStylePainter painter(m_corner);
  QStyleOptionHeader option;
  option.initFrom(m_corner);
  option.rect = m_corner->rect();
  option.text = ToQString(m_grid.Cell(0, 0));
  option.textAlignment = Qt::AlignCenter;
  option.position = QStyleOptionHeader::OnlyOneSection;
  option.orientation = Qt::Horizontal;
  painter.drawControl(QStyle::CE_Header, option);
}

void GridView::OnSectionMoved(int, int oldVisual, int newVisual) {
  // The model moves the row; the header goes back to showing rows in order.
  {
    // Moving the section back would emit sectionMoved and enter this method again. The block ends
    // before the grid is told, so signals that follow from the move get through.
    const QSignalBlocker blocker(verticalHeader());
    verticalHeader()->moveSection(newVisual, oldVisual);
  }
  // With the header back in order, both positions are view rows. After a drag from 2 to 5 they are
  // converted to grid rows before MoveRow starts, so both refer to the order before the move.
  RunUserAction([this, oldVisual, newVisual] { m_grid.MoveRow(m_model.GridRow(oldVisual), m_model.GridRow(newVisual)); });
}

}  // namespace larkspire
