// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpSim.h"

#include "QtBytes.h"
#include "SimLogging.h"
#include "UdpModuleJson.h"

#include <QJsonArray>
#include <QSaveFile>
#include <QTextStream>
#include <QUdpSocket>

#include <chrono>

namespace p7sim {

Q_LOGGING_CATEGORY(lcSim, "p7.sim", QtInfoMsg)

namespace {

using namespace p7;

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Room for the burst of replies when many simulated modules answer one search.
constexpr int SendBufferBytes = 4 * 1024 * 1024;
constexpr int RetryMs = 1;

}  // namespace

UdpSim::UdpSim(std::vector<UdpModuleConfig> configs, QString statePath, QString bindAddress)
    : statePath_(std::move(statePath)), bindAddress_(std::move(bindAddress))
{
    for (auto& c : configs)
        modules_.emplace_back(std::move(c));
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &UdpSim::flush);
    stateTimer_.setSingleShot(true);
    connect(&stateTimer_, &QTimer::timeout, this, [this] { writeStateNow(); });
}

UdpSim::~UdpSim() = default;

bool UdpSim::start(QTextStream& err)
{
    for (std::uint16_t port : {SearchPort, XCCmdPort}) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(QHostAddress(bindAddress_), port,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            err << "p7sim udp: cannot bind " << bindAddress_ << ":" << port << ": "
                << socket->errorString() << "\n";
            return false;
        }
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SendBufferBytes);
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw, port] { readFrom(raw, port); });
        sockets_[port] = std::move(socket);
    }
    if (answerFromModuleAddress_ && !bindReplySockets(err))
        return false;
    return writeState(err);
}

bool UdpSim::bindReplySockets(QTextStream& err)
{
    for (const UdpModule& m : modules_) {
        const QString ip = QString::fromStdString(m.config().ip);
        const auto key = std::make_pair(ip, m.answerPort());
        if (replySockets_.count(key))
            continue;
        auto socket = std::make_unique<QUdpSocket>();
        // An address that is not this host's cannot be answered from: such a module answers
        // from the shared socket, as it would without this choice.
        if (!socket->bind(QHostAddress(ip), m.answerPort(),
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            err << "p7sim udp: " << ip << " is not this host's address; the module answers from "
                << bindAddress_ << "\n";
            continue;
        }
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
        // Requests come to the shared sockets; whatever reaches a module's own address is
        // read and dropped, so it cannot fill the socket's queue.
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [raw] {
            while (raw->hasPendingDatagrams())
                (void)raw->receiveDatagram(0);
        });
        replySockets_[key] = std::move(socket);
    }
    return true;
}

QUdpSocket* UdpSim::replySocket(const UdpModule& m) const
{
    if (answerFromModuleAddress_) {
        const auto found =
            replySockets_.find(std::make_pair(QString::fromStdString(m.config().ip), m.answerPort()));
        if (found != replySockets_.end())
            return found->second.get();
    }
    return sockets_.at(m.answerPort()).get();
}

QJsonDocument UdpSim::state() const
{
    QJsonArray modules;
    for (const UdpModule& m : modules_)
        modules.append(moduleToJson(m));
    QJsonArray heard;
    for (const QJsonObject& h : heard_)
        heard.append(h);
    return QJsonDocument(QJsonObject{{"modules", modules},
                                     {"heard", heard},
                                     {"repliesSent", static_cast<double>(repliesSent_)},
                                     {"lastReplySentNs", static_cast<double>(lastReplySentNs_)}});
}

void UdpSim::readFrom(QUdpSocket* socket, std::uint16_t localPort)
{
    bool touched = false;
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram in = socket->receiveDatagram();
        if (!in.isValid())
            break;
        const QByteArray& data = in.data();
        const ByteView bytes = toByteView(data);
        const std::int64_t nowMs = steadyNs() / 1000000;
        heard_.push_back(QJsonObject{{"from", in.senderAddress().toString()},
                                     {"fromPort", in.senderPort()},
                                     {"port", localPort},
                                     {"length", static_cast<int>(data.size())}});
        if (heard_.size() > MaxHeard)
            heard_.pop_front();
        touched = true;
        for (UdpModule& m : modules_) {
            const std::vector<Bytes> replies = m.handle(bytes, localPort, nowMs);
            if (!replies.empty() || !m.received().empty())
                touched = true;
            for (const Bytes& reply : replies)
                queue(m, reply, in);
        }
    }
    flush();
    if (touched && !stateTimer_.isActive())
        stateTimer_.start(0);  // once after the burst, not per datagram
}

void UdpSim::queue(const UdpModule& m, const Bytes& reply, const QNetworkDatagram& in)
{
    const QHostAddress to = m.config().answer == AnswerMode::Broadcast
                                ? QHostAddress(QHostAddress::Broadcast)
                                : in.senderAddress();
    QNetworkDatagram out(toQByteArray(reply), to, static_cast<quint16>(in.senderPort()));
    QUdpSocket* socket = replySocket(m);
    // Back out of the interface the request came in by (a module on two subnets); a module's
    // own reply socket already sends from its address.
    if (socket == sockets_.at(m.answerPort()).get())
        out.setInterfaceIndex(in.interfaceIndex());
    pending_.push_back({socket, out});
}

void UdpSim::flush()
{
    while (!pending_.empty()) {
        Pending& p = pending_.front();
        if (p.socket->writeDatagram(p.datagram) < 0) {
            // The send queue is full: try again shortly rather than lose the reply.
            if (++failures_ > MaxFailures) {
                qCWarning(lcSim, "udp: dropping a reply: %s", qPrintable(p.socket->errorString()));
                pending_.pop_front();
                failures_ = 0;
                continue;
            }
            retry_.start(RetryMs);
            return;
        }
        failures_ = 0;
        ++repliesSent_;
        lastReplySentNs_ = steadyNs();
        pending_.pop_front();
    }
    if (!stateTimer_.isActive())
        stateTimer_.start(0);
}

void UdpSim::writeStateNow()
{
    QTextStream err(stderr);
    (void)writeState(err);
}

bool UdpSim::writeState(QTextStream& err)
{
    if (statePath_.isEmpty())
        return true;
    QSaveFile file(statePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(state().toJson()) < 0 || !file.commit()) {
        err << "p7sim udp: cannot write the state to " << statePath_ << ": "
            << file.errorString() << "\n";
        return false;
    }
    return true;
}

}  // namespace p7sim
