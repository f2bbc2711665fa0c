// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace p7 {

namespace {

// Pixels, in the order of the Column enum; the two zeros belong to the columns hidden below.
constexpr int ColumnWidths[DeviceListModel::ColumnCount] = {100, 108, 114, 42, 0, 0};

}  // namespace

DeviceListView::DeviceListView(DeviceListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model)
{
    setObjectName("lv_Dev");
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Spares the view measuring each row, which counts with tens of thousands of them.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // Without tracking, move events come only while a button is down, and mouseMoveEvent could not
    // take the focus on hovering.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum could otherwise widen the narrow columns.
    head->setMinimumSectionSize(0);
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        head->resizeSection(c, ColumnWidths[c]);
    head->hideSection(DeviceListModel::ColFlag);
    head->hideSection(DeviceListModel::ColIpIndex);
    // Narrow columns ("Version" in 42 pixels) need the captions close to the edges.
    head->setStyleSheet(QStringLiteral("QHeaderView::section { padding-left: 2px; padding-right: 0px; }"));

    // The selected row keeps its highlight when another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

// -1 when nothing is selected; the model's row() turns that into nullptr for selectedDevice().
int DeviceListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

const DeviceRow* DeviceListView::selectedDevice() const
{
    return model_->row(selectedRow());
}

// The row's "00 1A 2B 3C 4D 5E" is compared without its blanks as "001A2B3C4D5E", with case
// counting. Duplicates are kept in the list, so the first match is taken; rows still queued in the
// model are not found.
bool DeviceListView::selectModule(const QString& compactMac, int ipIndex)
{
    const std::vector<DeviceRow>& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].ipIndex == ipIndex && QString(rows[i].mac).remove(' ') == compactMac) {
            const QModelIndex index = model_->index(static_cast<int>(i), 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
    }
    return false;
}

void DeviceListView::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // no other key has any effect in the list
    // Keys on the number pad carry this modifier; without the mask its Enter and arrows would be
    // dropped as modified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // At the selected row, else at the list's top left corner.
        const int row = selectedRow();
        const QRect cell = row >= 0 ? visualRect(model_->index(row, 0)) : QRect();
        // Just below the selected row, moved right by one row height. The point is in viewport
        // coordinates, hence the mapping to the screen in the next step.
        const QPoint at = cell.isValid() ? cell.bottomLeft() + QPoint(cell.height(), 0) : QPoint(0, 0);
        emit contextMenuWanted(viewport()->mapToGlobal(at));
        return;
    }
    if (mods != Qt::NoModifier)
        return;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // From the selected row (a click or the program may have set it); with none, the first
        // key selects the first row (the last for End). The selection follows; nothing is read.
        const int row = selectedRow();
        // moveCursor() starts from the current index, not from the selection, so the two are
        // brought together first. NoUpdate moves the current index without changing what is
        // selected.
        if (row >= 0 && currentIndex().row() != row)
            selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
        const int rows = model_->rowCount();
        // With 50 rows and none selected, End goes to row 49 and the other keys to row 0. An empty
        // list gives an invalid index, and nothing moves.
        const QModelIndex next = row >= 0 ? moveCursor(cursorMoveFor(key), Qt::NoModifier)
                                 : rows > 0 ? model_->index(key == Qt::Key_End ? rows - 1 : 0, 0)
                                            : QModelIndex();
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(next);
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectedRow() >= 0)
            emit readWanted();
        break;
    default:
        break;
    }
}

// Called only with the six keys listed in keyPressEvent, so the default stands for Page Down.
QAbstractItemView::CursorAction DeviceListView::cursorMoveFor(int key)
{
    switch (key) {
    case Qt::Key_Up: return MoveUp;
    case Qt::Key_Down: return MoveDown;
    case Qt::Key_Home: return MoveHome;
    case Qt::Key_End: return MoveEnd;
    case Qt::Key_PageUp: return MovePageUp;
    default: return MovePageDown;
    }
}

// Left empty so that typed letters do not jump to a matching row, as the base class would.
void DeviceListView::keyboardSearch(const QString&)
{
}

void DeviceListView::mousePressEvent(QMouseEvent* event)
{
    // A press beside the rows deselects. Both calls are needed: clearing the selection leaves the
    // current index where it was. The base class is not called, so it cannot select anything
    // again.
    if (!indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
        setCurrentIndex({});
        return;
    }
    QTreeView::mousePressEvent(event);
}

// The base class goes first, so the view has finished with the release when the signal is sent. It
// is sent for the empty area too, where selectedRow() is -1 after the press.
void DeviceListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

// The list takes the focus as soon as the pointer moves over it, so the keys work without a click.
void DeviceListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // No drag selection: the row is the one pressed.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
}

void DeviceListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The event already holds screen coordinates, the same kind that keyPressEvent sends after
    // mapping.
    emit contextMenuWanted(event->globalPos());
}

}  // namespace p7
