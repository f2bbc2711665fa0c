// SPDX-License-Identifier: GPL-3.0-or-later
// TUdpSvr: the program's one network endpoint towards the modules. One binding per local IPv4
// address; broadcasts the search; sends every request to a module by its route (from the binding
// it was found on, to the broadcast or to its own address), paced per binding; classifies every
// received datagram by its length and raises the results as Qt signals on the main thread (an
// unconnected signal is an unbound event). Which answer belongs to which request is the
// RequestBook's matter; the service hands it every answer with the binding and the sender.
//
// Handlers may call any operation (a new search included), but must not delete the TUdpSvr
// while one of its signals is being raised: use deleteLater() there.
#pragma once

#include "Module.h"
#include "ModuleRequest.h"
#include "NetScope.h"
#include "RequestBook.h"
#include "SendPacer.h"
#include "Unit_Public.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class QHostAddress;
class QNetworkDatagram;

namespace p7 {
// Bounds of what searches by address may list: modules behind one address (a box fresh from the
// factory shares one), and in all, until the next search begins.
inline constexpr int MaxModulesPerSearchedAddress = 64;
inline constexpr std::size_t MaxModulesBySearchedAddresses = 8192;
}  // namespace p7

namespace p7 {

class UdpBinding;

class TUdpSvr : public QObject {
    Q_OBJECT
public:
    // Bindings on the scope's local addresses (the PC's interfaces by default), broadcasts to its
    // broadcast address.
    explicit TUdpSvr(NetScope scope = {}, QObject* parent = nullptr);
    ~TUdpSvr() override;

    const NetScope& scope() const { return scope_; }
    // Deactivates, then works in the new scope from the next search on.
    void setScope(NetScope scope);

    // The login every request carries from its start on (the factory login until set).
    void setLogin(const Login& login) { book_.setLogin(login); }
    const Login& login() const { return book_.login(); }
    // Logins kept per module (by MAC): a request carries its module's own, else the one above.
    void setLoginLookup(LoginLookup lookup) { book_.setLoginLookup(std::move(lookup)); }
    void setLoginOverride(std::optional<Login> login) { book_.setLoginOverride(std::move(login)); }
    Login loginFor(const MacAddress& mac) const { return book_.loginFor(mac); }
    // How long a request waits for its answers after its last datagram left: one wait for the
    // window and p7ctl alike (tests make it short).
    void setAnswerWaitMs(int ms) { book_.setAnswerWaitMs(ms); }
    int answerWaitMs() const { return book_.answerWaitMs(); }
    void setStepSpacingMs(int ms) { book_.setStepSpacingMs(ms); }

    // Rebuilds the bindings if the scope's address list changed, then broadcasts the search
    // request to SearchPort from every binding and raises MsgSearchSent.
    void Search();
    void RefreshBindings();
    // A search request to one address by unicast (a range search), from the route's binding and
    // paced with whatever else leaves it. A reply from that address is a module reached by its
    // own address, found in site (empty: an address typed in). With maybeBroadcast the address
    // may be a subnet's broadcast (10.2.0.255, of the subnet its trailing one bits span): replies
    // from that subnet that come from beyond the PC's networks are reached by their own
    // addresses too. False when the route's binding does not exist. sent runs once the request
    // has left its binding's pacer (not when CancelAddressSearches dropped it). The request holds
    // the binding for spacingMs (the binding's own spacing when 0): the pace the search was asked
    // to keep.
    bool SearchAddress(const Route& route, const QString& site = {}, bool maybeBroadcast = false,
                       std::function<void(bool left)> sent = {}, int spacingMs = 0);
    // Drops the address search requests still waiting in the pacers: after a cancel nothing more
    // of it leaves.
    void CancelAddressSearches();
    // Replies count as the broadcast's again; Search and Deactivate begin so.
    void ForgetSearchedAddresses();
    // Closes every binding and ends every request (NotSent for what had not left yet); the next
    // Search binds again.
    void Deactivate();

    // Requests. Each goes by the module's route to the port its kind listens on (CommandPorts.h),
    // with the login as it is now, paced with everything else that leaves the binding, and ends
    // with one OnRequestDone. 0 when nothing can be sent (a kind that takes no commands, a null
    // MAC, blocks of the wrong length): then no event follows.
    //
    // A read: the first parameter reply from the module's address whose UserMAC is owner (the
    // module's MAC when null) or the own-MAC marker, and a cloud reply from the same address
    // within CloudReplyGraceMs.
    // A read whose caller needs no cloud reply ends with the parameter reply (CloudReply::NotNeeded).
    RequestId Read(const Module& target, const MacAddress& owner = {}, CloudReply cloud = CloudReply::Awaited);
    // One command (restart, factory reset, ...) and its verdict.
    RequestId Command(const Module& target, std::uint8_t code);
    // XB: base, port, cloud (when given), restart. XC: base, port, end-write. WriteStepMs apart;
    // the blocks are copied at the start, so nothing that arrives meanwhile changes what is still
    // to be sent. Sequences of modules on different addresses interleave. A block the module
    // refuses stops the sequence: what follows is not sent.
    RequestId WriteSequence(const Module& target, const Bytes& base, const Bytes& port,
                            const std::optional<Bytes>& cloud);
    void Cancel(RequestId id) { book_.cancel(id); }
    bool CancelIfUnsent(RequestId id) { return book_.cancelIfUnsent(id); }
    bool isPending(RequestId id) const { return book_.isPending(id); }
    int pendingCount() const { return book_.pendingCount(); }

    int bindingCount() const;
    QString bindingAddress(int index) const;
    std::uint16_t bindingPort(int index) const;
    // What the binding's socket is bound to (null while it is closed).
    QHostAddress bindingBoundAddress(int index) const;
    // The PC's addresses of the bindings, each with its network: a module on none of them
    // answered from beyond the PC's own networks.
    std::vector<Ipv4Subnet> bindingNetworks() const;

signals:
    void OnRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                   quint16 peerPort, quint16 localPort);
    void OnRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                       quint16 peerPort, quint16 localPort);
    // An accepted search reply: the module, with the route by which it is reached.
    void OnDeviceFound(const p7::Module& module);
    // The parameter reply a read awaited (once per read); then, when one follows, its cloud reply.
    void OnParams(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    void OnCloudParams(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    // A verdict of the module a request awaits, as it comes.
    void OnVerdict(p7::RequestId id, const p7::Module& target, const p7::Verdict& verdict);
    void OnRequestDone(const p7::RequestResult& result);
    // A verdict or reply that no request awaits: from another address, after its request ended,
    // or a second copy. messageCode is the verdict's code, 0 for a reply.
    void OnUnasked(const p7::Bytes& bytes, const QString& peerIP, quint16 peerPort, int messageCode);
    // Search sent, port in use, interfaces not listed, another family's module, a datagram of
    // unknown length.
    void OnMessage(int code, const QString& text);

private:
    void UDPRead(const QNetworkDatagram& datagram, UdpBinding* binding);
    void DoMessage(int code, const QString& text);
    void DoRawSent(std::span<const std::uint8_t> datagram, const QString& peerIP,
                   const QString& localIP, std::uint16_t peerPort, std::uint16_t localPort);
    bool ConnResetOff();
    void closeBindings();
    UdpBinding* bindingAt(const QString& localAddress) const;
    // Sends a finished datagram by the route and raises OnRawSent; false when it did not leave.
    bool sendBy(const Route& route, const Bytes& datagram, std::uint16_t port);
    // The site a search reply from sender belongs to when the sender was searched by unicast.
    std::optional<QString> unicastSite(const QString& sender) const;
    // While addresses are searched by unicast: whether a search reply that is no answer to one
    // of them may answer the broadcast search (sent to a broadcast address, or from one of the
    // PC's networks). Otherwise no search asked for it.
    bool mayAnswerBroadcast(const QNetworkDatagram& datagram, const QString& sender) const;
    // Through the pacer of the route's binding; sent() runs after it left (or was abandoned). It
    // holds the binding for spacingMs (0: the pacer's own).
    void sendPaced(RequestId tag, const Route& route, Bytes datagram, std::uint16_t port,
                   std::function<void(bool left)> sent, int spacingMs = 0);

    NetScope scope_;
    QString broadcast_;  // the scope's broadcast address, as sends take it
    std::vector<UdpBinding*> bindings_;
    std::map<QString, SendPacer*> pacers_;  // by binding address
    RequestBook book_;
    std::unordered_map<std::uint32_t, QString> searched_;  // unicast searches: address, site
    std::vector<std::pair<Ipv4Subnet, QString>> searchedBroadcasts_;
    // Modules reported from searched addresses (binding, sender, MAC): one that answers both the
    // broadcast and its own address's search is listed once.
    std::set<std::tuple<QString, std::uint32_t, std::uint64_t>> searchedReported_;
    std::unordered_map<std::uint32_t, int> reportedPerSender_;  // modules found by unicast, by address
};

}  // namespace p7
