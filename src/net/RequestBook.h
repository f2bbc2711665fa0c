// SPDX-License-Identifier: GPL-3.0-or-later
// What the UDP service asked which module, and which answer belongs to which request. No sockets
// here: the service hands it every answer with the binding it arrived on and its sender, and
// sends what it is given, so the matching is tested on its own.
//
// A 4-byte verdict names no module: it is known only by the address it came from. So two requests
// that would be answered from one address (one binding, one module address: every module fresh
// from the factory has the same one) never wait at the same time. The second waits its turn and
// starts when the first has ended. While a request is active, a verdict from its address is its
// own: it answers the oldest datagram still without one; with none outstanding, an
// acknowledgement is an answer no request awaits (never kept for a later datagram) and a refusal
// stops the request. A refusal stops a write sequence before its next datagram, so a half-written
// configuration is never committed by the closing restart or end-write.
#pragma once

#include "ModuleRequest.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QTimer;

namespace p7 {

// How long a request waits for its answer after its last datagram left, unless told otherwise.
inline constexpr int DefaultAnswerWaitMs = 2000;
// Pause between the datagrams of one module's write sequence.
inline constexpr int WriteStepMs = 500;
// How long a read waits for the cloud reply that may follow the parameter reply.
inline constexpr int CloudReplyGraceMs = 300;
// How long a command or write sequence with every acknowledgement in still listens for an answer
// too many before it is done.
inline constexpr int SettleMs = 100;

// Whether a read waits for the cloud reply that may follow the parameter reply.
enum class CloudReply { Awaited, NotNeeded };

// The login of one module, when one is kept for it (by its MAC); none: the default login.
using LoginLookup = std::function<std::optional<Login>(const MacAddress& mac)>;

struct WriteStep {
    std::uint8_t code = 0;
    std::optional<Bytes> block;  // a framed write's block; none for a plain command
};

class RequestBook : public QObject {
    Q_OBJECT
public:
    // Hands a finished datagram to the network for request id; calls sent(left) once it left or
    // could not (at once or later, never twice).
    using Sender = std::function<void(RequestId id, const Route& route, Bytes datagram, std::uint16_t port,
                                      std::function<void(bool left)> sent)>;
    // Drops what of request id waits to be sent.
    using Dropper = std::function<void(RequestId id)>;

    RequestBook(Sender sender, Dropper dropper, QObject* parent = nullptr);
    ~RequestBook() override;

    void setAnswerWaitMs(int ms) { answerWaitMs_ = ms; }
    int answerWaitMs() const { return answerWaitMs_; }
    void setStepSpacingMs(int ms) { stepSpacingMs_ = ms; }
    void setLogin(const Login& login) { login_ = login; }
    const Login& login() const { return login_; }
    // Logins kept per module: a request carries its module's own, else the default above.
    void setLoginLookup(LoginLookup lookup) { loginLookup_ = std::move(lookup); }
    // A login that requests started from now on carry whatever is kept (none: as above). For
    // a caller that must try one login on purpose, such as the one a settings file gives.
    void setLoginOverride(std::optional<Login> login) { loginOverride_ = std::move(login); }
    Login loginFor(const MacAddress& mac) const;

    // A request of the module with the login as it is now, on port. A read takes the first
    // parameter reply from the module's address whose UserMAC is owner (the module's MAC when
    // null) or the own-MAC marker. 0 when nothing can be sent (no steps, a null MAC).
    RequestId start(RequestKind kind, const Module& target, std::uint16_t port, std::vector<WriteStep> steps,
                    const MacAddress& owner = {}, CloudReply cloud = CloudReply::Awaited);

    // What of the request has not left yet never leaves; it ends at once (NotSent when nothing
    // had left, else with what came so far).
    void cancel(RequestId id);
    // Cancels the request only while nothing of it has left; true when it did.
    bool cancelIfUnsent(RequestId id);
    void cancelAll();
    bool isPending(RequestId id) const { return requests_.count(id) != 0; }
    int pendingCount() const { return static_cast<int>(requests_.size()); }

    // An answer that arrived on the binding of PC address local from peer, port peerPort: true
    // when a request took it, false for an answer no request awaits. A verdict counts only from
    // the module's own port (the one its search reply came from, else its kind's, or the one the
    // request went to)
    // and, when it names a command, only for a datagram of that code still without a verdict.
    bool takeVerdict(const QString& local, const QString& peer, std::uint16_t peerPort, const Verdict& verdict);
    bool takeParams(const QString& local, const QString& peer, std::uint16_t peerPort,
                    std::span<const std::uint8_t> datagram);
    bool takeCloud(const QString& local, const QString& peer, std::span<const std::uint8_t> datagram);

signals:
    // The parameter reply a read awaited (once per read); then, when one follows, its cloud reply.
    void params(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    void cloudParams(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    // A verdict the request took, as it comes.
    void verdict(p7::RequestId id, const p7::Module& target, const p7::Verdict& verdict);
    void done(const p7::RequestResult& result);

private:
    struct Pending;

    static QString keyOf(const Module& target);
    static QString keyOf(const QString& local, const QString& peer);
    Pending* find(RequestId id);
    Pending* activeAt(const QString& key);
    void activate(RequestId id);
    void sendNextStep(RequestId id);
    void stepSent(RequestId id, bool left);
    void waitForAnswers(Pending& p);
    void settle(Pending& p);
    // Ends the request with its outcome (from what it got when none is given).
    void finish(RequestId id, std::optional<RequestOutcome> outcome = std::nullopt);
    // The rest of the sequence is not sent; the request ends with what it got.
    void stop(RequestId id, std::optional<RequestOutcome> outcome);
    void noteNoise(const QString& key);
    bool noisySince(const QString& key, std::int64_t sinceMs) const;

    Sender sender_;
    Dropper dropper_;
    Login login_;
    LoginLookup loginLookup_;
    std::optional<Login> loginOverride_;
    int answerWaitMs_ = DefaultAnswerWaitMs;
    int stepSpacingMs_ = WriteStepMs;
    RequestId lastId_ = 0;
    std::map<RequestId, std::unique_ptr<Pending>> requests_;  // oldest first
    std::map<QString, RequestId> active_;                     // by answer address
    std::map<QString, std::deque<RequestId>> waiting_;        // by answer address, in turn
    std::map<QString, std::int64_t> lastNoiseMs_;             // unasked verdicts, by answer address
};

}  // namespace p7
