// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetSession.h"

#include "Commands.h"
#include "CtlContext.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "SearchScope.h"

#include "ConfigDir.h"
#include "ModuleLogins.h"
#include "ModuleRegistry.h"
#include "RangeSearchLines.h"
#include "Unit_AppLang.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace p7ctl {

namespace {

constexpr int SameMacGraceMs = 250;

}  // namespace

NetSession::NetSession(const GlobalOptions& options, QObject* parent)
    : QObject(parent), udp_(options.scope()), ranges_(options.ranges), rangePerSecond_(options.rangePerSecond)
{
    udp_.setLogin(options.login);
    useKeptLogins(options);
    if (options.waitGiven)
        udp_.setAnswerWaitMs(options.waitMs);
    connect(&udp_, &p7::TUdpSvr::OnMessage, this, [this](int code, const QString&) {
        if (code == p7::MsgPortInUse)
            portInUse_ = true;
        else if (code == p7::MsgNoInterfaces)
            noInterfaces_ = true;
    });
}

void NetSession::useKeptLogins(const GlobalOptions& options)
{
    // The logins the window keeps per module: each module is asked with its own unless a login
    // was given. What the commands do is followed by the record of each module, so a factory
    // reset forgets the module's kept login here as in the window.
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    auto logins = dirs ? std::make_unique<p7::TModuleLogins>(p7::TModuleLogins::InFolders(*dirs)) : nullptr;
    registry_ = std::make_unique<p7::ModuleRegistry>(&udp_, std::move(logins));
    if (!options.loginGiven && !registry_->loginsLoadError().isEmpty())
        printMessage(ctlText(CtlText::LoginsUnread).arg(registry_->loginsLoadError()));
    connect(registry_.get(), &p7::ModuleRegistry::loginsNotSaved, this,
            [](const QString& why) { printMessage(ctlText(CtlText::LoginsNotSaved).arg(why)); });
    connect(registry_.get(), &p7::ModuleRegistry::backupNotKept, this, [](const QString& why) {
        printMessage((p7::CurrentUiLanguage() == p7::UiLanguage::Chinese ? QString::fromUtf8("未能保存模块的备份：")
                                                                         : QStringLiteral("the module's backup was not kept: ")) +
                     why);
    });
    if (options.loginGiven || registry_->logins().size() == 0)
        registry_->setUseKeptLogins(false);
}

void NetSession::search(const std::optional<p7::MacAddress>& stopAt,
                        std::function<void(const QList<p7::Module>&)> done)
{
    // The search's connections and timer live on this object; deleting it ends the search once.
    auto* step = new QObject(this);
    auto found = std::make_shared<QList<p7::Module>>();
    auto finish = [step, found, done] {
        if (step->property("ended").toBool())
            return;
        step->setProperty("ended", true);
        step->deleteLater();
        done(*found);
    };
    auto* timer = new QTimer(step);
    timer->setSingleShot(true);
    // The broadcast's wait is over: the search ends unless the unicast one still runs; once the
    // module asked for has answered, that one need not go on.
    connect(timer, &QTimer::timeout, step, [step, finish] {
        auto* unicast = step->findChild<p7::RangeSearch*>();
        if (!unicast || !unicast->isRunning())
            return finish();
        if (step->property("stopFound").toBool())
            unicast->cancel();
    });
    connect(&udp_, &p7::TUdpSvr::OnDeviceFound, step, [this, found, stopAt, timer, step](const p7::Module& module) {
        found->append(module);
        // Found: a little longer only, for a second module that answers under the same MAC (a
        // command to that MAC reaches both, which the command must say).
        if (stopAt && module.mac == *stopAt) {
            step->setProperty("stopFound", true);
            if (!timer->isActive() || timer->remainingTime() > SameMacGraceMs)
                timer->start(std::min(udp_.answerWaitMs(), SameMacGraceMs));
        }
    });
    udp_.Search();
    if (udp_.bindingCount() == 0) {
        finish();
        return;
    }
    if (p7::RangeSearch* range = startRangeSearch(step))
        connect(range, &p7::RangeSearch::finished, step, [timer, finish] {
            if (!timer->isActive())
                finish();
        });
    timer->start(udp_.answerWaitMs());
}

p7::RangeSearch* NetSession::startRangeSearch(QObject* step)
{
    if (ranges_.empty())
        return nullptr;
    const bool chinese = p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
    auto* range = new p7::RangeSearch(udp_, step);
    range->setRequestsPerSecond(rangePerSecond_);
    // The broadcast beside it covers the PC's own networks.
    range->setSkipPcNetworks(true);
    const p7::RangePlan plan = p7::PlanRangeSearch(ranges_, rangeScopeOf(udp_.scope()));
    for (const p7::RefusedEntry& refused : plan.refused)
        note(terminalSafe(p7::RefusedEntryLine(refused, chinese).trimmed()));
    connect(range, &p7::RangeSearch::noted, step, [chinese](const p7::RangeNote& n) {
        note(terminalSafe(p7::RangeNoteLine(n, chinese).trimmed()));
    });
    connect(range, &p7::RangeSearch::finished, step, [chinese](const p7::RangeSummary& s) {
        if (!s.cancelled && s.sent > 0 && s.found == 0)
            note(p7::RangeNothingBackLine(chinese).trimmed());
    });
    note(p7::RangeStartLine(plan.addresses, range->requestsPerSecond(),
                            p7::RangeSearchMs(plan.addresses, range->requestsPerSecond(), udp_.answerWaitMs()), chinese)
             .trimmed());
    range->start(plan);
    return range;
}

}  // namespace p7ctl
