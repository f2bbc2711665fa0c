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

}  // namespace

NetSession::NetSession(int waitMs, p7::NetScope scope, const p7::Login& login, QObject* parent)
    : QObject(parent), udp_(std::move(scope)), waitMs_(waitMs)
{
    udp_.setLogin(login);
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

p7::ModuleTarget NetSession::targetOf(const FoundDevice& device)
{
    return {device.ip, device.mac, device.kind, device.binding};
}

void NetSession::whenDone(p7::RequestId id, std::function<void(const p7::RequestResult&)> done)
{
    if (id == 0) {
        p7::RequestResult notSent;
        notSent.outcome = p7::RequestOutcome::NotSent;
        QTimer::singleShot(0, this, [done, notSent] { done(notSent); });
        return;
    }
    QObject* step = newStep(this);
    connect(&udp_, &p7::TUdpSvr::OnRequestDone, step, [step, id, done](const p7::RequestResult& r) {
        if (r.id == id && endStep(step))
            done(r);
    });
}

void NetSession::read(const FoundDevice& device, std::function<void(const ReadResult&)> done,
                      const QString& owner)
{
    const std::string ownerMac = (owner.isEmpty() ? device.mac : owner).toStdString();
    auto dropped = std::make_shared<QList<DroppedReply>>();
    // A reply not taken that came from the module (its address, or the one it keeps) tells why a
    // read may end without an answer.
    QObject* watch = newStep(this);
    connect(&udp_, &p7::TUdpSvr::OnUnasked, watch,
            [dropped, device](const p7::Bytes& bytes, const QString& peer, quint16, int code) {
                if (code != 0 || bytes.size() != std::size_t(p7::ParamReplyLen))
                    return;
                const auto base = p7::DecodeBaseParam(p7::ByteView(bytes).first(p7::BaseBlockLen));
                if (base && (peer == device.ip || QString::fromStdString(base->StaticIP) == device.ip))
                    dropped->append({peer, QString::fromStdString(base->UserMAC)});
            });
    const p7::RequestId id = udp_.Read(targetOf(device), waitMs_, QString::fromStdString(ownerMac));
    whenDone(id, [watch, dropped, done](const p7::RequestResult& r) {
        endStep(watch);
        ReadResult result;
        result.dropped = *dropped;
        switch (r.outcome) {
        case p7::RequestOutcome::Done:
            result.outcome = ReadOutcome::Read;
            result.records.base = r.reply->base;
            result.records.port = r.reply->port;
            result.records.cloud = r.reply->cloud;
            result.paramReply = r.reply->bytes;
            result.cloudReply = r.reply->cloudBytes;
            break;
        case p7::RequestOutcome::LoginRejected: result.outcome = ReadOutcome::LoginRejected; break;
        case p7::RequestOutcome::ModuleError: result.outcome = ReadOutcome::ModuleError; break;
        case p7::RequestOutcome::NoAnswer:
        case p7::RequestOutcome::NotSent: result.outcome = ReadOutcome::NoAnswer; break;
        }
        done(result);
    });
}

namespace {

Verdicts verdictsOf(const p7::RequestResult& r, int expected)
{
    return {r.verdicts, r.outcome == p7::RequestOutcome::NotSent ? expected : r.expectedVerdicts};
}

}  // namespace

void NetSession::writeSequence(const FoundDevice& device, const p7::Bytes& base,
                               const p7::Bytes& port, const std::optional<p7::Bytes>& cloud,
                               std::function<void(const Verdicts&)> done)
{
    const int datagrams = 3 + (device.kind != p7::KindXC && cloud ? 1 : 0);
    const p7::RequestId id = udp_.WriteSequence(targetOf(device), base, port, cloud, waitMs_);
    whenDone(id, [done, datagrams](const p7::RequestResult& r) { done(verdictsOf(r, datagrams)); });
}

void NetSession::command(const FoundDevice& device, std::uint8_t code,
                         std::function<void(const Verdicts&)> done)
{
    const p7::RequestId id = udp_.Command(targetOf(device), code, waitMs_);
    whenDone(id, [done](const p7::RequestResult& r) { done(verdictsOf(r, 1)); });
}

}  // namespace p7ctl
