// SPDX-License-Identifier: GPL-3.0-or-later
// The device list `lv_Dev`: read-only rows, whole-row selection that stays marked while the list
// has no focus, the focus taken when the mouse moves over it. A plain click anywhere in it, rows
// or empty space, selects that one row and is reported; a click on empty space first clears the
// selection. Ctrl+click adds or removes a row, Shift+click selects the rows from the last one
// clicked or moved to; neither is reported (nothing is read). A click on a column's header sorts
// the rows by it, a second click reverses the order.
// Keyboard: Up, Down, Home, End, Page Up and Page Down move the selection without reading the
// module (no read per key press), with Shift they extend it; Enter reads the selected row; the
// Menu key and Shift+F10 open the device menu at the selected row. No other key does anything.
#pragma once

#include "DeviceListModel.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <optional>
#include <vector>

namespace p7 {

class DeviceListView : public QTreeView {
    Q_OBJECT
public:
    explicit DeviceListView(DeviceListModel* model, QWidget* parent = nullptr);

    DeviceListModel* deviceModel() const { return model_; }
    // The selected row when exactly one is selected, else -1 (the commands for one module never
    // pick one of several).
    int selectedRow() const;
    const DeviceRow* selectedDevice() const;
    // The module of the one selected row, else none.
    std::optional<Module> selectedModule() const;
    // Every selected row, in the view's order, and their modules.
    std::vector<DeviceRow> selectedDevices() const;
    std::vector<Module> selectedModules() const;
    int selectedCount() const;
    // Selects the row of that module on that binding; false when the list has none.
    bool selectModule(const Module& module);

signals:
    // lv_DevClick: after a left click, with the selection already updated.
    void listClicked();
    // Before the device menu opens (right click, Menu key, Shift+F10), at this screen position.
    void contextMenuWanted(const QPoint& globalPos);
    // Enter: read the selected row, as a click on it does.
    void readWanted();
    // The set of selected rows changed (a click, Ctrl or Shift with a click or a key, a search).
    void selectedDevicesChanged(int count);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QModelIndexList answeringSelectedRows() const;
    // The sorted column wide enough for its caption beside the sort mark.
    void fitSortedCaption();
    static CursorAction cursorMoveFor(int key);
    // Where a key moves from: the one selected row, the current one of several; else -1.
    int cursorRow() const;
    // Selects the rows from the anchor to row, row becoming the current one.
    void selectRangeTo(int row);
    DeviceListModel* model_;
    // Where a Shift selection starts: the row last clicked or moved to without Shift.
    QPersistentModelIndex anchor_;
    // Ctrl and Shift at the last press: a Ctrl or Shift click's release reads nothing.
    Qt::KeyboardModifiers pressMods_;
};

}  // namespace p7
