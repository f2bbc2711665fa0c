// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreshActions.h"

#include "AssignAddressesDialog.h"
#include "AssignBlocks.h"
#include "BatchResults.h"
#include "DemoModules.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "FreshTexts.h"
#include "HistoryRefusalLog.h"
#include "ItemLog.h"
#include "WindowTexts.h"
#include "LogPane.h"
#include "ModuleBatch.h"
#include "ModuleRegistry.h"
#include "NeighbourProbe.h"
#include "SetLoginDialog.h"
#include "QtPath.h"
#include "Unit_Ini.h"
#include "Unit_Pswd.h"
#include "Unit_Udp.h"

#include <QEvent>
#include <QAction>
#include <QItemSelectionModel>

namespace p7 {

FreshActions::FreshActions(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts)
{
    if (const QString& error = parts_.registry->loginsLoadError(); !error.isEmpty())
        parts_.logs->LogOp(freshText(FreshText::LoginsNotSaved) + error, logcolour::Red);
    connect(parts_.registry, &ModuleRegistry::recordChanged, this, &FreshActions::recordChanged);
    connect(parts_.registry, &ModuleRegistry::loginsNotSaved, this, [this](const QString& error) {
        parts_.logs->LogOp(freshText(FreshText::LoginsNotSaved) + error, logcolour::Red);
    });
    if (parts_.demo)
        timing_.restartMs = demo::RestartMs;
    probeFactory_ = [](QObject* owner) -> NeighbourProbe* {
        return NeighbourProbe::available() ? new NeighbourProbe(owner) : nullptr;
    };
    if (TUdpSvr* udp = parts_.udp)
        connect(udp, &TUdpSvr::OnRequestDone, this, &FreshActions::requestDone);
    connect(parts_.menu, &QMenu::aboutToShow, this, &FreshActions::enableItems);
    connect(parts_.menu->mni_SelectSharing, &QAction::triggered, this, &FreshActions::mni_SelectSharingClick);
    connect(parts_.menu->mni_AssignAddresses, &QAction::triggered, this, &FreshActions::mni_AssignAddressesClick);
    connect(parts_.menu->mni_SetLogin, &QAction::triggered, this, &FreshActions::mni_SetLoginClick);
}

// Connects the password dialog to the kept logins and to the waiting retry. Each call adds
// connections, so call it once per dialog.
void FreshActions::setPswd(TFrm_Pswd* pswd)
{
    pswd_ = pswd;
    if (!pswd_)
        return;
    connect(pswd_, &TFrm_Pswd::moduleLoginChosen, this,
            [this](const std::vector<Module>& modules, const Login& login) { keepLogin(modules, login); });
    // Made every module's: the modules that refused go back to the default login.
    connect(pswd_, &TFrm_Pswd::loginChosen, this, [this] { keepLogin(pswd_->rejectedModules(), std::nullopt); });
    connect(pswd_, &QDialog::accepted, this, [this] {
        // Moved out and cleared before it runs: the retry may end in another refusal that stores a
        // new one, and clearing afterwards would wipe that.
        auto retry = std::move(pendingRetry_);
        pendingRetry_ = nullptr;
        if (retry)
            retry();
    });
    // Cancelling drops the waiting retry, so a later acceptance for another reason does not start
    // it.
    connect(pswd_, &QDialog::rejected, this, [this] { pendingRetry_ = nullptr; });
}

void FreshActions::applyTexts()
{
    parts_.menu->mni_SelectSharing->setText(freshText(FreshText::SelectSharingItem));
    parts_.menu->mni_AssignAddresses->setText(freshText(FreshText::AssignItem));
    parts_.menu->mni_SetLogin->setText(freshText(FreshText::SetLoginItem));
}

QString FreshActions::countNote() const
{
    const int shared = parts_.devices->deviceModel()->shared().sharedAddressCount();
    return shared > 0 ? freshText(FreshText::SharedAddressesCount).arg(shared) : QString();
}

// With no rows selected all three conditions are false. One suitable row among several is enough
// to enable an item.
void FreshActions::enableItems()
{
    const DeviceListModel* model = parts_.devices->deviceModel();
    const auto rows = parts_.devices->selectedDevices();
    const bool sharing = std::any_of(rows.begin(), rows.end(), [model](const DeviceRow& r) {
        return model->shared().sharesAddress(r.module);
    });
    const bool configurable = std::any_of(rows.begin(), rows.end(), [](const DeviceRow& r) { return r.module.configurable(); });
    parts_.menu->mni_SelectSharing->setEnabled(sharing);
    parts_.menu->mni_AssignAddresses->setEnabled(parts_.udp && configurable);
    parts_.menu->mni_SetLogin->setEnabled(parts_.udp && configurable);
}

std::vector<Module> FreshActions::chosenModules() const
{
    const DeviceListModel* model = parts_.devices->deviceModel();
    std::vector<DeviceRow> rows = parts_.devices->selectedDevices();
    if (rows.size() == 1 && model->shared().sharesAddress(rows.front().module)) {
        // The one row stands for every module answering from its address, in the list's order.
        const QString key = SharedAnswers::addressKey(rows.front().module);
        rows.clear();
        for (const DeviceRow& r : model->rows())
            if (!r.missing && SharedAnswers::addressKey(r.module) == key)  // a missing one answers nothing
                rows.push_back(r);
    }
    std::vector<Module> modules;
    for (const DeviceRow& r : rows)
        if (std::none_of(modules.begin(), modules.end(), [&](const Module& m) { return m.mac == r.module.mac; }))
            modules.push_back(r.module);
    return modules;
}

void FreshActions::mni_SelectSharingClick()
{
    const auto rows = parts_.devices->selectedDevices();
    if (rows.empty())
        return;
    // Several selected rows may have different addresses; the new selection is the union of the
    // modules at each of them. The selected rows match their own keys and so stay selected.
    QSet<QString> keys;
    for (const DeviceRow& r : rows)
        keys.insert(SharedAnswers::addressKey(r.module));
    const DeviceListModel* model = parts_.devices->deviceModel();
    QItemSelection selection;
    for (int i = 0; i < int(model->rows().size()); ++i)
        if (keys.contains(SharedAnswers::addressKey(model->rows()[std::size_t(i)].module)))
            selection.select(model->index(i, 0), model->index(i, DeviceListModel::ColumnCount - 1));
    // Replaces the old selection in one step, with ranges spanning all columns so that whole rows
    // are marked.
    parts_.devices->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FreshActions::mni_AssignAddressesClick()
{
    const std::vector<Module> modules = chosenModules();
    if (modules.empty() || !parts_.udp)
        return;
    AssignAddressesDialog::Input input;
    input.modules = modules;
    for (const DeviceRow& r : parts_.devices->deviceModel()->rows())
        input.found.push_back(r.module);
    input.networks = parts_.udp->bindingNetworks();
    input.probe = probeFactory_ ? probeFactory_(this) : nullptr;
    NeighbourProbe* probe = input.probe;
    auto* dialog = new AssignAddressesDialog(std::move(input), parts_.window);
    // The probe lives as long as the dialog that asks with it.
    if (probe)
        connect(dialog, &QObject::destroyed, probe, &QObject::deleteLater);
    connect(dialog, &AssignAddressesDialog::assignWanted, this, [this](const AddressPlan& plan) { assign(plan); });
    dialog->open();
}

void FreshActions::assign(const AddressPlan& plan, const BatchResultsWindow* retried)
{
    if (!parts_.udp)
        return;
    const std::vector<PlanEntry> entries = plan.assignments();
    parts_.logs->LogOp(freshText(FreshText::AssignStarted).arg(entries.size()), logcolour::Blue);
    auto* assignment = new AddressAssignment(*parts_.udp, plan);
    assignment->setTiming(timing_);
    // Each search again starts the list anew: it shows where the modules are now.
    connect(assignment, &AddressAssignment::searchingAgain, this, [this] {
        parts_.devices->deviceModel()->beginSearch();
        searchStarted();
    });
    std::vector<Module> targets;
    for (const PlanEntry& e : entries)
        targets.push_back(e.module);
    BatchResultsWindow* window = showResults(*assignment, targets, WindowText::CommandAssign, retried);
    connect(window, &BatchResultsWindow::retryRequested, this, [this, plan, window](const std::vector<Module>& again) {
        AddressPlan retry = plan;
        retry.entries.erase(std::remove_if(retry.entries.begin(), retry.entries.end(),
                                           [&](const PlanEntry& e) {
                                               return e.kind != PlanEntryKind::Assign ||
                                                      std::none_of(again.begin(), again.end(), [&](const Module& m) {
                                                          return m.mac == e.module.mac;
                                                      });
                                           }),
                            retry.entries.end());
        assign(retry, window);
    });
    LogItemEnds(*assignment, *parts_.logs, [] { return windowText(WindowText::CommandAssign); });
    assignment->start();
}

void FreshActions::mni_SetLoginClick()
{
    const std::vector<Module> modules = chosenModules();
    if (modules.empty() || !parts_.udp)
        return;
    auto* dialog = new SetLoginDialog(int(modules.size()), parts_.window);
    // The modules are captured by value, because the dialog does not block and the selection may
    // change before a login is chosen.
    connect(dialog, &SetLoginDialog::loginWanted, this,
            [this, modules](const Login& login) { setLogin(modules, login); });
    dialog->open();
}

void FreshActions::setLogin(const std::vector<Module>& modules, const Login& login, const BatchResultsWindow* retried)
{
    parts_.logs->LogOp(freshText(FreshText::SetLoginStarted).arg(modules.size()), logcolour::Blue);
    auto* batch = new ModuleBatch(*parts_.udp, modules);
    // Each module that took it is asked with it from now on.
    connect(batch, &ModuleBatch::itemFinished, this, [this, batch, login](int index) {
        const BatchItem& item = batch->items()[std::size_t(index)];
        if (item.outcome == BatchOutcome::Done)
            keepLogin({item.target}, login);
    });
    LogItemEnds(*batch, *parts_.logs, [] { return windowText(WindowText::CommandSetLogin); });
    BatchResultsWindow* window = showResults(*batch, modules, WindowText::CommandSetLogin, retried);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, login, window](const std::vector<Module>& again) { setLogin(again, login, window); });
    batch->runReadThenWrite(LoginBlockBuilder(login), CloudReply::NotNeeded);
}

BatchResultsWindow* FreshActions::showResults(BatchSource& source, const std::vector<Module>& targets,
                                              WindowText what, const BatchResultsWindow* retried)
{
    QStringList names;
    for (const Module& m : targets)
        names << m.nameText();
    LogRefusedHistory(source, parts_.logs);
    return OpenResults({source, names, ResultsCommand(what), parts_.window, retried,
                        [this](const std::vector<Module>& rejected, std::function<void()> go) {
                            askLoginFor(rejected, std::move(go));
                        }});
}

void FreshActions::askLoginFor(const std::vector<Module>& rejected, std::function<void()> go)
{
    // The one place a refused login is handled: the dialog names the module and why, OK keeps
    // the login for it, and whatever asked (a page's read, a results window's retry) goes again.
    if (!pswd_ && pswdWindow_)
        pswdWindow_();
    if (!pswd_) {
        if (go)
            go();
        return;
    }
    pendingRetry_ = std::move(go);
    if (!pswd_->isVisible())
        pswd_->setRejectedModules(rejected);
    pswd_->showModal();
}

void FreshActions::moduleRefusedLogin(const Module& module)
{
    askLoginFor({module}, {});
}

void FreshActions::pswdFromMenu()
{
    pendingRetry_ = nullptr;
    // An empty list means no module has refused, so keepLogin returns early when a login is then
    // chosen for all.
    if (pswd_ && !pswd_->isVisible())
        pswd_->setRejectedModules({});
}

void FreshActions::keepLogin(const std::vector<Module>& modules, const std::optional<Login>& login)
{
    std::string error;
    if (!parts_.registry->keepLogin(modules, login, &error))
        parts_.logs->LogOp(freshText(FreshText::LoginsNotSaved) + QString::fromStdString(error), logcolour::Red);
}

TModuleLogins& FreshActions::logins()
{
    return parts_.registry->logins();
}

void FreshActions::recordChanged(const Module& module)
{
    if (const ModuleRecord* record = parts_.registry->find(module); record && record->factoryLogin)
        parts_.devices->deviceModel()->setFactoryLogin(module.mac, *record->factoryLogin);
}

void FreshActions::requestDone(const RequestResult& result)
{
    // A command to a MAC that several modules answer under reaches all of them: said once.
    const DeviceListModel* model = parts_.devices->deviceModel();
    const Module& m = result.target;
    // A request that was never sent reached no module, so it neither warns nor uses up the one
    // warning its MAC gets.
    if (result.outcome == RequestOutcome::NotSent || !model->shared().sharesMac(m) || warnedMacs_.contains(m.mac.key()))
        return;
    warnedMacs_.insert(m.mac.key());
    QStringList addresses;
    // Collects each address once, in list order, so rows that repeat an address do not lengthen
    // the message.
    for (const DeviceRow& r : model->rows())
        if (r.module.mac == m.mac && !addresses.contains(r.module.answerAddress()))
            addresses << r.module.answerAddress();
    parts_.logs->LogOp(freshText(FreshText::SameMacCommand).arg(m.macText(), addresses.join(", ")), logcolour::Red);
}

bool FreshActions::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
