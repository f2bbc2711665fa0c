// SPDX-License-Identifier: GPL-3.0-or-later
// The device menu of the main window: what each command does with the selected row.
#include "Unit_Main.h"

#include "CommandRules.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "NeighbourCache.h"
#include "ResetQuestion.h"
#include "SaveController.h"
#include "Unit_Udp.h"
#include "UrlOpener.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

namespace p7 {

QString TFrm_Main::pageWebPort() const
{
    const char* edit = saves_->pageSource().kind == KindXC ? "edt_HTTPServerPortXC" : "edt_HTTPServerPort";
    const auto* field = findChild<QLineEdit*>(edit);
    return field ? field->text() : QString();
}

void TFrm_Main::mni_CopeAllMacClick()
{
    QStringList macs;
    for (const DeviceRow& r : devModel_->rows())
        macs << r.mac;
    if (!macs.isEmpty())
        QGuiApplication::clipboard()->setText(macs.join("\r\n"));
}

void TFrm_Main::mni_FirmwareUpClick()
{
    if (const auto rows = severalSelected(); !rows.empty())
        return upgradeSeveral(rows);
    const auto row = TargetOf(devList_->selectedDevice());
    if (!upgrade_)
        return;
    const QString local = row && parts_.udp ? parts_.udp->bindingAddress(row->ipIndex) : QString();
    if (row && !row->ip.isEmpty())
        upgrade_->setTarget(row->ip, row->compactMac);
    upgrade_->setLocalIP(local);
    upgrade_->showModal();
}

std::optional<RowTarget> TFrm_Main::selectedRowOrHide()
{
    // The other commands need a module: without a selected row the pane hides.
    const auto row = TargetOf(devList_->selectedDevice());
    if (!row)
        ShowParamPage(PageNone);
    return row;
}

void TFrm_Main::mniReadTheParamClick()
{
    if (selectedRowOrHide())
        btnSearch_->click();
}

void TFrm_Main::mni_OpenWebClick()
{
    const auto row = selectedRowOrHide();
    if (!row)
        return;
    // The module may have moved to another MAC since the PC last spoke to it.
    if (parts_.udp)
        ForgetNeighbour(row->ip, parts_.udp->bindingAddress(row->ipIndex));
    OpenUrlOrReport(QUrl(WebAddress(*row, saves_->pageSource(), pageWebPort())), logs_);
}

void TFrm_Main::mni_RestartClick()
{
    if (const auto rows = severalSelected(); !rows.empty())
        return restartSeveral(rows);
    const auto row = selectedRowOrHide();
    if (!row || !parts_.udp)
        return;
    (void)parts_.udp->Command(ModuleTargetOf(*row), CmdRestart);
}

void TFrm_Main::mni_ResetClick()
{
    if (const auto rows = severalSelected(); !rows.empty())
        return resetSeveral(rows);
    // Only a reset that would go out is asked about; it goes out on OK alone.
    const auto row = selectedRowOrHide();
    if (!row || !parts_.udp || (row->kind != KindXB && row->kind != KindXC))
        return;
    const DeviceRow* shown = devList_->selectedDevice();
    auto* question = new ResetQuestion({{row->ip, shown->name, row->mac}}, this);
    connect(question, &ResetQuestion::confirmed, this, [this, target = *row] { sendFactoryReset(target); });
    question->open();
}

void TFrm_Main::mni_CopyTheMacClick()
{
    if (const auto rows = severalSelected(); !rows.empty())
        return copySeveralMacs(rows);
    if (const auto row = selectedRowOrHide())
        QGuiApplication::clipboard()->setText(row->mac);
}

void TFrm_Main::sendFactoryReset(const RowTarget& row)
{
    if (!parts_.udp)
        return;
    (void)parts_.udp->Command(ModuleTargetOf(row), CmdFactoryReset);
}

}  // namespace p7
