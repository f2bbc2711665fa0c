// SPDX-License-Identifier: GPL-3.0-or-later
// The device menu of the main window: what each command does with the selected row.
#include "Unit_Main.h"

#include "DeviceListView.h"
#include "ResetQuestion.h"
#include "Unit_Udp.h"
#include "UrlOpener.h"
#include "XbPage.h"
#include "XcPage.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>

namespace p7 {

namespace {

// The interface that holds a local address: the neighbour entry of a module lives there.
QString interfaceOf(const QString& localAddress)
{
    const QHostAddress address(localAddress);
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip() == address)
                return iface.name();
    return {};
}

}  // namespace

QString TFrm_Main::pageWebPort() const
{
    const char* edit = source_.kind == KindXC ? "edt_HTTPServerPortXC" : "edt_HTTPServerPort";
    const auto* field = findChild<QLineEdit*>(edit);
    return field ? field->text() : QString();
}

void TFrm_Main::mni_LvRightMmClick(QAction* item)
{
    const QString name = item->objectName();
    const auto row = TargetOf(devList_->selectedDevice());
    if (name == "mni_CopeAllMac") {
        QStringList macs;
        for (const DeviceRow& r : devModel_->rows())
            macs << r.mac;
        if (!macs.isEmpty())
            QGuiApplication::clipboard()->setText(macs.join("\r\n"));
        return;
    }
    if (name == "mni_FirmwareUp") {
        if (!upgrade_)
            return;
        const QString local = row && parts_.udp ? parts_.udp->bindingAddress(row->ipIndex) : QString();
        if (row && !row->ip.isEmpty())
            upgrade_->setTarget(row->ip, row->compactMac);
        upgrade_->setLocalIP(local);
        upgrade_->showModal();
        return;
    }
    if (!row) {
        ShowParamPage(PageNone);
        return;
    }
    if (name == "mniReadTheParam") {
        btnSearch_->click();
    } else if (name == "mni_OpenWeb") {
        // The module may have moved to another MAC or address since the PC last spoke to it:
        // forget the neighbour entry of that one address first (without rights this fails, which
        // only means the entry stays).
        if (parts_.udp) {
            const QString iface = interfaceOf(parts_.udp->bindingAddress(row->ipIndex));
            if (!iface.isEmpty() && !QHostAddress(row->ip).isNull())
                RunDetached("ip", {"neigh", "del", row->ip, "dev", iface});
        }
        OpenUrlOrReport(QUrl(WebAddress(*row, source_, pageWebPort())), logs_);
    } else if (name == "mni_Restart") {
        if (!parts_.udp)
            return;
        parts_.udp->setLogin({LoginUser, LoginPassword});
        (void)parts_.udp->Command(ModuleTargetOf(*row), CmdRestart);
    } else if (name == "mni_Reset") {
        // Only a reset that would go out is asked about; it goes out on OK alone.
        if (!parts_.udp || (row->kind != KindXB && row->kind != KindXC))
            return;
        const DeviceRow* shown = devList_->selectedDevice();
        auto* question = new ResetQuestion({{row->ip, shown->name, row->mac}}, this);
        connect(question, &ResetQuestion::confirmed, this, [this, target = *row] { sendFactoryReset(target); });
        question->open();
    } else if (name == "mni_CopyTheMac") {
        QGuiApplication::clipboard()->setText(row->mac);
    }
}

void TFrm_Main::sendFactoryReset(const RowTarget& row)
{
    if (!parts_.udp)
        return;
    parts_.udp->setLogin({LoginUser, LoginPassword});
    (void)parts_.udp->Command(ModuleTargetOf(row), CmdFactoryReset);
}

}  // namespace p7
