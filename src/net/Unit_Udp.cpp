// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Udp.h"

#include "LocalAddresses.h"
#include "NetLogging.h"
#include "QtBytes.h"
#include "UdpBinding.h"
#include "CommandPorts.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <algorithm>
#include <bit>
#include <limits>

namespace p7 {

// Owns the sockets, one UdpBinding per local address, and joins them to the request book. Outgoing
// requests pass from the book through sendPaced, which spaces them per local address, to sendBy,
// which finds the binding and sends. Incoming datagrams reach UDPRead, which reports them raw,
// classifies them and offers answers to the book, or reports a found module. Search broadcasts
// from the bindings directly, while SearchAddress asks one address and records it in searched_ so
// that unicastSite can tell its replies apart. Handlers may rebuild the bindings during a signal,
// so a binding pointer must not be used after an emit.
Q_LOGGING_CATEGORY(lcNet, "p7.net", QtInfoMsg)

namespace {

QString peerText(const QHostAddress& address)
{
    // A wildcard socket may see v4-mapped forms; the log wants the dotted address.
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

}  // namespace

// The book reaches the network through two callbacks: one queues a datagram, the other drops what
// is still queued for a request. Its signals are passed straight on as this object's own.
TUdpSvr::TUdpSvr(NetScope scope, QObject* parent)
    : QObject(parent),
      scope_(std::move(scope)),
      broadcast_(QString::fromStdString(scope_.broadcastAddress)),
      book_(
          [this](RequestId id, const Route& route, Bytes datagram, std::uint16_t port, std::function<void(bool)> sent) {
              sendPaced(id, route, std::move(datagram), port, std::move(sent));
          },
          [this](RequestId id) {
              // The book gives an id without a route, so each pacer is asked; one that holds
              // nothing for the id is not affected.
              for (auto& [address, pacer] : pacers_)
                  pacer->cancel(id);
          })
{
    book_.setLogin({FactoryLoginUser(), FactoryLoginPassword()});
    connect(&book_, &RequestBook::params, this, &TUdpSvr::OnParams);
    connect(&book_, &RequestBook::cloudParams, this, &TUdpSvr::OnCloudParams);
    connect(&book_, &RequestBook::verdict, this, &TUdpSvr::OnVerdict);
    connect(&book_, &RequestBook::done, this, &TUdpSvr::OnRequestDone);
}

// Signals are blocked before the requests are cancelled, as cancelling would otherwise report them
// to receivers that may be going away too.
TUdpSvr::~TUdpSvr()
{
    // No events from a service going away: its requests simply end.
    blockSignals(true);
    book_.blockSignals(true);
    book_.cancelAll();
    closeBindings();
}

int TUdpSvr::bindingCount() const
{
    return static_cast<int>(bindings_.size());
}

QString TUdpSvr::bindingAddress(int index) const
{
    // An index out of range gives an empty value rather than an error, here and in the two methods
    // below, so a caller may hold an index across a rebuild.
    return index >= 0 && index < bindingCount() ? bindings_[index]->address() : QString();
}

std::uint16_t TUdpSvr::bindingPort(int index) const
{
    return index >= 0 && index < bindingCount() ? bindings_[index]->port() : 0;
}

QHostAddress TUdpSvr::bindingBoundAddress(int index) const
{
    return index >= 0 && index < bindingCount() ? bindings_[index]->boundAddress() : QHostAddress();
}

// Gives each binding the network its address lies in. An address with no match in the current list
// becomes a /32, which contains just itself; one that does not parse is left out, so positions
// need not match binding indexes.
std::vector<Ipv4Subnet> TUdpSvr::bindingNetworks() const
{
    std::vector<Ipv4Subnet> out;
    const auto networks = scope_.LocalNetworks(GetLocalNetworks).value_or(std::vector<Ipv4Subnet>{});
    for (const UdpBinding* b : bindings_) {
        const auto address = Ipv4Address::parse(b->address().toStdString());
        if (!address)
            continue;
        Ipv4Subnet network = Ipv4Subnet::withPrefix(*address, 32);
        for (const Ipv4Subnet& n : networks)
            if (n.address() == *address)
                network = n;
        out.push_back(network);
    }
    return out;
}

// Looks up by address rather than index, because a rebuild can move an address to another index.
// Null when it has no binding now.
UdpBinding* TUdpSvr::bindingAt(const QString& localAddress) const
{
    for (UdpBinding* b : bindings_)
        if (b->address() == localAddress)
            return b;
    return nullptr;
}

void TUdpSvr::closeBindings()
{
    // A binding may be inside its own receive handler right now: free it later.
    for (UdpBinding* b : bindings_) {
        // The socket closes at once, so no more datagrams arrive; only the binding object outlives
        // this call, until the event loop frees it.
        b->close();
        b->deleteLater();
    }
    bindings_.clear();
}

// Everything under the old scope is ended first. New bindings are not made here but by the next
// RefreshBindings.
void TUdpSvr::setScope(NetScope scope)
{
    Deactivate();
    scope_ = std::move(scope);
    broadcast_ = QString::fromStdString(scope_.broadcastAddress);
}

void TUdpSvr::Deactivate()
{
    ForgetSearchedAddresses();
    book_.cancelAll();
    // Cancelling the book's requests does not reach address searches, which wait in the pacers
    // under their own tag. A send dropped here never runs its callback.
    for (auto& [address, pacer] : pacers_)
        pacer->clear();
    closeBindings();
}

// Rebuilds the bindings when the local addresses have changed. No list at all is reported as a
// message, while an empty list keeps the present bindings.
void TUdpSvr::RefreshBindings()
{
    const auto list = scope_.LocalIPList(GetLocalNetworks);
    if (!list) {
        DoMessage(MsgNoInterfaces, QString::fromLatin1(MsgTextNoInterfaces));
        return;
    }
    if (list->empty())
        return;  // keep what exists
    // Compared position by position, so the same addresses in another order also cause a rebuild.
    // An unchanged list keeps the sockets, and with them the ports that modules may still be
    // answering to.
    bool outOfDate = list->size() != bindings_.size();
    for (std::size_t i = 0; !outOfDate && i < list->size(); ++i)
        outOfDate = bindings_[i]->address() != QString::fromStdString((*list)[i]);
    if (!outOfDate)
        return;

    closeBindings();
    for (std::size_t i = 0; i < list->size(); ++i)
        bindings_.push_back(new UdpBinding(static_cast<int>(i), QString::fromStdString((*list)[i]), this));
    for (UdpBinding* b : bindings_) {
        connect(b, &UdpBinding::received, this,
                [this, b](const QNetworkDatagram& d) { UDPRead(d, b); });
        if (!b->open()) {
            qCWarning(lcNet, "UDP binding %s: %s", qPrintable(b->address()), qPrintable(b->errorText()));
            DoMessage(MsgPortInUse, QString::fromLatin1(MsgTextPortInUse));
            // The bindings after the failed one exist but are closed. Search and sendBy open a
            // closed binding when they come to it.
            return;  // the bindings stay as the failure left them
        }
    }
}

// Search and sendBy call this before sending, and do not send when it returns false.
bool TUdpSvr::ConnResetOff()
{
    // Taking the first binding activates it, as the whole server is activated before a send.
    if (bindings_.empty())
        return false;
    UdpBinding* first = bindings_.front();
    if (!first->isOpen() && !first->open())
        return false;
    return first->connResetOff();
}

void TUdpSvr::Search()
{
    // Replies from here on count as answers to the broadcast, not to an earlier address search.
    ForgetSearchedAddresses();
    RefreshBindings();
    const Bytes request = udp::BuildSearchRequest();
    const std::size_t count = bindings_.size();
    // Both bounds are needed: a handler of the signal below may rebuild the list. The size check
    // covers a list that shrank, and count keeps one that grew from prolonging the search.
    for (std::size_t i = 0; i < count && i < bindings_.size(); ++i) {
        if (!ConnResetOff())
            continue;
        UdpBinding* b = bindings_[i];
        // A binding that could not be bound is retried; one that still fails is passed over so
        // that the other interfaces are searched all the same.
        if (!b->isOpen() && !b->open())
            continue;
        if (!b->sendTo(request, QHostAddress(broadcast_), SearchPort))
            return;  // a failed send ends the search
        DoRawSent(request, broadcast_, b->address(), SearchPort, b->port());
    }
    DoMessage(MsgSearchSent, QString());
}

namespace {

// The pacers' tag of address search requests; the request book's ids count up from 1.
constexpr RequestId AddressSearchTag = std::numeric_limits<RequestId>::max();

}  // namespace

// Queues a search request to one address and notes the site its replies belong to. False means
// nothing was queued and sent will not be called; after true it may already have run, if the line
// was free.
bool TUdpSvr::SearchAddress(const Route& route, const QString& site, bool maybeBroadcast,
                            std::function<void(bool left)> sent)
{
    const auto address = Ipv4Address::parse(route.destination.toStdString());
    if (!address || !bindingAt(route.local))
        return false;
    // Searching the same address again replaces its site.
    searched_[address->value()] = site;
    if (maybeBroadcast) {
        // 10.2.0.255 ends in eight one bits: the broadcast of 10.2.0.0/24.
        const int ones = std::countr_one(address->value());
        if (ones >= 2)
            searchedBroadcasts_.emplace_back(Ipv4Subnet::withPrefix(*address, 32 - ones), site);
    }
    sendPaced(AddressSearchTag, route, udp::BuildSearchRequest(), SearchPort, std::move(sent));
    return true;
}

// Stops requests still waiting but keeps the records, so replies to those already sent are still
// given their site.
void TUdpSvr::CancelAddressSearches()
{
    for (auto& [address, pacer] : pacers_)
        pacer->cancel(AddressSearchTag);
}

// The three are cleared together: a module left in searchedReported_ would be dropped as a repeat
// in the next search.
void TUdpSvr::ForgetSearchedAddresses()
{
    searched_.clear();
    searchedBroadcasts_.clear();
    searchedReported_.clear();
}

// Gives the site when a sender was reached by address search, and nothing when it counts as found
// by broadcast. An address searched by itself goes before any broadcast range that contains it.
std::optional<QString> TUdpSvr::unicastSite(const QString& sender) const
{
    if (searched_.empty() && searchedBroadcasts_.empty())
        return std::nullopt;
    const auto address = Ipv4Address::parse(sender.toStdString());
    if (!address)
        return std::nullopt;
    if (const auto it = searched_.find(address->value()); it != searched_.end())
        return it->second;
    for (const auto& [subnet, site] : searchedBroadcasts_) {
        if (!subnet.contains(*address))
            continue;
        // A module on the PC's own network answers the broadcast search as well; it stays
        // reached that way.
        const auto networks = bindingNetworks();
        if (std::none_of(networks.begin(), networks.end(), [&](const Ipv4Subnet& n) { return n.contains(*address); }))
            return site;
        return std::nullopt;
    }
    return std::nullopt;
}

// Sends now, without spacing. The binding is found at this moment rather than when the send was
// queued, as the bindings may have been rebuilt in between; a local address that has gone gives
// false.
bool TUdpSvr::sendBy(const Route& route, const Bytes& datagram, std::uint16_t port)
{
    UdpBinding* b = bindingAt(route.local);
    if (!b || route.destination.isEmpty() || !ConnResetOff())
        return false;
    if (!b->isOpen() && !b->open())
        return false;
    if (!b->sendTo(datagram, QHostAddress(route.destination), port))
        return false;
    // Reported after the send succeeded, so the raw log holds what left and not what was tried.
    DoRawSent(datagram, route.destination, b->address(), port, b->port());
    return true;
}

// One pacer per local address, made at first use and kept when the bindings are rebuilt, so the
// spacing carries on across a rebuild. The reference into the map stores the new pacer in its
// slot.
void TUdpSvr::sendPaced(RequestId tag, const Route& route, Bytes datagram, std::uint16_t port,
                        std::function<void(bool)> sent)
{
    SendPacer*& pacer = pacers_[route.local];
    if (!pacer)
        pacer = new SendPacer(SendSpacingMs, this);
    // The route is captured by value, since the caller's may be gone by the time the turn comes.
    // On a free line this runs before post returns, so sent must cope with being called from
    // inside the caller.
    pacer->post(tag, [this, route, d = std::move(datagram), port, sent = std::move(sent)] {
        const bool left = sendBy(route, d, port);
        if (sent)
            sent(left);
    });
}

// Returns 0 when the kind has no port; the book is then not asked. Owner and cloud are passed on,
// as the book does the matching of replies.
RequestId TUdpSvr::Read(const Module& target, const MacAddress& owner, CloudReply cloud)
{
    const auto port = ModulePort(target.kind);
    if (!port)
        return 0;
    return book_.start(RequestKind::Read, target, *port, {{CmdReadParam, std::nullopt}}, owner, cloud);
}

RequestId TUdpSvr::Command(const Module& target, std::uint8_t code)
{
    const auto port = CommandPort(target.kind, code);
    if (!port)
        return 0;
    return book_.start(RequestKind::Command, target, *port, {{code, std::nullopt}});
}

// Checks everything before the book gets the steps, so a refused call sends nothing. The closing
// command tells the kinds apart: CmdRestart for KindXB, CmdEndWrite for the rest.
RequestId TUdpSvr::WriteSequence(const Module& target, const Bytes& base, const Bytes& port,
                                 const std::optional<Bytes>& cloud)
{
    const auto modulePort = ModulePort(target.kind);
    if (!modulePort || base.size() != std::size_t(BaseBlockLen) || port.size() != std::size_t(PortBlockLen))
        return 0;
    const bool xb = target.kind == KindXB;
    if (xb && cloud && cloud->size() != std::size_t(CloudReplyLen))
        return 0;
    std::vector<WriteStep> steps{{CmdWriteBase, base}, {CmdWritePort, port}};
    if (xb && cloud)
        steps.push_back({CmdWriteCloud, *cloud});
    steps.push_back({xb ? CmdRestart : CmdEndWrite, std::nullopt});
    return book_.start(RequestKind::WriteSequence, target, *modulePort, std::move(steps));
}

void TUdpSvr::DoMessage(int code, const QString& text)
{
    emit OnMessage(code, text);
}

void TUdpSvr::DoRawSent(std::span<const std::uint8_t> datagram, const QString& peerIP,
                        const QString& localIP, std::uint16_t peerPort, std::uint16_t localPort)
{
    // The bytes are copied because a span does not own them and a receiver may keep them.
    emit OnRawSent(Bytes(datagram.begin(), datagram.end()), peerIP, localIP, peerPort, localPort);
}

void TUdpSvr::UDPRead(const QNetworkDatagram& datagram, UdpBinding* binding)
{
    const Bytes bytes = toBytes(datagram.data());
    const auto senderPort = static_cast<std::uint16_t>(datagram.senderPort());
    const QString peer = peerText(datagram.senderAddress());
    // Copies: a handler may start a new search, which frees this binding.
    const QString localIP = binding->address();
    const std::uint16_t localPort = binding->port();
    emit OnRawReceived(bytes, peer, localIP, senderPort, localPort);

    switch (udp::ClassifyDatagram(bytes)) {
    case udp::DatagramClass::SearchReply: {
        const auto reply = udp::DecodeSearchReply(bytes, senderPort);
        const auto mac = MacAddress::parse(reply->mac);
        if (!mac)
            break;
        Module module;
        module.ip = QString::fromStdString(reply->ip);
        module.sender = peer;
        module.senderPort = senderPort;
        module.name = reply->name;
        module.mac = *mac;
        module.version = reply->version;
        module.kind = reply->kind;
        module.route = {localIP, broadcast_};
        if (const auto site = unicastSite(peer)) {
            const auto sender = Ipv4Address::parse(peer.toStdString());
            if (!searchedReported_.emplace(localIP, sender ? sender->value() : 0, mac->key()).second)
                break;  // its answer to the other search
            module.route.destination = peer;
            module.site = *site;
        }
        emit OnDeviceFound(module);
        break;
    }
    case udp::DatagramClass::CloudReply:
        if (!book_.takeCloud(localIP, peer, bytes))
            emit OnUnasked(bytes, peer, senderPort, 0);
        break;
    case udp::DatagramClass::ParamReply:
        if (!book_.takeParams(localIP, peer, senderPort, bytes))
            emit OnUnasked(bytes, peer, senderPort, 0);
        break;
    case udp::DatagramClass::CheckErr:
    case udp::DatagramClass::Answer:
        if (auto message = udp::MessageForDatagram(bytes)) {
            Verdict verdict{message->code, QString::fromStdString(message->text), std::nullopt};
            if (bytes.size() == udp::AnswerLen)
                verdict.answers = bytes[udp::CodeOffset];
            if (!book_.takeVerdict(localIP, peer, senderPort, verdict))
                emit OnUnasked(bytes, peer, senderPort, message->code);
        }
        break;
    default:
        if (auto message = udp::MessageForDatagram(bytes))
            DoMessage(message->code, QString::fromStdString(message->text));
        break;
    }
}

}  // namespace p7
