// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests do to the main window as a user or the UDP service would: rows reported,
// a row clicked or selected, an edit typed into.
#pragma once

#include "DeviceListView.h"
#include "Unit_Main.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace uitest {

// Rows as the UDP service would report them, in the model at once.
inline void addRows(p7::TFrm_Main& w, std::initializer_list<p7::DeviceRow> rows)
{
    for (const p7::DeviceRow& r : rows)
        w.UdpDeviceFound(r.ip, r.name.toStdString(), r.mac, r.version, r.kind, r.ipIndex);
    w.deviceList()->deviceModel()->flush();
}

// A left click on a row, as the user makes it (lv_DevClick follows).
inline void clickRow(p7::TFrm_Main& w, int row)
{
    p7::DeviceListView* list = w.deviceList();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The row selected without a click (no read is sent).
inline void selectRow(p7::TFrm_Main& w, int row)
{
    p7::DeviceListView* list = w.deviceList();
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Replaces an edit's text by typing, as the user does.
inline void typeInto(QWidget* window, const char* edit, const QString& text)
{
    auto* e = window->findChild<QLineEdit*>(edit);
    if (!e) {
        ADD_FAILURE() << "no edit " << edit;
        return;
    }
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

}  // namespace uitest
