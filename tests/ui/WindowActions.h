// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests do to the main window as a user or the UDP service would: rows reported,
// a row clicked or selected, an edit typed into.
#pragma once

#include "DeviceListView.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "Unit_Main.h"
#include "WindowParts.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace uitest {

// A module as a search reply reports it, found on the window's binding number `binding`.
struct RowSpec {
    QString ip;
    QString name;
    QString mac;
    QString version;
    int kind = p7::KindXB;
    int binding = 0;
};

// The module a row of that spec holds: its route is the window's binding (a made-up address when
// the window has no such binding) and the service's broadcast address.
inline p7::Module moduleOf(const p7::TFrm_Main& w, const RowSpec& r)
{
    p7::Module m;
    m.ip = r.ip;
    m.sender = r.ip;
    m.name = p7::toGbk(r.name).value_or(r.name.toStdString());
    m.mac = p7::MacAddress::parse(r.mac.toStdString()).value_or(p7::MacAddress());
    m.version = r.version.toInt();
    m.kind = r.kind;
    const QString local = w.udp() ? w.udp()->bindingAddress(r.binding) : QString();
    m.route = {local.isEmpty() ? QStringLiteral("192.0.2.%1").arg(r.binding + 1) : local,
               w.udp() ? QString::fromStdString(w.udp()->scope().broadcastAddress) : QStringLiteral("255.255.255.255")};
    return m;
}

// Rows as the UDP service would report them, in the model at once.
inline void addRows(p7::TFrm_Main& w, std::initializer_list<RowSpec> rows)
{
    for (const RowSpec& r : rows)
        emit w.udp()->OnDeviceFound(moduleOf(w, r));
    deviceList(w)->deviceModel()->flush();
}

// A left click on a row, as the user makes it (lv_DevClick follows).
inline void clickRow(p7::TFrm_Main& w, int row)
{
    p7::DeviceListView* list = deviceList(w);
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The row selected without a click (no read is sent).
inline void selectRow(p7::TFrm_Main& w, int row)
{
    p7::DeviceListView* list = deviceList(w);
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
