// SPDX-License-Identifier: GPL-3.0-or-later
// The requests of TUdpSvr: what it asked which module, and which answer belongs to which request.
// A verdict carries no MAC, so it is taken by the address it came from: it counts for the oldest
// request to that address that has sent a datagram still waiting for its verdict. A parameter
// reply names its module and is taken by the first read of that module that has no reply yet.
#include "Unit_Udp.h"

#include "CommandPorts.h"
#include "MacText.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QTimer>

#include <algorithm>

namespace p7 {

// Runs each request as a Pending entry in requests_, from the first datagram to one OnRequestDone.
// Read, Command and WriteSequence turn a call into steps for startRequest; sendNextStep hands one
// step at a time to sendPaced, and stepSent then arms the entry's single timer, for the next step
// or for the wait. The take methods match incoming datagrams to entries, and the paths that end a
// request meet in finishRequest. Signals can run handlers that end requests, so code that emits
// copies what it needs first and looks the id up again afterwards.
bool IsVerdictCode(int code)
{
    return code == MsgAck || code == MsgPswdErr || code == MsgOtherErr || code == MsgCheckErr;
}

// The order of the tests ranks the verdicts, wherever they stand in the list: an acknowledgement,
// a MsgOtherErr and a MsgPswdErr together give LoginRejected. Without a refusal the count decides:
// two acknowledgements of three expected are NoAnswer, three are Done.
RequestOutcome OutcomeOfVerdicts(const QList<Verdict>& verdicts, int expected)
{
    const auto has = [&](int code) {
        return std::any_of(verdicts.begin(), verdicts.end(), [code](const Verdict& v) { return v.code == code; });
    };
    if (has(MsgPswdErr))
        return RequestOutcome::LoginRejected;
    if (has(MsgOtherErr) || has(MsgCheckErr))
        return RequestOutcome::ModuleError;
    return verdicts.size() >= expected ? RequestOutcome::Done : RequestOutcome::NoAnswer;
}

// Returns 0, with nothing started, when the module kind has no port. The one step has no block, so
// sendNextStep builds a plain command; the answer is matched in takeParams against ownerMac, not
// against the MAC the datagram is addressed to.
RequestId TUdpSvr::Read(const ModuleTarget& target, int waitMs, const QString& ownerMac)
{
    const auto port = ModulePort(target.kind);
    if (!port)
        return 0;
    return startRequest(RequestKind::Read, target, *port, {{CmdReadParam, std::nullopt}}, waitMs,
                        ownerMac);
}

RequestId TUdpSvr::Command(const ModuleTarget& target, std::uint8_t code, int waitMs)
{
    // The port depends on the code as well as on the kind, unlike in Read and WriteSequence.
    const auto port = CommandPort(target.kind, code);
    if (!port)
        return 0;
    return startRequest(RequestKind::Command, target, *port, {{code, std::nullopt}}, waitMs, {});
}

// Queues the blocks as one request whose steps leave in order, base block first and the closing
// command last. Wrong block sizes return 0 before anything is sent, so a module never gets half of
// a badly sized set.
RequestId TUdpSvr::WriteSequence(const ModuleTarget& target, const Bytes& base, const Bytes& port,
                                 const std::optional<Bytes>& cloud, int waitMs)
{
    const auto modulePort = ModulePort(target.kind);
    if (!modulePort || base.size() != std::size_t(BaseBlockLen) || port.size() != std::size_t(PortBlockLen))
        return 0;
    // Cloud data counts for KindXB alone; for another kind it is neither checked nor sent. With it
    // the sequence has four steps, otherwise three, and startRequest expects that many verdicts.
    const bool xb = target.kind == KindXB;
    if (xb && cloud && cloud->size() != std::size_t(CloudReplyLen))
        return 0;
    std::vector<WriteStep> steps{{CmdWriteBase, base}, {CmdWritePort, port}};
    if (xb && cloud)
        steps.push_back({CmdWriteCloud, *cloud});
    steps.push_back({xb ? CmdRestart : CmdEndWrite, std::nullopt});

    const RequestId id = startRequest(RequestKind::WriteSequence, target, *modulePort,
                                      std::move(steps), waitMs, {});
    // A refused request leaves paramBuf_ as it was. The port block goes directly behind the base
    // block, at offset BaseBlockLen; the size checks above keep both copies within their parts.
    if (id) {
        // The blocks become the new ParamBuf contents, as if built there.
        std::copy(base.begin(), base.end(), paramBuf_.ParamData.begin());
        std::copy(port.begin(), port.end(), paramBuf_.ParamData.begin() + BaseBlockLen);
        if (xb && cloud)
            std::copy(cloud->begin(), cloud->end(), paramBuf_.CloudData.begin());
    }
    return id;
}

// Needs at least one step, since steps.front() supplies the result's code. A MAC that does not
// normalise returns 0 before an id is used up.
RequestId TUdpSvr::startRequest(RequestKind kind, const ModuleTarget& target, std::uint16_t port,
                                std::vector<WriteStep> steps, int waitMs, const QString& ownerMac)
{
    const std::string mac = CompactMacText(target.mac.toStdString());
    if (!NormaliseMacText(mac))
        return 0;
    auto pending = std::make_unique<Pending>();
    const RequestId id = ++lastId_;
    pending->result.id = id;
    pending->result.kind = kind;
    pending->result.target = target;
    pending->result.code = steps.front().code;
    // A read ends on its parameter reply, so it expects no verdicts. The others expect one for
    // each step, a number stepSent lowers when a step cannot leave.
    pending->result.expectedVerdicts = kind == RequestKind::Read ? 0 : int(steps.size());
    // The login is copied per request, so a change of login_ during a sequence does not split it
    // between two logins.
    pending->login = login_;
    pending->mac = mac;
    // Without an owner the reply must carry the target's own MAC.
    pending->ownerMac = ownerMac.isEmpty() ? mac : CompactMacText(ownerMac.toStdString());
    pending->port = port;
    pending->steps = std::move(steps);
    pending->waitMs = waitMs;
    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    pending->timer->setTimerType(Qt::PreciseTimer);
    // The entry must be in the map before the first send: a free line sends at once, and stepSent
    // then looks the id up before this call has returned.
    requests_.emplace(id, std::move(pending));
    sendNextStep(id);
    return id;
}

void TUdpSvr::sendNextStep(RequestId id)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    Pending& p = *it->second;
    // nextStep moves on before the send because stepSent, which may run inside sendPaced, reads it
    // to see whether steps remain. For the same reason p is not used after that call: the request
    // may already have ended.
    const WriteStep& step = p.steps[p.nextStep++];
    auto datagram = step.block
        ? udp::BuildFramedWrite(step.code, p.mac, p.login.user, p.login.password, *step.block)
        : udp::BuildCommand(step.code, p.mac, p.login.user, p.login.password);
    sendPaced(id, p.result.target.ipIndex, std::move(datagram), p.port,
              [this, id](bool left) { stepSent(id, left); });
}

// Runs once a step has had its turn in the pacer, whether it left or not. The id is looked up
// afresh because the request may have ended while the step waited.
void TUdpSvr::stepSent(RequestId id, bool left)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    Pending& p = *it->second;
    if (left)
        ++p.sent;
    else if (p.result.kind != RequestKind::Read)
        --p.result.expectedVerdicts;  // a step that could not leave awaits no verdict
    // The timer serves both the spacing and the final wait. A connection left from the step before
    // would fire along with the new one and send or end the request a second time.
    p.timer->disconnect();
    if (p.nextStep < p.steps.size()) {
        // A step that could not be sent is abandoned; the next one still follows the spacing.
        connect(p.timer, &QTimer::timeout, this, [this, id] { sendNextStep(id); });
        // The gap counts from the moment this step had its turn, so time spent waiting in the
        // pacer does not shorten it.
        p.timer->start(WriteStepMs);
        return;
    }
    if (p.sent == 0) {
        // Never from inside the call that started it: the caller first learns the request's id.
        QTimer::singleShot(0, this, [this, id] { finishRequest(id, RequestOutcome::NotSent); });
        return;
    }
    // Verdicts can arrive during the spacing. If two steps of three left and both are answered
    // when the third fails, expectedVerdicts drops to 2 here and no later datagram would end the
    // request.
    if (p.result.kind != RequestKind::Read && p.result.verdicts.size() >= p.result.expectedVerdicts) {
        finishRequest(id);
        return;
    }
    connect(p.timer, &QTimer::timeout, this, [this, id] { waitExpired(id); });
    p.timer->start(p.waitMs);
}

void TUdpSvr::waitExpired(RequestId id)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    const Pending& p = *it->second;
    // A read that ran out of time is NoAnswer unless a reply is held; for the other kinds
    // finishRequest works the outcome out from the verdicts so far.
    if (p.result.kind == RequestKind::Read)
        finishRequest(id, p.result.reply ? RequestOutcome::Done : RequestOutcome::NoAnswer);
    else
        finishRequest(id);
}

// Ends a request once: an unknown id is ignored, so a late timer or a second caller does no harm.
// Without an outcome it is derived from the reply or the verdicts.
void TUdpSvr::finishRequest(RequestId id, std::optional<RequestOutcome> outcome)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    // Taken out of the map before the signal, so a handler sees isPending false and may start or
    // cancel requests freely. The local pointer keeps the result alive until the emit returns.
    std::unique_ptr<Pending> p = std::move(it->second);
    requests_.erase(it);
    p->timer->stop();
    // deleteLater because this may be running inside that timer's own timeout.
    p->timer->deleteLater();
    // Drops a step still waiting for the line, so nothing leaves for a request already reported as
    // done.
    if (auto pacer = pacers_.find(p->result.target.ipIndex); pacer != pacers_.end())
        pacer->second->cancel(id);
    RequestResult& r = p->result;
    // For a read, one refusal decides the outcome; with neither reply nor refusal the expected
    // count of 1 is not met and gives NoAnswer.
    if (outcome)
        r.outcome = *outcome;
    else if (r.kind == RequestKind::Read)
        r.outcome = r.reply ? RequestOutcome::Done : OutcomeOfVerdicts(r.verdicts, 1);
    else
        r.outcome = OutcomeOfVerdicts(r.verdicts, r.expectedVerdicts);
    emit OnRequestDone(r);
}

// Reports what the request had reached: NotSent if no datagram left, else the outcome of the
// answers so far. A sequence with one acknowledgement of three ends as NoAnswer, although its
// first steps may have taken effect in the module.
void TUdpSvr::Cancel(RequestId id)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    const Pending& p = *it->second;
    if (p.sent == 0)
        finishRequest(id, RequestOutcome::NotSent);
    else if (p.result.kind == RequestKind::Read)
        finishRequest(id, p.result.reply ? RequestOutcome::Done : RequestOutcome::NoAnswer);
    else
        finishRequest(id);
}

// True means no datagram of this request has left or will leave. False leaves the request as it
// is, whether it is unknown or already on its way.
bool TUdpSvr::CancelIfUnsent(RequestId id)
{
    const auto it = requests_.find(id);
    if (it == requests_.end() || it->second->sent != 0)
        return false;
    finishRequest(id, RequestOutcome::NotSent);
    return true;
}

bool TUdpSvr::isPending(RequestId id) const
{
    return requests_.count(id) != 0;
}

// Takes the first entry anew each time, since Cancel erases it and its handlers may change the
// map. Requests a handler starts meanwhile are ended too.
void TUdpSvr::endAllRequests()
{
    while (!requests_.empty())
        Cancel(requests_.begin()->first);
}

// Gives the verdict to the first request that can still take one; false means none claimed it.
// With two commands sent to one address, the first verdict completes the first command and the
// next goes to the second.
bool TUdpSvr::takeVerdict(std::span<const std::uint8_t>, const QString& peer, int code,
                          const QString& text)
{
    for (auto& [id, p] : requests_) {
        RequestResult& r = p->result;
        if (r.target.ip != peer || p->sent == 0)
            continue;
        if (r.kind == RequestKind::Read) {
            // A read is answered by its reply; the module's refusal ends it instead.
            if (r.reply || code == MsgAck)
                continue;
        } else if (r.verdicts.size() >= p->sent) {
            continue;  // every datagram that left has its verdict
        }
        const RequestId taken = id;
        const ModuleTarget target = r.target;
        r.verdicts.append({code, text});
        // A refusal ends a read at once, but a sequence goes on to its last step and reports the
        // refusal at the end. A step still in the pacer keeps expectedVerdicts above the verdicts
        // received, so the request cannot complete before it has left.
        const bool complete = r.kind == RequestKind::Read ||
                              (p->nextStep >= p->steps.size() && r.verdicts.size() >= r.expectedVerdicts);
        emit OnVerdict(taken, target, Verdict{code, text});
        if (complete)
            finishRequest(taken);
        return true;
    }
    return false;
}

// Needs at least BaseBlockLen bytes, because first() does not check the length. Both blocks must
// decode before a request is considered.
bool TUdpSvr::takeParams(std::span<const std::uint8_t> d, const QString& peer, std::uint16_t peerPort)
{
    const auto base = DecodeBaseParam(d.first(BaseBlockLen));
    const auto port = DecodePortParam(d.subspan(BaseBlockLen));
    if (!base || !port)
        return false;
    for (auto& [id, p] : requests_) {
        RequestResult& r = p->result;
        if (r.kind != RequestKind::Read || r.reply || p->sent == 0 ||
            !ReplyBelongsTo(base->UserMAC, peer.toStdString(), p->ownerMac, r.target.ip.toStdString()))
            continue;
        ParamReply reply;
        reply.base = *base;
        reply.port = *port;
        reply.bytes.assign(d.begin(), d.end());
        reply.peer = peer;
        reply.kind = udp::KindFromPort(peerPort);
        r.reply = std::move(reply);
        const RequestId taken = id;
        const ModuleTarget target = r.target;
        // A cloud reply may follow from the same address.
        p->timer->stop();
        p->timer->disconnect();
        // Replaces the waitExpired connection: the read now ends as Done when the grace time is
        // over, or sooner when takeCloud finishes it. The shorter of the two times is used, so the
        // grace never exceeds the caller's own wait.
        connect(p->timer, &QTimer::timeout, this, [this, taken] { finishRequest(taken); });
        p->timer->start(std::min(p->waitMs, CloudReplyGraceMs));
        // A copy: a handler may end the request, and with it the reply it holds.
        const ParamReply handed = *r.reply;
        emit OnParams(taken, target, handed);
        return true;
    }
    return false;
}

// Matched by the address the parameter reply came from, so a cloud reply that arrives before the
// parameters finds no taker. A read takes one, then ends without waiting out the grace time.
bool TUdpSvr::takeCloud(std::span<const std::uint8_t> d, const QString& peer)
{
    const auto cloud = DecodeCloudParam(d);
    if (!cloud)
        return false;
    for (auto& [id, p] : requests_) {
        RequestResult& r = p->result;
        if (r.kind != RequestKind::Read || !r.reply || r.reply->cloud || r.reply->peer != peer)
            continue;
        r.reply->cloud = *cloud;
        r.reply->cloudBytes = Bytes(d.begin(), d.end());
        const RequestId taken = id;
        const ModuleTarget target = r.target;
        const ParamReply reply = *r.reply;
        emit OnCloudParams(taken, target, reply);
        finishRequest(taken);
        return true;
    }
    return false;
}

}  // namespace p7
