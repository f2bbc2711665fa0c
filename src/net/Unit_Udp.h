// SPDX-License-Identifier: GPL-3.0-or-later
// TUdpSvr: the program's one network endpoint towards the modules. One binding per local IPv4
// address; broadcasts the search and the commands; classifies every received datagram by its
// length and raises the results as Qt signals on the main thread (an unconnected signal is an
// unbound event). It remembers what it asked each module, so an answer reaches the front ends
// with the request it answers, or as one that no request awaits.
//
// Handlers may call any operation (a new search included), but must not delete the TUdpSvr
// while one of its signals is being raised: use deleteLater() there.
#pragma once

#include "ModuleRequest.h"
#include "NetScope.h"
#include "SendPacer.h"
#include "Unit_Public.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QHostAddress;
class QNetworkDatagram;
class QTimer;

namespace p7 {

class UdpBinding;

// The last replies of one TUdpSvr. ParamData holds the last 130-byte parameter reply (base
// block at 0, port block at 67), CloudData the last 50-byte cloud reply, each with the address
// it came from. Never cleared. Writes are built on the reply a read handed with its event, not
// on this: it holds whichever module answered last.
struct TParamBuf {
    std::array<std::uint8_t, 256> ParamData{};
    std::int32_t ParamLen = 0;
    std::array<std::uint8_t, 52> CloudData{};
    QString ParamPeer;  // sender of ParamData; empty until a reply came
    QString CloudPeer;  // sender of CloudData

    Bytes paramReply() const { return Bytes(ParamData.begin(), ParamData.begin() + ParamReplyLen); }
    Bytes cloudReply() const { return Bytes(CloudData.begin(), CloudData.begin() + CloudReplyLen); }
};

// Pause between the datagrams of one module's write sequence.
inline constexpr int WriteStepMs = 500;
// How long a request waits for its answer after its last datagram left.
inline constexpr int AnswerWaitMs = 3000;
// How long a read waits for the cloud reply that may follow the parameter reply.
inline constexpr int CloudReplyGraceMs = 300;

class TUdpSvr : public QObject {
    Q_OBJECT
public:
    explicit TUdpSvr(QObject* parent = nullptr);
    // Bindings on the scope's local addresses, broadcasts to its broadcast address.
    explicit TUdpSvr(NetScope scope, QObject* parent = nullptr);
    ~TUdpSvr() override;

    const NetScope& scope() const { return scope_; }
    // Deactivates, then works in the new scope from the next search on.
    void setScope(NetScope scope);

    // The login every request carries from its start on (the factory login until set).
    void setLogin(const Login& login) { login_ = login; }
    const Login& login() const { return login_; }

    // Rebuilds the bindings if the scope's address list changed, then broadcasts the search
    // request to SearchPort from every binding and raises MsgSearchSent.
    void Search();
    void RefreshBindings();
    // Closes every binding and ends every request (NotSent for what had not left yet); the next
    // Search binds again.
    void Deactivate();

    // One command or framed write, broadcast from binding ipIndex to the module with that MAC.
    // A datagram that cannot be built or sent is abandoned silently. No request is made of it:
    // whatever the module answers is an answer no request awaits.
    void SendCommand1901(int ipIndex, const QString& mac, std::uint8_t code,
                         const std::string& user, const std::string& password);
    void SendCommand1500(int ipIndex, const QString& mac, std::uint8_t code,
                         const std::string& user, const std::string& password);
    void SendWrite1901(int ipIndex, const QString& mac, std::uint8_t code, const std::string& user,
                       const std::string& password, std::span<const std::uint8_t> block);
    void SendWrite1500(int ipIndex, const QString& mac, std::uint8_t code, const std::string& user,
                       const std::string& password, std::span<const std::uint8_t> block);

    // Requests. Each is sent on the port the module's kind listens on (CommandPorts.h), with the
    // login as it is now, paced with everything else that leaves the binding, and ends with one
    // OnRequestDone. 0 when nothing can be sent (a kind that takes no commands, a MAC that is
    // not one, blocks of the wrong length): then no event follows.
    //
    // A read: the first parameter reply of the module (its UserMAC is ownerMac, the target's MAC
    // when empty, or the own-MAC marker from the target's address) and a cloud reply from the
    // same address within CloudReplyGraceMs.
    RequestId Read(const ModuleTarget& target, int waitMs = AnswerWaitMs, const QString& ownerMac = {});
    // One command (restart, factory reset, ...) and its verdict.
    RequestId Command(const ModuleTarget& target, std::uint8_t code, int waitMs = AnswerWaitMs);
    // XB: base, port, cloud (when given), restart. XC: base, port, end-write. WriteStepMs apart;
    // the blocks are copied at the start, so nothing that arrives meanwhile changes what is still
    // to be sent. Sequences of different modules may interleave.
    RequestId WriteSequence(const ModuleTarget& target, const Bytes& base, const Bytes& port,
                            const std::optional<Bytes>& cloud, int waitMs = AnswerWaitMs);
    // What of the request has not left yet never leaves; it ends at once (NotSent when nothing
    // had left, else with what came so far).
    void Cancel(RequestId id);
    // Cancels the request only while nothing of it has left; true when it did.
    bool CancelIfUnsent(RequestId id);
    bool isPending(RequestId id) const;
    int pendingCount() const { return static_cast<int>(requests_.size()); }

    // The 36 bytes of every accepted search reply since the last search, in arrival order, so
    // that entry i belongs to the i-th device found.
    const std::vector<Bytes>& SearchReplies() const { return searchReplies_; }

    // The last parameter and cloud replies this service received, whoever they came from (or the
    // blocks of the last write sequence it started). Requests hand their own reply with their
    // events; this is the raw state for diagnostics.
    const TParamBuf& ParamBuf() const { return paramBuf_; }

    int bindingCount() const;
    QString bindingAddress(int index) const;
    std::uint16_t bindingPort(int index) const;
    // What the binding's socket is bound to (null while it is closed).
    QHostAddress bindingBoundAddress(int index) const;

signals:
    void OnRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                   quint16 peerPort, quint16 localPort);
    void OnRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                       quint16 peerPort, quint16 localPort);
    // name is the raw module name (GBK bytes); version is decimal text.
    void OnDeviceFound(const QString& ip, const std::string& name, const QString& mac,
                       const QString& version, int devKind, int ipIndex);
    // The parameter reply a read awaited (once per read); then, when one follows, its cloud reply.
    void OnParams(p7::RequestId id, const p7::ModuleTarget& target, const p7::ParamReply& reply);
    void OnCloudParams(p7::RequestId id, const p7::ModuleTarget& target, const p7::ParamReply& reply);
    // A verdict of the module a request awaits, as it comes.
    void OnVerdict(p7::RequestId id, const p7::ModuleTarget& target, const p7::Verdict& verdict);
    void OnRequestDone(const p7::RequestResult& result);
    // A verdict or reply that no request awaits: from another address, after its request ended,
    // or a second copy. messageCode is the verdict's code, 0 for a reply.
    void OnUnasked(const p7::Bytes& bytes, const QString& peerIP, quint16 peerPort, int messageCode);
    // Search sent, port in use, another family's module, a datagram of unknown length.
    void OnMessage(int code, const QString& text);

private:
    struct WriteStep {
        std::uint8_t code;
        std::optional<Bytes> block;
    };
    // A request while it is pending.
    struct Pending {
        RequestResult result;
        Login login;
        std::string mac;       // compact, as the datagrams take it
        std::string ownerMac;  // whose UserMAC a reply of a read must carry
        std::uint16_t port = 0;
        std::vector<WriteStep> steps;
        std::size_t nextStep = 0;
        int sent = 0;          // datagrams that left
        int waitMs = AnswerWaitMs;
        QTimer* timer = nullptr;  // the spacing of a sequence, then the wait for answers
    };

    void UDPRead(const QNetworkDatagram& datagram, UdpBinding* binding);
    void StoreReply(std::span<const std::uint8_t> datagram, const QString& peer);
    void DoMessage(int code, const QString& text);
    void DoRawSent(std::span<const std::uint8_t> datagram, const QString& peerIP,
                   const QString& localIP, std::uint16_t peerPort, std::uint16_t localPort);
    bool ConnResetOff();
    void closeBindings();
    // Builds nothing; sends a finished datagram from binding ipIndex and raises OnRawSent.
    bool sendFrom(int ipIndex, const Bytes& datagram, std::uint16_t port);
    // Through the binding's pacer; sent() runs after it left (or was abandoned).
    void sendPaced(RequestId tag, int ipIndex, std::optional<Bytes> datagram, std::uint16_t port,
                   std::function<void(bool left)> sent = {});
    SendPacer& pacerOf(int ipIndex);

    // Requests (UdpRequests.cpp).
    RequestId startRequest(RequestKind kind, const ModuleTarget& target, std::uint16_t port,
                           std::vector<WriteStep> steps, int waitMs, const QString& ownerMac);
    void sendNextStep(RequestId id);
    void stepSent(RequestId id, bool left);
    void waitExpired(RequestId id);
    void finishRequest(RequestId id, std::optional<RequestOutcome> outcome = std::nullopt);
    bool takeVerdict(std::span<const std::uint8_t> datagram, const QString& peer, int code,
                     const QString& text);
    bool takeParams(std::span<const std::uint8_t> datagram, const QString& peer, std::uint16_t peerPort);
    bool takeCloud(std::span<const std::uint8_t> datagram, const QString& peer);
    void endAllRequests();

    NetScope scope_;
    QString broadcast_;  // the scope's broadcast address, as sends take it
    std::vector<UdpBinding*> bindings_;
    std::map<int, SendPacer*> pacers_;  // by binding index
    std::vector<Bytes> searchReplies_;
    TParamBuf paramBuf_;
    Login login_;
    RequestId lastId_ = 0;
    std::map<RequestId, std::unique_ptr<Pending>> requests_;  // oldest first
};

}  // namespace p7
