// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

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
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Fixed);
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

int DeviceListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

const DeviceRow* DeviceListView::selectedDevice() const
{
    return model_->row(selectedRow());
}

void DeviceListView::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // no key has any effect in the list
}

void DeviceListView::keyboardSearch(const QString&)
{
}

void DeviceListView::mousePressEvent(QMouseEvent* event)
{
    if (!indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
        setCurrentIndex({});
        return;
    }
    QTreeView::mousePressEvent(event);
}

void DeviceListView::mouseReleaseEvent(QMouseEvent* event)
{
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
