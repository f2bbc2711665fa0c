// SPDX-License-Identifier: GPL-3.0-or-later
// The device list `lv_Dev`: read-only rows, whole-row single selection that stays marked while
// the list has no focus, no keyboard (the selection changes by mouse only), the focus taken when
// the mouse moves over it. A click anywhere in it, rows or empty space, is reported; a click on
// empty space first clears the selection.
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

signals:
    // lv_DevClick: after a left click, with the selection already updated.
    void listClicked();
    // Before the device menu opens (right click), at the given global (screen) position.
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DeviceListModel* model_;
};

}  // namespace p7
