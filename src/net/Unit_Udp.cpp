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
#include <QTimer>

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
      stepTimer_(new QTimer(this))
{
    stepTimer_->setSingleShot(true);
    stepTimer_->setTimerType(Qt::PreciseTimer);
    connect(stepTimer_, &QTimer::timeout, this, &TUdpSvr::runSequenceStep);
}

TUdpSvr::~TUdpSvr()
{
    stepTimer_->stop();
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
    stepTimer_->stop();
    steps_.clear();
    nextStep_ = 0;
    closeBindings();
}

void TUdpSvr::RefreshBindings()
{
    const auto list = scope_.LocalIPList(GetLocalIPList);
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

void TUdpSvr::sendBuilt(int ipIndex, const std::optional<Bytes>& datagram, std::uint16_t port)
{
    if (datagram)
        (void)sendFrom(ipIndex, *datagram, port);
}

void TUdpSvr::SendCommand1901(int ipIndex, const QString& mac, std::uint8_t code,
                              const std::string& user, const std::string& password)
{
    sendBuilt(ipIndex, udp::BuildCommand(code, mac.toStdString(), user, password), XCCmdPort);
}

void TUdpSvr::SendCommand1500(int ipIndex, const QString& mac, std::uint8_t code,
                              const std::string& user, const std::string& password)
{
    sendBuilt(ipIndex, udp::BuildCommand(code, mac.toStdString(), user, password), SearchPort);
}

void TUdpSvr::SendWrite1901(int ipIndex, const QString& mac, std::uint8_t code,
                            const std::string& user, const std::string& password,
                            std::span<const std::uint8_t> block)
{
    sendBuilt(ipIndex, udp::BuildFramedWrite(code, mac.toStdString(), user, password, block),
              XCCmdPort);
}

void TUdpSvr::SendWrite1500(int ipIndex, const QString& mac, std::uint8_t code,
                            const std::string& user, const std::string& password,
                            std::span<const std::uint8_t> block)
{
    sendBuilt(ipIndex, udp::BuildFramedWrite(code, mac.toStdString(), user, password, block),
              SearchPort);
}

bool TUdpSvr::writeSequenceRunning() const
{
    return nextStep_ < steps_.size();
}

bool TUdpSvr::WriteSequenceXB(int ipIndex, const QString& mac, const Bytes& base,
                              const Bytes& port, const std::optional<Bytes>& cloud)
{
    if (cloud && cloud->size() != static_cast<std::size_t>(CloudReplyLen))
        return false;
    std::vector<WriteStep> steps{{CmdWriteBase, base}, {CmdWritePort, port}};
    if (cloud)
        steps.push_back({CmdWriteCloud, *cloud});
    steps.push_back({CmdRestart, std::nullopt});
    return startSequence(ipIndex, mac, SearchPort, std::move(steps));
}

bool TUdpSvr::WriteSequenceXC(int ipIndex, const QString& mac, const Bytes& base,
                              const Bytes& port)
{
    return startSequence(ipIndex, mac, XCCmdPort,
                         {{CmdWriteBase, base}, {CmdWritePort, port}, {CmdEndWrite, std::nullopt}});
}

bool TUdpSvr::startSequence(int ipIndex, const QString& mac, std::uint16_t port,
                            std::vector<WriteStep> steps)
{
    if (writeSequenceRunning())
        return false;
    const Bytes& base = *steps[0].block;
    const Bytes& portBlock = *steps[1].block;
    if (base.size() != static_cast<std::size_t>(BaseBlockLen) ||
        portBlock.size() != static_cast<std::size_t>(PortBlockLen))
        return false;
    // The blocks become the new ParamBuf contents, as if built there, so a later write without a
    // read starts from what was written.
    std::copy(base.begin(), base.end(), paramBuf_.ParamData.begin());
    std::copy(portBlock.begin(), portBlock.end(), paramBuf_.ParamData.begin() + BaseBlockLen);
    if (steps.size() > 2 && steps[2].code == CmdWriteCloud)
        std::copy(steps[2].block->begin(), steps[2].block->end(), paramBuf_.CloudData.begin());

    steps_ = std::move(steps);
    nextStep_ = 0;
    seqIpIndex_ = ipIndex;
    seqMac_ = mac;
    seqPort_ = port;
    seqUser_ = LoginUser;
    seqPassword_ = LoginPassword;
    runSequenceStep();
    return true;
}

void TUdpSvr::runSequenceStep()
{
    if (!writeSequenceRunning())
        return;
    const WriteStep& step = steps_[nextStep_++];
    const std::string mac = seqMac_.toStdString();
    // A step that cannot be built or sent is abandoned; the next one still runs.
    sendBuilt(seqIpIndex_,
              step.block ? udp::BuildFramedWrite(step.code, mac, seqUser_, seqPassword_, *step.block)
                         : udp::BuildCommand(step.code, mac, seqUser_, seqPassword_),
              seqPort_);
    if (writeSequenceRunning()) {
        stepTimer_->start(WriteStepMs);
        return;
    }
    steps_.clear();
    nextStep_ = 0;
    emit writeSequenceFinished();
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
    case udp::DatagramClass::CloudReply: {
        const DevKind kind = udp::KindFromPort(senderPort);
        StoreReply(bytes, peer);
        if (auto cloud = DecodeCloudParam(bytes))
            emit OnCloudParams(TarrCloudParam{*cloud}, kind);
        break;
    }
    case udp::DatagramClass::ParamReply: {
        const DevKind kind = udp::KindFromPort(senderPort);
        StoreReply(bytes, peer);
        const auto base = DecodeBaseParam(ByteView(bytes).first(BaseBlockLen));
        const auto port = DecodePortParam(ByteView(bytes).subspan(BaseBlockLen));
        if (base && port)
            emit OnParams(*base, TarrComParam{*port}, false, kind);
        break;
    }
    default:
        if (auto message = udp::MessageForDatagram(bytes))
            DoMessage(message->code, QString::fromStdString(message->text));
        break;
    }
}

}  // namespace p7
