// SPDX-License-Identifier: GPL-3.0-or-later
// The answers the book takes: a verdict by the address it came from, a parameter or cloud reply by
// that address and the MAC it names. What no request takes is an answer no request awaits.
#include "RequestBook.h"

#include "CommandPorts.h"
#include "RequestPending.h"
#include "Unit_ProFun.h"
#include "UdpDatagrams.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace p7 {

namespace {

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A hostile sender could name many addresses: the memory of unasked answers stays small.
constexpr std::size_t MaxNoiseEntries = 4096;

}  // namespace

void RequestBook::noteNoise(const QString& key)
{
    if (lastNoiseMs_.size() >= MaxNoiseEntries)
        lastNoiseMs_.clear();
    lastNoiseMs_[key] = nowMs();
}

bool RequestBook::noisySince(const QString& key, std::int64_t sinceMs) const
{
    const auto it = lastNoiseMs_.find(key);
    return it != lastNoiseMs_.end() && it->second >= sinceMs;
}

bool RequestBook::takeVerdict(const QString& local, const QString& peer, std::uint16_t peerPort, const Verdict& v)
{
    const QString key = keyOf(local, peer);
    Pending* p = activeAt(key);
    if (!p || p->sent == 0) {
        noteNoise(key);
        // A request on that binding still waiting for its verdict may belong to a module that
        // answers from another address than it was found at: say so when it ends unanswered.
        const QString prefix = local + QLatin1Char('|');
        for (auto& [activeKey, id] : active_) {
            Pending* other = find(id);
            if (activeKey.startsWith(prefix) && other && other->outstanding > 0 &&
                !other->result.otherSenders.contains(peer))
                other->result.otherSenders << peer;
        }
        return false;
    }
    // Another port of the module's address is another party, not the module. Its own: the one
    // its search reply came from (by its kind when not known), or the one the request went to.
    const Module& t = p->result.target;
    const auto kindPort = ModulePort(t.kind);
    const bool ownPort = peerPort == p->port || (t.senderPort != 0 && peerPort == t.senderPort) ||
                         (t.senderPort == 0 && kindPort && peerPort == *kindPort);
    if (!ownPort)
        return false;
    const RequestId id = p->result.id;
    RequestResult& r = p->result;
    const bool refusal = !v.isAck();
    const auto answersStep = [&v](const RequestStep& s) { return !v.answers || s.code == *v.answers; };
    if (r.kind == RequestKind::Read) {
        // A read is answered by its reply; the module's refusal of the read ends it instead.
        if (r.reply || !refusal || !answersStep(r.steps.front())) {
            noteNoise(key);
            return false;
        }
        r.verdicts.append(v);
        const Module target = r.target;
        emit verdict(id, target, v);
        finish(id);
        return true;
    }
    const auto step = std::find_if(r.steps.begin(), r.steps.end(),
                                   [&](const RequestStep& s) { return s.sent && !s.verdict && answersStep(s); });
    if (step != r.steps.end()) {
        step->verdict = v;
        --p->outstanding;
    } else {
        noteNoise(key);
        const bool copy = std::any_of(r.steps.begin(), r.steps.end(),
                                      [&](const RequestStep& s) { return s.sent && s.verdict && answersStep(s); });
        // The answer to a command this request never sent (or not yet): not its.
        if (!copy)
            return false;
        if (!refusal) {
            // An acknowledgement with nothing awaiting one is never kept for a later datagram. The
            // answers no longer add up: what is still to be sent is not sent, and nothing is done.
            if (p->outstanding == 0)
                stop(id, RequestOutcome::Unsure);
            else
                p->doubtful = true;
            return false;
        }
    }
    // A refusal of one of its datagrams counts whenever it comes while the request is active.
    r.verdicts.append(v);
    const Module target = r.target;
    emit verdict(id, target, v);
    p = find(id);  // a handler may have ended it
    if (!p)
        return true;
    if (refusal)
        stop(id, std::nullopt);
    else if (p->doubtful && p->outstanding == 0)
        stop(id, RequestOutcome::Unsure);
    else if (p->nextStep >= p->steps.size() && !p->awaitingSend && p->outstanding == 0)
        settle(*p);
    return true;
}

void RequestBook::settle(Pending& p)
{
    // Every datagram has its acknowledgement. A moment more, in which a further answer from the
    // module's address would mean they did not add up (a copy, or a sender that is not the
    // module), before the request is done.
    const RequestId id = p.result.id;
    p.timer->stop();
    p.timer->disconnect();
    connect(p.timer, &QTimer::timeout, this, [this, id] { finish(id); });
    p.timer->start(std::min(answerWaitMs_, SettleMs));
}

bool RequestBook::takeParams(const QString& local, const QString& peer, std::uint16_t peerPort,
                             std::span<const std::uint8_t> d)
{
    if (d.size() < std::size_t(ParamReplyLen))
        return false;
    const auto base = DecodeBaseParam(d.first(BaseBlockLen));
    const auto port = DecodePortParam(d.subspan(BaseBlockLen));
    if (!base || !port)
        return false;
    const auto userMac = MacAddress::parse(base->UserMAC);
    const QString key = keyOf(local, peer);
    Pending* p = activeAt(key);
    if (p && p->result.kind == RequestKind::Read && !p->result.reply && p->sent > 0 && userMac &&
        (*userMac == p->owner || userMac->isOwnMacMarker())) {
        const RequestId id = p->result.id;
        ParamReply reply;
        reply.base = *base;
        reply.port = *port;
        reply.bytes.assign(d.begin(), d.end());
        reply.peer = peer;
        reply.kind = udp::KindFromPort(peerPort);
        p->result.reply = reply;
        const bool awaitCloud = p->cloud == CloudReply::Awaited;
        // A cloud reply may follow from the same address.
        p->timer->stop();
        p->timer->disconnect();
        connect(p->timer, &QTimer::timeout, this, [this, id] { finish(id); });
        p->timer->start(std::min(answerWaitMs_, CloudReplyGraceMs));
        const Module target = p->result.target;
        emit params(id, target, reply);
        if (!awaitCloud)
            finish(id);
        return true;
    }
    // The reply of a module that a read awaits, from another address than the one it was found
    // at: not taken, but the read says so when it ends.
    if (userMac && !userMac->isOwnMacMarker()) {
        const QString prefix = local + QLatin1Char('|');
        for (auto& [activeKey, id] : active_) {
            Pending* read = find(id);
            if (activeKey == key || !activeKey.startsWith(prefix) || !read ||
                read->result.kind != RequestKind::Read || read->result.reply || read->owner != *userMac)
                continue;
            read->answeredElsewhere = true;
            if (!read->result.otherSenders.contains(peer))
                read->result.otherSenders << peer;
        }
    }
    return false;
}

bool RequestBook::takeCloud(const QString& local, const QString& peer, std::span<const std::uint8_t> d)
{
    const auto cloud = DecodeCloudParam(d);
    if (!cloud)
        return false;
    Pending* p = activeAt(keyOf(local, peer));
    if (!p || p->result.kind != RequestKind::Read || !p->result.reply || p->result.reply->cloud)
        return false;
    const RequestId id = p->result.id;
    p->result.reply->cloud = *cloud;
    p->result.reply->cloudBytes = Bytes(d.begin(), d.end());
    const Module target = p->result.target;
    const ParamReply reply = *p->result.reply;
    emit cloudParams(id, target, reply);
    finish(id);
    return true;
}

}  // namespace p7
