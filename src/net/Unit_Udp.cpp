// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Udp.h"

#include "LocalAddresses.h"
#include "NetLogging.h"
#include "QtBytes.h"
#include "UdpBinding.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <algorithm>

namespace p7 {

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

TUdpSvr::TUdpSvr(QObject* parent) : TUdpSvr(NetScope(), parent) {}

TUdpSvr::TUdpSvr(NetScope scope, QObject* parent)
    : QObject(parent),
      scope_(std::move(scope)),
      broadcast_(QString::fromStdString(scope_.broadcastAddress)),
      login_{FactoryLoginUser(), FactoryLoginPassword()}
{
}

TUdpSvr::~TUdpSvr()
{
    // No events from a service going away: its requests simply end.
    blockSignals(true);
    endAllRequests();
    closeBindings();
}

int TUdpSvr::bindingCount() const
{
    return static_cast<int>(bindings_.size());
}

QString TUdpSvr::bindingAddress(int index) const
{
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

void TUdpSvr::closeBindings()
{
    // A binding may be inside its own receive handler right now: free it later.
    for (UdpBinding* b : bindings_) {
        b->close();
        b->deleteLater();
    }
    bindings_.clear();
}

void TUdpSvr::setScope(NetScope scope)
{
    Deactivate();
    scope_ = std::move(scope);
    broadcast_ = QString::fromStdString(scope_.broadcastAddress);
}

void TUdpSvr::Deactivate()
{
    endAllRequests();
    for (auto& [index, pacer] : pacers_)
        pacer->clear();
    closeBindings();
}

void TUdpSvr::RefreshBindings()
{
    const auto list = scope_.LocalIPList(GetLocalNetworks);
    if (!list) {
        DoMessage(MsgPortInUse, QString::fromLatin1(MsgTextPortInUse));
        return;
    }
    if (list->empty())
        return;  // keep what exists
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
            return;  // the bindings stay as the failure left them
        }
    }
}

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
    RefreshBindings();
    searchReplies_.clear();
    const Bytes request = udp::BuildSearchRequest();
    const std::size_t count = bindings_.size();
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

bool TUdpSvr::sendFrom(int ipIndex, const Bytes& datagram, std::uint16_t port)
{
    if (ipIndex < 0 || ipIndex >= bindingCount() || !ConnResetOff())
        return false;
    UdpBinding* b = bindings_[ipIndex];
    if (!b->isOpen() && !b->open())
        return false;
    if (!b->sendTo(datagram, QHostAddress(broadcast_), port))
        return false;
    DoRawSent(datagram, broadcast_, b->address(), port, b->port());
    return true;
}

SendPacer& TUdpSvr::pacerOf(int ipIndex)
{
    SendPacer*& pacer = pacers_[ipIndex];
    if (!pacer)
        pacer = new SendPacer(SendSpacingMs, this);
    return *pacer;
}

void TUdpSvr::sendPaced(RequestId tag, int ipIndex, std::optional<Bytes> datagram,
                        std::uint16_t port, std::function<void(bool)> sent)
{
    if (!datagram) {
        if (sent)
            sent(false);
        return;
    }
    pacerOf(ipIndex).post(tag, [this, ipIndex, d = std::move(*datagram), port, sent = std::move(sent)] {
        const bool left = sendFrom(ipIndex, d, port);
        if (sent)
            sent(left);
    });
}

void TUdpSvr::SendCommand1901(int ipIndex, const QString& mac, std::uint8_t code,
                              const std::string& user, const std::string& password)
{
    sendPaced(0, ipIndex, udp::BuildCommand(code, mac.toStdString(), user, password), XCCmdPort);
}

void TUdpSvr::SendCommand1500(int ipIndex, const QString& mac, std::uint8_t code,
                              const std::string& user, const std::string& password)
{
    sendPaced(0, ipIndex, udp::BuildCommand(code, mac.toStdString(), user, password), SearchPort);
}

void TUdpSvr::SendWrite1901(int ipIndex, const QString& mac, std::uint8_t code,
                            const std::string& user, const std::string& password,
                            std::span<const std::uint8_t> block)
{
    sendPaced(0, ipIndex, udp::BuildFramedWrite(code, mac.toStdString(), user, password, block),
              XCCmdPort);
}

void TUdpSvr::SendWrite1500(int ipIndex, const QString& mac, std::uint8_t code,
                            const std::string& user, const std::string& password,
                            std::span<const std::uint8_t> block)
{
    sendPaced(0, ipIndex, udp::BuildFramedWrite(code, mac.toStdString(), user, password, block),
              SearchPort);
}

void TUdpSvr::StoreReply(std::span<const std::uint8_t> d, const QString& peer)
{
    if (d.size() == static_cast<std::size_t>(ParamReplyLen)) {
        std::copy(d.begin(), d.end(), paramBuf_.ParamData.begin());
        paramBuf_.ParamLen = ParamReplyLen;
        paramBuf_.ParamPeer = peer;
    } else if (d.size() == static_cast<std::size_t>(CloudReplyLen)) {
        std::copy(d.begin(), d.end(), paramBuf_.CloudData.begin());
        paramBuf_.CloudPeer = peer;
    }
}

void TUdpSvr::DoMessage(int code, const QString& text)
{
    emit OnMessage(code, text);
}

void TUdpSvr::DoRawSent(std::span<const std::uint8_t> datagram, const QString& peerIP,
                        const QString& localIP, std::uint16_t peerPort, std::uint16_t localPort)
{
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
    const int ipIndex = binding->index();
    emit OnRawReceived(bytes, peer, localIP, senderPort, localPort);

    switch (udp::ClassifyDatagram(bytes)) {
    case udp::DatagramClass::SearchReply: {
        const auto reply = udp::DecodeSearchReply(bytes, senderPort);
        searchReplies_.push_back(bytes);
        emit OnDeviceFound(QString::fromStdString(reply->ip), reply->name,
                           QString::fromStdString(reply->mac), QString::number(reply->version),
                           reply->kind, ipIndex);
        break;
    }
    case udp::DatagramClass::CloudReply:
        StoreReply(bytes, peer);
        if (!takeCloud(bytes, peer))
            emit OnUnasked(bytes, peer, senderPort, 0);
        break;
    case udp::DatagramClass::ParamReply:
        StoreReply(bytes, peer);
        if (!takeParams(bytes, peer, senderPort))
            emit OnUnasked(bytes, peer, senderPort, 0);
        break;
    case udp::DatagramClass::CheckErr:
    case udp::DatagramClass::Answer:
        if (auto message = udp::MessageForDatagram(bytes)) {
            const QString text = QString::fromStdString(message->text);
            if (!takeVerdict(bytes, peer, message->code, text))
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
