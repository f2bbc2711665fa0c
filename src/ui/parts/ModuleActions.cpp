// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleActions.h"

#include "BatchResults.h"
#include "CommandRules.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "LogPane.h"
#include "ModuleBatch.h"
#include "OwnTexts.h"
#include "PageCode.h"
#include "ResetQuestion.h"
#include "SaveController.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "UpgradeQueue.h"
#include "UpgradeReach.h"
#include "UrlOpener.h"
#include "frmUpgrade.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QMultiHash>
#include <QNetworkInterface>
#include <QWidget>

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

ModuleActions::ModuleActions(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts) {}

std::optional<Module> ModuleActions::selectedOrHide()
{
    const auto row = parts_.devices->selectedModule();
    if (!row)
        emit pageWanted(PageNone);
    return row;
}

std::vector<Module> ModuleActions::severalSelected() const
{
    std::vector<Module> modules = parts_.devices->selectedModules();
    return modules.size() > 1 ? modules : std::vector<Module>{};
}

void ModuleActions::pm_NetDevPopup(const QPoint& globalPos)
{
    // Several rows: the menu acts on all of them and reads none.
    if (!severalSelected().empty()) {
        parts_.menu->enableForSeveral();
        parts_.menu->popup(globalPos);
        return;
    }
    // The module is read before the menu opens, unless the page already holds its reply: a read
    // would replace what the user has typed on it.
    parts_.menu->enableForPage(shownPage_);
    const auto row = parts_.devices->selectedModule();
    if (!row || !PageIsFromRow(parts_.saves->pageSource(), *row))
        parts_.saves->lv_DevClick();
    parts_.menu->popup(globalPos);
}

void ModuleActions::mniReadTheParamClick()
{
    if (selectedOrHide())
        emit searchWanted();
}

QString ModuleActions::pageWebPort() const
{
    const char* edit = parts_.saves->pageSource().kind == KindXC ? "edt_HTTPServerPortXC" : "edt_HTTPServerPort";
    const auto* field = parts_.window->findChild<QLineEdit*>(edit);
    return field ? field->text() : QString();
}

void ModuleActions::mni_OpenWebClick()
{
    const auto row = selectedOrHide();
    if (!row)
        return;
    // The module may have moved to another MAC or address since the PC last spoke to it:
    // forget the neighbour entry of that one address first (without rights this fails, which
    // only means the entry stays).
    const QString iface = interfaceOf(row->route.local);
    if (!iface.isEmpty() && !QHostAddress(row->ip).isNull())
        RunDetached("ip", {"neigh", "del", row->ip, "dev", iface});
    OpenUrlOrReport(QUrl(WebAddress(*row, parts_.saves->pageSource(), pageWebPort())), parts_.logs);
}

void ModuleActions::mni_RestartClick()
{
    if (const auto several = severalSelected(); !several.empty())
        return runCommand(several, CmdRestart);
    if (const auto row = selectedOrHide())
        runCommand({*row}, CmdRestart);
}

void ModuleActions::mni_ResetClick()
{
    std::vector<Module> targets = severalSelected();
    if (targets.empty()) {
        // Only a reset that would go out is asked about; it goes out on OK alone.
        const auto row = selectedOrHide();
        if (!row || !row->configurable())
            return;
        targets = {*row};
    }
    std::vector<ResetTarget> named;
    const QStringList names = namesOf(targets);
    for (std::size_t i = 0; i < targets.size(); ++i)
        named.push_back({targets[i].ip, names[int(i)], targets[i].macText()});
    auto* question = new ResetQuestion(std::move(named), parts_.window);
    connect(question, &ResetQuestion::confirmed, this, [this, targets] { runCommand(targets, CmdFactoryReset); });
    question->open();
}

void ModuleActions::mni_CopyTheMacClick()
{
    std::vector<Module> targets = severalSelected();
    if (targets.empty()) {
        const auto row = selectedOrHide();
        if (!row)
            return;
        targets = {*row};
    }
    QStringList macs;
    for (const Module& m : targets)
        macs << m.macText();
    QGuiApplication::clipboard()->setText(macs.join("\r\n"));
}

void ModuleActions::mni_CopeAllMacClick()
{
    QStringList macs;
    for (const DeviceRow& r : parts_.devices->deviceModel()->rows())
        macs << r.module.macText();
    if (!macs.isEmpty())
        QGuiApplication::clipboard()->setText(macs.join("\r\n"));
}

QStringList ModuleActions::namesOf(const std::vector<Module>& targets) const
{
    // One pass over the list, looking rows up by address first: a thousand targets in a list of
    // tens of thousands must not compare every pair.
    QMultiHash<QString, int> byAddress;
    for (int i = 0; i < int(targets.size()); ++i)
        byAddress.insert(targets[std::size_t(i)].ip, i);
    QStringList names(int(targets.size()));
    for (const DeviceRow& r : parts_.devices->deviceModel()->rows()) {
        for (auto it = byAddress.constFind(r.module.ip); it != byAddress.cend() && it.key() == r.module.ip; ++it)
            if (targets[std::size_t(*it)].mac == r.module.mac)
                names[*it] = r.name;
    }
    return names;
}

BatchResultsWindow* ModuleActions::showResults(BatchSource& source, const std::vector<Module>& targets)
{
    auto* window = new BatchResultsWindow(source, namesOf(targets), parts_.window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    source.setParent(window);  // the batch lives as long as its results are shown
    window->show();
    return window;
}

void ModuleActions::runCommand(const std::vector<Module>& targets, std::uint8_t code)
{
    if (!parts_.udp || targets.empty())
        return;
    auto* batch = new ModuleBatch(*parts_.udp, targets);
    if (targets.size() == 1) {
        // One module: its verdict lines are the log's, as for a save; a refused login opens the
        // credentials dialog.
        batch->setParent(this);
        connect(batch, &ModuleBatch::finished, batch, [this, batch] {
            if (batch->items().front().outcome == BatchOutcome::LoginRejected)
                emit loginRejected();
            batch->deleteLater();
        });
        batch->runCommand(code);
        return;
    }
    BatchResultsWindow* window = showResults(*batch, targets);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, code](const std::vector<Module>& again) { runCommand(again, code); });
    batch->runCommand(code);
}

void ModuleActions::mni_FirmwareUpClick()
{
    if (const auto several = severalSelected(); !several.empty())
        return upgradeSeveral(several);
    const auto row = parts_.devices->selectedModule();
    if (!upgrade_)
        return;
    if (row && RefuseOffSegmentUpgrade(*row, parts_.udp, parts_.logs, parts_.window))
        return;
    if (row && !row->ip.isEmpty())
        upgrade_->setTarget(row->ip, row->compactMac());
    upgrade_->setLocalIP(row ? row->route.local : QString());
    upgrade_->showModal();
}

void ModuleActions::upgradeSeveral(const std::vector<Module>& targets)
{
    // One image for all of them: the one the upgrade window last took (or the demo's) is offered.
    QString image = upgrade_ ? QString::fromStdString(upgrade_->settings().UpgradeFileName) : QString();
    if (parts_.demo && image.isEmpty())
        image = parts_.demo->firmwareFile;
    auto* dialog = new QFileDialog(parts_.window, ownText(OwnText::UpgradeImageTitle), QFileInfo(image).path());
    dialog->setObjectName("dlg_UpgradeImage");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!image.isEmpty())
        dialog->selectFile(image);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, targets](const QString& file) { upgradeOn(targets, file); });
    dialog->open();
}

void ModuleActions::upgradeOn(const std::vector<Module>& targets, const QString& imageFile)
{
    if (targets.empty())
        return;
    auto* queue = new UpgradeQueue(targets, imageFile);
    if (parts_.demo)
        queue->setNetwork({parts_.demo->upgradePorts, parts_.demo->scope()});
    queue->setLocalIP(targets.front().route.local);
    BatchResultsWindow* window = showResults(*queue, targets);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, imageFile](const std::vector<Module>& again) { upgradeOn(again, imageFile); });
    queue->start();
}

}  // namespace p7
