// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestBook.h"

#include "RequestPending.h"

#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace p7 {

namespace {

// Carries requests from start to done. start registers one in requests_ and activates it, or
// queues it in waiting_ while active_ holds another for its key. sendNextStep and stepSent then
// alternate through the steps, a timer spacing them, until waitForAnswers or an answer leads to
// finish. finish removes the request, decides its outcome, activates the next in line and emits
// done. Callbacks and timers carry the id and look it up again, because the request may have ended
// in the meantime.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool IsVerdictCode(int code)
{
    return code == MsgAck || code == MsgPswdErr || code == MsgOtherErr || code == MsgCheckErr;
}

RequestOutcome OutcomeOfVerdicts(const QList<Verdict>& verdicts, int expected)
{
    const auto has = [&](int code) {
        return std::any_of(verdicts.begin(), verdicts.end(), [code](const Verdict& v) { return v.code == code; });
    };
    if (has(MsgPswdErr))
        return RequestOutcome::LoginRejected;
    if (has(MsgOtherErr) || has(MsgCheckErr))
        return RequestOutcome::ModuleError;
    // No refusal is in the list by now: two acknowledgements of three expected give NoAnswer,
    // three give Done.
    return verdicts.size() >= expected ? RequestOutcome::Done : RequestOutcome::NoAnswer;
}

std::vector<std::uint8_t> RequestResult::acknowledgedCodes() const
{
    std::vector<std::uint8_t> codes;
    for (const RequestStep& s : steps)
        if (s.verdict && s.verdict->isAck())
            codes.push_back(s.code);
    return codes;
}


RequestBook::RequestBook(Sender sender, Dropper dropper, QObject* parent)
    : QObject(parent), sender_(std::move(sender)), dropper_(std::move(dropper))
{
}

RequestBook::~RequestBook() = default;

QString RequestBook::keyOf(const QString& local, const QString& peer)
{
    // takeVerdict and takeParams find the other requests of a binding by the prefix up to this
    // separator, so the format must match there.
    return local + QLatin1Char('|') + peer;
}

QString RequestBook::keyOf(const Module& target)
{
    // For a module reached by broadcast the route's destination is not where its answers come
    // from, so the key takes the answer address.
    return keyOf(target.route.local, target.answerAddress());
}

RequestBook::Pending* RequestBook::find(RequestId id)
{
    const auto it = requests_.find(id);
    return it == requests_.end() ? nullptr : it->second.get();
}

RequestBook::Pending* RequestBook::activeAt(const QString& key)
{
    const auto it = active_.find(key);
    return it == active_.end() ? nullptr : find(it->second);
}

Login RequestBook::loginFor(const MacAddress& mac) const
{
    if (loginOverride_)
        return *loginOverride_;
    if (loginLookup_)
        if (auto own = loginLookup_(mac))
            return *own;
    return login_;
}

RequestId RequestBook::start(RequestKind kind, const Module& target, std::uint16_t port,
                             std::vector<WriteStep> steps, const MacAddress& owner, CloudReply cloud)
{
    if (steps.empty() || target.mac.isNull())
        return 0;
    auto pending = std::make_unique<Pending>();
    const RequestId id = ++lastId_;
    RequestResult& r = pending->result;
    r.id = id;
    r.kind = kind;
    r.target = target;
    r.code = steps.front().code;
    // A read ends by its reply, not by a count. A write of four steps starts at 4, and stepSent
    // takes one off for each that cannot leave.
    r.expectedVerdicts = kind == RequestKind::Read ? 0 : int(steps.size());
    for (const WriteStep& s : steps)
        r.steps.push_back({s.code, false, std::nullopt});
    pending->login = loginFor(target.mac);
    pending->mac = target.mac.compact();
    pending->owner = owner.isNull() ? target.mac : owner;
    pending->cloud = cloud;
    pending->port = port;
    pending->steps = std::move(steps);
    pending->key = keyOf(target);
    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    pending->timer->setTimerType(Qt::PreciseTimer);
    const QString key = pending->key;
    requests_.emplace(id, std::move(pending));
    if (active_.count(key))
        waiting_[key].push_back(id);  // its turn comes when the request before it has ended
    else
        activate(id);
    return id;
}

void RequestBook::activate(RequestId id)
{
    Pending* p = find(id);
    if (!p)
        return;
    p->active = true;
    // finish compares this with the noise stamp of the same key, so noise from before the
    // activation does not count against the request.
    p->activatedMs = nowMs();
    active_[p->key] = id;
    sendNextStep(id);
}

void RequestBook::sendNextStep(RequestId id)
{
    Pending* p = find(id);
    if (!p)
        return;
    if (p->doubtful) {
        // The answers stopped adding up while this step waited for its turn: it never leaves.
        if (p->outstanding == 0)
            stop(id, RequestOutcome::Unsure);
        else
            waitForAnswers(*p);
        return;
    }
    const WriteStep& step = p->steps[p->nextStep++];
    auto datagram = step.block
        ? udp::BuildFramedWrite(step.code, p->mac, p->login.user, p->login.password, *step.block)
        : udp::BuildCommand(step.code, p->mac, p->login.user, p->login.password);
    p->awaitingSend = true;
    if (!datagram) {
        stepSent(id, false);
        return;
    }
    sender_(id, p->result.target.route, std::move(*datagram), p->port, [this, id](bool left) { stepSent(id, left); });
}

void RequestBook::stepSent(RequestId id, bool left)
{
    Pending* p = find(id);
    if (!p)
        return;
    p->awaitingSend = false;
    RequestResult& r = p->result;
    if (left) {
        ++p->sent;
        ++p->outstanding;
        r.steps[p->nextStep - 1].sent = true;
    } else if (r.kind != RequestKind::Read) {
        --r.expectedVerdicts;  // a step that could not leave awaits no verdict
    }
    p->timer->stop();
    // One timer serves spacing, waiting and settling; without the disconnect an earlier handler
    // would fire along with the new one.
    p->timer->disconnect();
    if (p->nextStep < p->steps.size()) {
        // A step that could not be sent is abandoned; the next one still follows the spacing.
        connect(p->timer, &QTimer::timeout, this, [this, id] { sendNextStep(id); });
        p->timer->start(stepSpacingMs_);
        return;
    }
    if (p->sent == 0) {
        // Never from inside the call that started it: the caller first learns the request's id.
        QTimer::singleShot(0, this, [this, id] { finish(id, RequestOutcome::NotSent); });
        return;
    }
    // Holds only when the last step could not leave and the earlier ones have their verdicts, so
    // no answer is left to wait for.
    if (r.kind != RequestKind::Read && p->outstanding == 0) {
        finish(id);
        return;
    }
    waitForAnswers(*p);
}

void RequestBook::waitForAnswers(Pending& p)
{
    const RequestId id = p.result.id;
    p.timer->stop();
    p.timer->disconnect();
    connect(p.timer, &QTimer::timeout, this, [this, id] { finish(id); });
    p.timer->start(answerWaitMs_);
}

void RequestBook::stop(RequestId id, std::optional<RequestOutcome> outcome)
{
    Pending* p = find(id);
    if (!p)
        return;
    // Read before finish destroys the request. With four steps, a refusal after the second has
    // left finds nextStep at 2 and marks the request stopped; after the fourth it does not, unless
    // that datagram is still with the sender.
    p->result.stopped = p->nextStep < p->steps.size() || p->awaitingSend;
    finish(id, outcome);
}

void RequestBook::finish(RequestId id, std::optional<RequestOutcome> outcome)
{
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    std::unique_ptr<Pending> p = std::move(it->second);
    requests_.erase(it);
    p->timer->stop();
    p->timer->deleteLater();
    if (p->sent > 0 || p->awaitingSend)
        dropper_(id);
    RequestResult& r = p->result;
    if (outcome)
        r.outcome = *outcome;
    else if (r.kind == RequestKind::Read && r.reply)
        r.outcome = RequestOutcome::Done;
    else if (r.kind == RequestKind::Read)
        r.outcome = !r.verdicts.isEmpty()  ? OutcomeOfVerdicts(r.verdicts, 1)
                    : p->answeredElsewhere ? RequestOutcome::OtherAddress
                                           : RequestOutcome::NoAnswer;
    else
        r.outcome = OutcomeOfVerdicts(r.verdicts, r.expectedVerdicts);
    // Nothing from the module's address, but answers from another while it waited: the module
    // may well have done it, answering from elsewhere. Said so, never "no answer" alone.
    if (r.kind != RequestKind::Read && r.outcome == RequestOutcome::NoAnswer && r.verdicts.isEmpty() &&
        !r.otherSenders.isEmpty())
        r.outcome = RequestOutcome::OtherAddress;
    // Answers no request awaited came from the module's address while this one was active: an
    // acknowledgement may not have been the module's.
    if (r.outcome == RequestOutcome::Done && p->active && r.kind != RequestKind::Read &&
        noisySince(p->key, p->activatedMs))
        r.outcome = RequestOutcome::Unsure;
    if (p->doubtful && (r.outcome == RequestOutcome::Done || r.outcome == RequestOutcome::NoAnswer))
        r.outcome = RequestOutcome::Unsure;

    if (p->active) {
        active_.erase(p->key);
        // The next request to that address takes its turn.
        auto queue = waiting_.find(p->key);
        if (queue != waiting_.end()) {
            const RequestId next = queue->second.front();
            queue->second.pop_front();
            if (queue->second.empty())
                waiting_.erase(queue);
            activate(next);
        }
    } else if (auto queue = waiting_.find(p->key); queue != waiting_.end()) {
        auto& ids = queue->second;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (ids.empty())
            waiting_.erase(queue);
    }
    emit done(r);
}

void RequestBook::cancel(RequestId id)
{
    Pending* p = find(id);
    if (!p)
        return;
    // A datagram still with the sender counts as not left. A three-step write cancelled after one
    // acknowledgement goes through stop instead and ends as NoAnswer, one verdict of three.
    if (p->sent == 0)
        finish(id, RequestOutcome::NotSent);
    else
        stop(id, std::nullopt);
}

bool RequestBook::cancelIfUnsent(RequestId id)
{
    Pending* p = find(id);
    if (!p || p->sent != 0)
        return false;
    finish(id, RequestOutcome::NotSent);
    return true;
}

void RequestBook::cancelAll()
{
    // Those waiting for their turn first, so that ending an active one starts none of them.
    std::vector<RequestId> waiting;
    for (const auto& [key, ids] : waiting_)
        waiting.insert(waiting.end(), ids.begin(), ids.end());
    // Works on the copied ids, since each cancel changes waiting_ through finish.
    for (RequestId id : waiting)
        cancel(id);
    // Starts from begin() each round because finish erases entries; a request that a done handler
    // starts meanwhile is cancelled too.
    while (!requests_.empty())
        cancel(requests_.begin()->first);
}

}  // namespace p7
