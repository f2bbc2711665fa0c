// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetSession.h"

#include "CtlContext.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "ConfigDir.h"
#include "ModuleLogins.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace p7ctl {

namespace {

constexpr int SameMacGraceMs = 250;

}  // namespace

NetSession::NetSession(const GlobalOptions& options, QObject* parent)
    : QObject(parent), udp_(options.scope())
{
    udp_.setLogin(options.login);
    if (!options.loginGiven)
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
    // The logins the window keeps per module: each module is asked with its own.
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    if (!dirs)
        return;
    auto logins = std::make_shared<p7::TModuleLogins>(p7::TModuleLogins::InFolders(*dirs));
    if (!logins->load(&error) || !error.empty())
        printMessage(ctlText(CtlText::LoginsUnread).arg(QString::fromStdString(error)));
    if (logins->size() == 0)
        return;
    udp_.setLoginLookup([logins](const p7::MacAddress& mac) -> std::optional<p7::Login> {
        if (const auto kept = logins->find(mac))
            return p7::Login{kept->user, kept->password};
        return std::nullopt;
    });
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
    connect(timer, &QTimer::timeout, step, finish);
    connect(&udp_, &p7::TUdpSvr::OnDeviceFound, step, [this, found, stopAt, timer](const p7::Module& module) {
        found->append(module);
        // Found: a little longer only, for a second module that answers under the same MAC (a
        // command to that MAC reaches both, which the command must say).
        if (stopAt && module.mac == *stopAt && timer->remainingTime() > SameMacGraceMs)
            timer->start(std::min(udp_.answerWaitMs(), SameMacGraceMs));
    });
    udp_.Search();
    if (udp_.bindingCount() == 0) {
        finish();
        return;
    }
    timer->start(udp_.answerWaitMs());
}

}  // namespace p7ctl
