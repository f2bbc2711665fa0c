// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceListView.h"

#include "ProgramStyle.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace p7 {

namespace {

constexpr int ColumnWidths[DeviceListModel::ColumnCount] = {100, 108, 114, 42, 0, 0};

}  // namespace

DeviceListView::DeviceListView(DeviceListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model)
{
    setObjectName("lv_Dev");
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The off-network mark beside an address in a 100-pixel column: small, so the address fits.
    setIconSize(QSize(12, 12));

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setMinimumSectionSize(0);
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        head->resizeSection(c, ColumnWidths[c]);
    head->hideSection(DeviceListModel::ColFlag);
    head->hideSection(DeviceListModel::ColIpIndex);
    // Sorting is the model's (it keeps the order while answers arrive); no column is sorted
    // until its header is clicked, and a second click reverses.
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setSortIndicator(-1, Qt::AscendingOrder);
    connect(head, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (column >= 0)
            model_->sort(column, order);
        fitSortedCaption();
    });
    // The captions change with the language.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, &DeviceListView::fitSortedCaption);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectedDevicesChanged(selectedCount()); });
    // A search empties the list without a selection signal.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { emit selectedDevicesChanged(0); });
    // Narrow columns ("Version" in 42 pixels) need the captions close to the edges.
    PutHeaderCaptionsNearTheEdges(head);

    // The selected row keeps its highlight when another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

void DeviceListView::fitSortedCaption()
{
    // The sort mark takes room from its caption: the sorted column grows until its caption fits
    // beside the mark, and the name column (or the MAC column, when the names are sorted) gives
    // the pixels, so the list keeps its width.
    QHeaderView* head = header();
    for (int c = 0; c < DeviceListModel::ColFlag; ++c)
        head->resizeSection(c, ColumnWidths[c]);
    const int sorted = head->sortIndicatorSection();
    if (sorted < 0 || sorted >= DeviceListModel::ColFlag)
        return;
    QStyleOptionHeader option;
    option.initFrom(head);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, head);
    const int mark = style()->pixelMetric(QStyle::PM_HeaderMarkSize, &option, head);
    const QString caption = model_->headerData(sorted, Qt::Horizontal, Qt::DisplayRole).toString();
    const int needed = head->fontMetrics().horizontalAdvance(caption) + mark + 3 * margin + 2;
    const int extra = needed - ColumnWidths[sorted];
    if (extra <= 0)
        return;
    const int giver = sorted == DeviceListModel::ColName ? DeviceListModel::ColMac : DeviceListModel::ColName;
    head->resizeSection(sorted, needed);
    head->resizeSection(giver, ColumnWidths[giver] - extra);
}

QModelIndexList DeviceListView::answeringSelectedRows() const
{
    // A missing row is never selectable; should a selection still reach one, it takes nothing.
    QModelIndexList rows = selectionModel()->selectedRows();
    rows.removeIf([this](const QModelIndex& i) {
        const DeviceRow* r = model_->row(i.row());
        return !r || r->missing;
    });
    return rows;
}

int DeviceListView::selectedRow() const
{
    const QModelIndexList rows = answeringSelectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

int DeviceListView::selectedCount() const
{
    return static_cast<int>(answeringSelectedRows().size());
}

std::vector<DeviceRow> DeviceListView::selectedDevices() const
{
    QModelIndexList rows = answeringSelectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<DeviceRow> devices;
    devices.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& i : rows)
        if (const DeviceRow* r = model_->row(i.row()))
            devices.push_back(*r);
    return devices;
}

int DeviceListView::cursorRow() const
{
    // With nothing selected the current row Qt sets on focus does not count.
    const int count = selectedCount();
    if (count == 1)
        return selectedRow();
    return count > 1 && currentIndex().isValid() ? currentIndex().row() : -1;
}

void DeviceListView::selectRangeTo(int row)
{
    const int from = anchor_.isValid() ? anchor_.row() : row;
    const QModelIndex target = model_->index(row, 0);
    const QItemSelection range(model_->index(std::min(from, row), 0),
                               model_->index(std::max(from, row), DeviceListModel::ColumnCount - 1));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    if (!anchor_.isValid())
        anchor_ = target;
    scrollTo(target);
}

const DeviceRow* DeviceListView::selectedDevice() const
{
    return model_->row(selectedRow());
}

std::optional<Module> DeviceListView::selectedModule() const
{
    const DeviceRow* row = selectedDevice();
    return row ? std::optional<Module>(row->module) : std::nullopt;
}

std::vector<Module> DeviceListView::selectedModules() const
{
    std::vector<Module> modules;
    for (const DeviceRow& r : selectedDevices())
        modules.push_back(r.module);
    return modules;
}

bool DeviceListView::selectModule(const Module& module)
{
    const std::vector<DeviceRow>& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].missing && rows[i].module.route == module.route && rows[i].module.mac == module.mac) {
            const QModelIndex index = model_->index(static_cast<int>(i), 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            anchor_ = index;
            return true;
        }
    }
    return false;
}

void DeviceListView::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // no other key has any effect in the list
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // At the selected row, else at the list's top left corner.
        const int row = selectedRow();
        const QRect cell = row >= 0 ? visualRect(model_->index(row, 0)) : QRect();
        const QPoint at = cell.isValid() ? cell.bottomLeft() + QPoint(cell.height(), 0) : QPoint(0, 0);
        emit contextMenuWanted(viewport()->mapToGlobal(at));
        return;
    }
    const bool shift = mods == Qt::ShiftModifier;
    if (mods != Qt::NoModifier && !shift)
        return;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // From the selected row (a click or the program may have set it), or the current one of
        // several; with none, the first key selects the first row (the last for End). Without
        // Shift the selection follows, with Shift it stretches from the anchor; nothing is read.
        const int row = cursorRow();
        if (row >= 0 && currentIndex().row() != row)
            selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
        const int rows = model_->rowCount();
        const QModelIndex next = row >= 0 ? moveCursor(cursorMoveFor(key), Qt::NoModifier)
                                 : rows > 0 ? model_->index(key == Qt::Key_End ? rows - 1 : 0, 0)
                                            : QModelIndex();
        if (!next.isValid())
            break;
        if (shift) {
            if (!anchor_.isValid() && row >= 0)
                anchor_ = model_->index(row, 0);
            selectRangeTo(next.row());
        } else {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            anchor_ = next;
            scrollTo(next);
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!shift && selectedRow() >= 0)
            emit readWanted();
        break;
    default:
        break;
    }
}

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

void DeviceListView::keyboardSearch(const QString&)
{
}

void DeviceListView::mousePressEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    pressMods_ = mods & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool modifiedPress = pressMods_ != Qt::NoModifier;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        if (!modifiedPress) {
            clearSelection();
            setCurrentIndex({});
        }
        return;
    }
    if (event->button() == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        // From the anchor, not from wherever Qt's own range would start (the keys move the
        // selection without it).
        if (!anchor_.isValid())
            anchor_ = cursorRow() >= 0 ? model_->index(cursorRow(), 0) : index;
        selectRangeTo(index.row());
        return;
    }
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        anchor_ = model_->index(index.row(), 0);
}

void DeviceListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressMods_ != Qt::NoModifier) {
        // A Ctrl click's toggle may complete on release; a Shift click is done. Neither reads.
        if (!(pressMods_ & Qt::ShiftModifier))
            QTreeView::mouseReleaseEvent(event);
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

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
    emit contextMenuWanted(event->globalPos());
}

}  // namespace p7
