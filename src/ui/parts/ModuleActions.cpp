// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleActions.h"

#include "DemoUpgrade.h"

#include "BatchResults.h"
#include "CommandRules.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "DemoModules.h"
#include "DeviceMenu.h"
#include "ItemLog.h"
#include "LogPane.h"
#include "ModuleBatch.h"
#include "ModuleRegistry.h"
#include "NeighbourCache.h"
#include "FileFolders.h"
#include "HistoryRefusalLog.h"
#include "OwnTexts.h"
#include "RecordTexts.h"
#include "PageCode.h"
#include "PageEdits.h"
#include "ResetQuestion.h"
#include "SaveController.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "UpgradeQueue.h"
#include "UpgradeReach.h"
#include "UrlOpener.h"
#include "UpgradeImage.h"
#include "UpgradeQuestion.h"
#include "BatchResultsModel.h"
#include "Unit_AppLang.h"
#include "WindowTexts.h"
#include "frmUpgrade.h"

#include <algorithm>

#include <QClipboard>
#include <QTimer>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMultiHash>
#include <QWidget>

namespace p7 {

ModuleActions::ModuleActions(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts)
{
    if (!parts_.registry)
        return;
    connect(parts_.registry, &ModuleRegistry::recordChanged, this, [this](const Module& module, ChangeReason reason) {
        if (reason == ChangeReason::Upgraded)
            upgraded_.insert(module.mac.key());
    });
    connect(parts_.registry, &ModuleRegistry::moduleFound, this, [this](const Module& module) {
        if (upgraded_.contains(module.mac.key()))
            foundAfterUpgrade(module);
    });
}

void ModuleActions::foundAfterUpgrade(const Module& module)
{
    upgraded_.remove(module.mac.key());
    const ModuleRecord* record = parts_.registry->find(module);
    if (!record || record->lastChange != ChangeReason::Upgraded)
        return;
    parts_.logs->LogOpOk(recordText(RecordText::VersionNow)
                             .arg(module.macText(), module.ip)
                             .arg(record->versionBefore)
                             .arg(record->module.version));
}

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
    // Without a row, no command for a module is offered, whatever page is still shown.
    const auto row = parts_.devices->selectedModule();
    parts_.menu->enableForPage(row ? shownPage_ : PageNone);
    // Nor when the page holds edits not saved: the menu acts on the row without its page.
    const bool keepEdits = parts_.edits && parts_.edits->hasUnsavedEdits();
    // A page an operation left stale is read again: it is no longer the module's.
    const bool current = row && PageIsFromRow(parts_.saves->pageSource(), *row) &&
                         parts_.saves->pageStale() == ChangeReason::None;
    if (!current && !keepEdits)
        parts_.saves->lv_DevClick();
    // A module whose firmware takes no commands takes no profile either.
    if (row && !row->configurable())
        parts_.menu->mni_DevApplyProfile->setEnabled(false);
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
    // The module may have moved to another MAC since the PC last spoke to it.
    ForgetNeighbour(row->ip, row->route.local);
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
    std::vector<Module> selected = severalSelected();
    if (selected.empty()) {
        // Only a reset that would go out is asked about; it goes out on OK alone.
        const auto row = selectedOrHide();
        if (!row || !row->configurable())
            return;
        selected = {*row};
    }
    // The question names the modules the reset goes to; the others are counted and left out.
    std::vector<Module> targets;
    for (const Module& m : selected)
        if (m.configurable()) {
            targets.push_back(m);
            targets.back().version = versionNow(m);  // the question and the history say what it runs now
        }
    if (targets.empty()) {
        parts_.logs->LogOp(windowText(WindowText::ResetNoneLeft), logcolour::Red);
        return;
    }
    std::vector<ResetTarget> named;
    const QStringList names = namesOf(targets);
    for (std::size_t i = 0; i < targets.size(); ++i)
        named.push_back({targets[i].ip, names[int(i)], targets[i].macText()});
    auto* question = new ResetQuestion(std::move(named), parts_.window, int(selected.size() - targets.size()));
    // The batch keeps the modules left out, so that the results show them skipped and why.
    connect(question, &ResetQuestion::confirmed, this, [this, selected] { runCommand(selected, CmdFactoryReset); });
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

BatchResultsWindow* ModuleActions::showResults(BatchSource& source, const std::vector<Module>& targets,
                                               const ResultsCommand& command, const BatchResultsWindow* retried)
{
    LogRefusedHistory(source, parts_.logs);
    return OpenResults({source, namesOf(targets), command, parts_.window, retried, loginAsker_});
}

void ModuleActions::runCommand(const std::vector<Module>& targets, std::uint8_t code, const BatchResultsWindow* retried)
{
    if (!parts_.udp || targets.empty())
        return;
    auto* batch = new ModuleBatch(*parts_.udp, targets);
    if (targets.size() == 1) {
        // One module: its verdict lines are the log's, as for a save; a refused login opens the
        // credentials dialog.
        batch->setParent(this);
        LogRefusedHistory(*batch, parts_.logs);
        connect(batch, &ModuleBatch::finished, batch, [this, batch] {
            if (batch->items().front().outcome == BatchOutcome::LoginRejected)
                emit loginRejected(batch->items().front().target);
            batch->deleteLater();
        });
        batch->runCommand(code);
        return;
    }
    const WindowText what = code == CmdFactoryReset ? WindowText::CommandReset : WindowText::CommandRestart;
    LogItemEnds(*batch, *parts_.logs, [what] { return windowText(what); });
    BatchResultsWindow* window = showResults(*batch, targets, {what, {}, QDateTime::currentDateTime(), {}}, retried);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, code, window](const std::vector<Module>& again) { runCommand(again, code, window); });
    batch->runCommand(code);
}

void ModuleActions::mni_FirmwareUpClick()
{
    if (const auto several = severalSelected(); !several.empty())
        return upgradeSeveral(several);
    const auto row = parts_.devices->selectedModule();
    if (!upgradeWindow())
        return;
    if (row && RefuseOffSegmentUpgrade(*row, parts_.udp, parts_.logs, parts_.window))
        return;
    if (row && !row->ip.isEmpty())
        upgrade_->setTarget(row->ip, row->compactMac(), versionNow(*row));
    upgrade_->setLocalIP(row ? row->route.local : QString());
    upgrade_->showModal();
}

void ModuleActions::upgradeSeveral(const std::vector<Module>& targets)
{
    // One image for all of them: the one the upgrade window last took (or the demo's) is offered.
    QString image = upgradeWindow() ? QString::fromStdString(upgrade_->settings().UpgradeFileName) : QString();
    if (parts_.demo && image.isEmpty())
        image = parts_.demo->firmwareFile;
    // The image's own folder when one is known, else where the user last chose a file.
    const QString folder = image.isEmpty() ? FileDialogFolder() : QFileInfo(image).path();
    auto* dialog = new QFileDialog(parts_.window, ownText(OwnText::UpgradeImageTitle), folder);
    dialog->setObjectName("dlg_UpgradeImage");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!image.isEmpty())
        dialog->selectFile(image);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, targets](const QString& file) {
                RememberFolderOf(file);
                askUpgrade(targets, file);
            });
    dialog->open();
}

void ModuleActions::askUpgrade(const std::vector<Module>& selected, const QString& imageFile)
{
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    ImageLoad load = loadUpgradeImage(imageFile);
    if (!load.ok()) {
        parts_.logs->LogOp(windowText(WindowText::UpgradeImageRefused).arg(imageLoadText(load, chinese)), logcolour::Red);
        return;
    }
    // Modules whose firmware takes no upgrade from here are counted, not named.
    std::vector<Module> targets;
    for (const Module& m : selected)
        if (m.configurable()) {
            targets.push_back(m);
            targets.back().version = versionNow(m);  // the question and the history say what it runs now
        }
    if (targets.empty()) {
        parts_.logs->LogOp(windowText(WindowText::UpgradeNoneLeft), logcolour::Red);
        return;
    }
    auto* question = new UpgradeQuestion(targets, namesOf(targets), *load.image, int(selected.size() - targets.size()),
                                         parts_.window);
    connect(question, &UpgradeQuestion::confirmed, this,
            [this, targets, load] { upgradeOn(targets, load, nullptr); });
    question->open();
}

void ModuleActions::upgradeOn(const std::vector<Module>& targets, const ImageLoad& image,
                              const BatchResultsWindow* retried)
{
    if (targets.empty() || !image.image)
        return;
    // The image the question showed, not the file as it may be now.
    auto* queue = new UpgradeQueue(targets, image);
    queue->setWaves(UpgradeWaves::defaults());  // a canary, then waves of four
    queue->setAwaitVersions(true);  // each history line names the version found after
    if (parts_.demo)
        queue->setNetwork(DemoUpgradeNetwork(*parts_.demo));
    queue->setLocalIP(targets.front().route.local);
    const QString fileName = QFileInfo(image.image->path).fileName();
    BatchResultsWindow* window =
        showResults(*queue, targets, {WindowText::CommandUpgrade, fileName, QDateTime::currentDateTime(), {}}, retried);
    window->model()->setVersionBefore(true);
    window->model()->retranslate();
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, image, window](const std::vector<Module>& again) { upgradeOn(again, image, window); });
    connect(queue, &BatchSource::itemFinished, this, [this, queue](int index) {
        const BatchItem& item = queue->items()[std::size_t(index)];
        if (item.outcome == BatchOutcome::Done && parts_.registry)
            parts_.registry->moduleUpgraded(item.target);
    });
    // Each module's end in the operation log too, with the firmware it ran before.
    LogItemEnds(*queue, *parts_.logs, [fileName] { return windowText(WindowText::CommandUpgrade).arg(fileName); });
    // The advice a single upgrade gives at its end, once for the whole batch, and only when every
    // module took the image: after a cancel or a failure there is no success to speak of.
    connect(queue, &BatchSource::finished, window, [this, queue, window] {
        const auto& items = queue->items();
        if (!items.empty() &&
            std::all_of(items.begin(), items.end(), [](const BatchItem& i) { return i.outcome == BatchOutcome::Done; })) {
            parts_.logs->LogOpOk(windowText(WindowText::UpgradeAdvice));
            window->setClosingLine(WindowText::UpgradeAdvice);
        }
        if (std::any_of(items.begin(), items.end(), [](const BatchItem& i) { return i.outcome == BatchOutcome::Done; }))
            searchAfterUpgrade(queue);
    });
    queue->start();
}

Tfrm_Upgrade* ModuleActions::upgradeWindow()
{
    if (!upgrade_ && upgradeWindow_)
        upgradeWindow_();
    return upgrade_;
}

void ModuleActions::setUpgradeWindow(Tfrm_Upgrade* upgrade)
{
    upgrade_ = upgrade;
    if (!upgrade_)
        return;
    connect(upgrade_, &Tfrm_Upgrade::moduleUpgraded, this, [this](const QString& ip, const QString& mac) {
        if (parts_.registry)
            if (const auto parsed = MacAddress::parse(mac.toStdString()))
                for (const ModuleRecord* record : parts_.registry->findMac(*parsed))
                    if (record->module.ip == ip)
                        parts_.registry->moduleUpgraded(record->module);
        // Its history line waits for the search after: a refusal then is said in the log.
        if (UpgradeQueue* queue = upgrade_->attemptQueue())
            LogRefusedHistory(*queue, parts_.logs);
        searchAfterUpgrade(upgrade_->attemptQueue());
    });
}

int ModuleActions::versionNow(const Module& module) const
{
    const ModuleRecord* record = parts_.registry ? parts_.registry->find(module) : nullptr;
    return record && record->module.version > 0 ? record->module.version : module.version;
}

void ModuleActions::searchAfterUpgrade(UpgradeQueue* queue)
{
    // The search's replies give the queue the version each module came back with.
    if (queue && parts_.registry)
        connect(parts_.registry, &ModuleRegistry::moduleFound, queue, &UpgradeQueue::moduleFoundAgain,
                Qt::UniqueConnection);
    // Once the upgraded modules have restarted, the list shows the firmware they run now.
    if (!parts_.udp) {
        if (queue)
            queue->settleVersions();
        return;
    }
    const int restartMs = parts_.demo ? demo::RestartMs : UpgradeRestartMs;
    QTimer::singleShot(restartMs, this, [this] {
        parts_.devices->deviceModel()->beginSearch();
        parts_.udp->Search();
    });
    // A module that has not answered by then is written without the version it runs.
    if (queue)
        QTimer::singleShot(restartMs + SearchAfterUpgradeWaitMs, queue, &UpgradeQueue::settleVersions);
}

}  // namespace p7
