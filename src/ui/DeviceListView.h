// SPDX-License-Identifier: GPL-3.0-or-later
// The device list `lv_Dev`: read-only rows, whole-row single selection that stays marked while
// the list has no focus, the focus taken when the mouse moves over it. A click anywhere in it,
// rows or empty space, is reported; a click on empty space first clears the selection.
// Keyboard: Up, Down, Home, End, Page Up and Page Down move the selection without reading the
// module (no read per key press); Enter reads the selected row; the Menu key and Shift+F10 open
// the device menu at the selected row. No other key does anything.
#pragma once

#include "DeviceListModel.h"

#include <QTreeView>

namespace p7 {

class DeviceListView : public QTreeView {
    Q_OBJECT
public:
    explicit DeviceListView(DeviceListModel* model, QWidget* parent = nullptr);

    DeviceListModel* deviceModel() const { return model_; }
    // The selected row, or -1.
    int selectedRow() const;
    const DeviceRow* selectedDevice() const;
    // Selects the row of that module on that binding; false when the list has none.
    bool selectModule(const QString& compactMac, int ipIndex);

signals:
    // lv_DevClick: after a left click, with the selection already updated.
    void listClicked();
    // Before the device menu opens (right click, Menu key, Shift+F10), at this screen position.
    void contextMenuWanted(const QPoint& globalPos);
    // Enter: read the selected row, as a click on it does.
    void readWanted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static CursorAction cursorMoveFor(int key);
    DeviceListModel* model_;
};

}  // namespace p7
