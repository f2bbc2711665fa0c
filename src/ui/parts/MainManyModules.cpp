// SPDX-License-Identifier: GPL-3.0-or-later
// The device menu's commands for several selected rows: restart, factory reset (one question
// naming them all), copy their MACs and firmware upgrade. Each runs on the engine's many-module
// code (ModuleBatch, UpgradeQueue) and shows its outcome per module in a results window of its
// own, whose Retry runs the same command on the modules that failed.
#include "Unit_Main.h"

#include "BatchResults.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "ModuleBatch.h"
#include "OwnTexts.h"
#include "ResetQuestion.h"
#include "UpgradeQueue.h"
#include "Unit_Udp.h"
#include "frmUpgrade.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMultiHash>

namespace p7 {

std::vector<DeviceRow> TFrm_Main::severalSelected() const
{
    std::vector<DeviceRow> rows = devList_->selectedDevices();
    return rows.size() > 1 ? rows : std::vector<DeviceRow>{};
}

namespace {

std::vector<ModuleTarget> targetsOf(const std::vector<DeviceRow>& rows)
{
    std::vector<ModuleTarget> targets;
    for (const DeviceRow& r : rows)
        targets.push_back(ModuleTargetOf(*TargetOf(&r)));
    return targets;
}

}  // namespace

QStringList TFrm_Main::namesOf(const std::vector<ModuleTarget>& targets) const
{
    // One pass over the list, looking rows up by address first: a thousand targets in a list of
    // tens of thousands must not compare every pair.
    QMultiHash<QString, int> byAddress;
    for (int i = 0; i < int(targets.size()); ++i)
        byAddress.insert(targets[std::size_t(i)].ip, i);
    QStringList names(int(targets.size()));
    for (const DeviceRow& r : devModel_->rows()) {
        if (!byAddress.contains(r.ip))
            continue;
        const QString mac = TargetOf(&r)->compactMac;
        for (auto it = byAddress.constFind(r.ip); it != byAddress.cend() && it.key() == r.ip; ++it)
            if (targets[std::size_t(*it)].mac == mac)
                names[*it] = r.name;
    }
    return names;
}

BatchResultsWindow* TFrm_Main::showResults(BatchSource& source, const std::vector<ModuleTarget>& targets)
{
    auto* window = new BatchResultsWindow(source, namesOf(targets), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    source.setParent(window);  // the batch lives as long as its results are shown
    window->show();
    return window;
}

void TFrm_Main::runCommandOn(const std::vector<ModuleTarget>& targets, std::uint8_t code)
{
    if (!parts_.udp || targets.empty())
        return;
    auto* batch = new ModuleBatch(*parts_.udp, targets);
    BatchResultsWindow* window = showResults(*batch, targets);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, code](const std::vector<ModuleTarget>& again) { runCommandOn(again, code); });
    batch->runCommand(code, AnswerWaitMs);
}

void TFrm_Main::restartSeveral(const std::vector<DeviceRow>& rows)
{
    runCommandOn(targetsOf(rows), CmdRestart);
}

void TFrm_Main::resetSeveral(const std::vector<DeviceRow>& rows)
{
    std::vector<ResetTarget> named;
    for (const DeviceRow& r : rows)
        named.push_back({r.ip, r.name, r.mac});
    auto* question = new ResetQuestion(std::move(named), this);
    connect(question, &ResetQuestion::confirmed, this,
            [this, targets = targetsOf(rows)] { runCommandOn(targets, CmdFactoryReset); });
    question->open();
}

void TFrm_Main::copySeveralMacs(const std::vector<DeviceRow>& rows)
{
    QStringList macs;
    for (const DeviceRow& r : rows)
        macs << r.mac;
    QGuiApplication::clipboard()->setText(macs.join("\r\n"));
}

void TFrm_Main::upgradeSeveral(const std::vector<DeviceRow>& rows)
{
    // One image for all of them: the one the upgrade window last took (or the demo's) is offered.
    QString image = upgrade_ ? QString::fromStdString(upgrade_->settings().UpgradeFileName) : QString();
    if (parts_.demo && image.isEmpty())
        image = parts_.demo->firmwareFile;
    auto* dialog = new QFileDialog(this, ownText(OwnText::UpgradeImageTitle), QFileInfo(image).path());
    dialog->setObjectName("dlg_UpgradeImage");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!image.isEmpty())
        dialog->selectFile(image);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, targets = targetsOf(rows)](const QString& file) { upgradeOn(targets, file); });
    dialog->open();
}

void TFrm_Main::upgradeOn(const std::vector<ModuleTarget>& targets, const QString& imageFile)
{
    if (targets.empty())
        return;
    auto* queue = new UpgradeQueue(targets, imageFile);
    if (parts_.demo)
        queue->setNetwork({parts_.demo->upgradePorts, parts_.demo->scope()});
    if (parts_.udp)
        queue->setLocalIP(parts_.udp->bindingAddress(targets.front().ipIndex));
    BatchResultsWindow* window = showResults(*queue, targets);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, imageFile](const std::vector<ModuleTarget>& again) { upgradeOn(again, imageFile); });
    queue->start();
}

}  // namespace p7
