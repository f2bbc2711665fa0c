// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetSession.h"

#include "MacText.h"
#include "Unit_ProFun.h"

#include <QTimer>

#include <memory>

namespace p7ctl {

namespace {

// A step's connections and timers live on this object; deleting it ends the step.
QObject* newStep(QObject* parent)
{
    return new QObject(parent);
}

// True the first time only: a step ends once, whichever of its timers or signals comes first.
bool endStep(QObject* step)
{
    if (step->property("ended").toBool())
        return false;
    step->setProperty("ended", true);
    step->deleteLater();
    return true;
}

QTimer* startStepTimer(QObject* step, int ms, std::function<void()> onTimeout)
{
    auto* timer = new QTimer(step);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, step, std::move(onTimeout));
    timer->start(ms);
    return timer;
}

bool isVerdict(int code)
{
    return code == p7::MsgAck || code == p7::MsgPswdErr || code == p7::MsgOtherErr ||
           code == p7::MsgCheckErr;
}

}  // namespace

NetSession::NetSession(int waitMs, p7::NetScope scope, QObject* parent)
    : QObject(parent), udp_(std::move(scope)), waitMs_(waitMs)
{
    connect(&udp_, &p7::TUdpSvr::OnMessage, this, [this](int code, const QString&) {
        if (code == p7::MsgPortInUse)
            portInUse_ = true;
    });
}

void NetSession::search(const QString& stopAtMac,
                        std::function<void(const QList<FoundDevice>&)> done)
{
    QObject* step = newStep(this);
    auto found = std::make_shared<QList<FoundDevice>>();
    auto finish = [step, found, done] {
        if (endStep(step))
            done(*found);
    };
    connect(&udp_, &p7::TUdpSvr::OnDeviceFound, step,
            [this, found, stopAtMac, finish](const QString& ip, const std::string& name,
                                             const QString& mac, const QString& version,
                                             int kind, int ipIndex) {
                found->append({ip, name, mac, version.toInt(), kind, ipIndex,
                               udp_.bindingAddress(ipIndex)});
                if (!stopAtMac.isEmpty() &&
                    p7::CompactMacText(mac.toStdString()) == p7::CompactMacText(stopAtMac.toStdString()))
                    finish();
            });
    udp_.Search();
    if (udp_.bindingCount() == 0) {
        finish();
        return;
    }
    startStepTimer(step, waitMs_, finish);
}

void NetSession::read(const FoundDevice& device, std::function<void(const ReadResult&)> done,
                      const QString& owner)
{
    const std::string ownerMac = (owner.isEmpty() ? device.mac : owner).toStdString();
    QObject* step = newStep(this);
    auto result = std::make_shared<ReadResult>();
    auto finish = [step, result, done](ReadOutcome outcome) {
        if (!endStep(step))
            return;
        result->outcome = outcome;
        done(*result);
    };
    QTimer* timeout = startStepTimer(step, waitMs_, [finish] { finish(ReadOutcome::NoAnswer); });

    connect(&udp_, &p7::TUdpSvr::OnParams, step,
            [=, this](const p7::TBaseParam& base, const p7::TarrComParam& ports, bool, int) {
                const p7::TParamBuf& buf = udp_.ParamBuf();
                const bool mine = p7::ReplyBelongsTo(base.UserMAC, buf.ParamPeer.toStdString(),
                                                     ownerMac, device.ip.toStdString());
                // A reply not taken that came from the module (its address, or the one it keeps).
                if (!mine && (buf.ParamPeer == device.ip || QString::fromStdString(base.StaticIP) == device.ip))
                    result->dropped.append({buf.ParamPeer, QString::fromStdString(base.UserMAC)});
                if (!mine || ports.size() != 1 || !result->paramReply.empty())
                    return;
                result->records.base = base;
                result->records.port = ports.front();
                result->paramReply = buf.paramReply();
                timeout->stop();
                startStepTimer(step, std::min(waitMs_, CloudReplyGraceMs),
                           [finish] { finish(ReadOutcome::Read); });
            });
    connect(&udp_, &p7::TUdpSvr::OnCloudParams, step,
            [=, this](const p7::TarrCloudParam& cloud, int) {
                if (result->paramReply.empty() || cloud.size() != 1)
                    return;
                result->records.cloud = cloud.front();
                result->cloudReply = udp_.ParamBuf().cloudReply();
                finish(ReadOutcome::Read);
            });
    connect(&udp_, &p7::TUdpSvr::OnMessage, step, [=](int code, const QString&) {
        if (!result->paramReply.empty())
            return;
        if (code == p7::MsgPswdErr)
            finish(ReadOutcome::LoginRejected);
        else if (code == p7::MsgOtherErr || code == p7::MsgCheckErr)
            finish(ReadOutcome::ModuleError);
    });

    if (device.kind == p7::KindXC)
        udp_.SendCommand1901(device.binding, device.mac, p7::CmdReadParam, p7::LoginUser,
                             p7::LoginPassword);
    else
        udp_.SendCommand1500(device.binding, device.mac, p7::CmdReadParam, p7::LoginUser,
                             p7::LoginPassword);
}

void NetSession::collectVerdicts(QObject* step, int expected,
                                 std::function<void(const Verdicts&)> done, bool armNow)
{
    auto verdicts = std::make_shared<Verdicts>();
    verdicts->expected = expected;
    auto armed = std::make_shared<bool>(armNow);
    auto finish = [step, verdicts, done] {
        if (endStep(step))
            done(*verdicts);
    };
    connect(&udp_, &p7::TUdpSvr::OnMessage, step,
            [verdicts, armed, finish](int code, const QString& text) {
                if (!isVerdict(code))
                    return;
                verdicts->received.append({code, text});
                if (*armed && verdicts->received.size() >= verdicts->expected)
                    finish();
            });
    auto arm = [this, step, verdicts, armed, finish] {
        *armed = true;
        if (verdicts->received.size() >= verdicts->expected)
            finish();
        else
            startStepTimer(step, waitMs_, finish);
    };
    if (armNow)
        arm();
    else
        connect(&udp_, &p7::TUdpSvr::writeSequenceFinished, step, arm);
}

void NetSession::writeSequence(const FoundDevice& device, const p7::Bytes& base,
                               const p7::Bytes& port, const std::optional<p7::Bytes>& cloud,
                               std::function<void(const Verdicts&)> done)
{
    QObject* step = newStep(this);
    const bool xc = device.kind == p7::KindXC;
    const int datagrams = 3 + (!xc && cloud ? 1 : 0);
    collectVerdicts(step, datagrams, std::move(done), false);
    const bool started = xc ? udp_.WriteSequenceXC(device.binding, device.mac, base, port)
                            : udp_.WriteSequenceXB(device.binding, device.mac, base, port, cloud);
    if (!started)
        QTimer::singleShot(0, &udp_, &p7::TUdpSvr::writeSequenceFinished);
}

void NetSession::command(const FoundDevice& device, std::uint8_t code, quint16 port,
                         std::function<void(const Verdicts&)> done)
{
    QObject* step = newStep(this);
    collectVerdicts(step, 1, std::move(done), true);
    if (port == p7::XCCmdPort)
        udp_.SendCommand1901(device.binding, device.mac, code, p7::LoginUser, p7::LoginPassword);
    else
        udp_.SendCommand1500(device.binding, device.mac, code, p7::LoginUser, p7::LoginPassword);
}

}  // namespace p7ctl
