// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpSim.h"

#include "HostAddresses.h"
#include "QtBytes.h"
#include "SimLogging.h"
#include "UdpModuleJson.h"

#include <QJsonArray>
#include <QSaveFile>
#include <QTextStream>
#include <QUdpSocket>

#include <chrono>

namespace p7sim {

// Plays the configured modules over UDP sockets, driven by Qt's event loop. start binds the shared
// sockets, then the reply sockets if modules answer from their own addresses. From then on
// readFrom hands a datagram to the modules it can reach, queue turns their replies into datagrams,
// and flush sends them in order. pending_ joins the two halves, so a full send queue delays
// replies without blocking reception. Two single-shot timers, one to retry sending and one to
// write the state, gather repeated work into single runs.
Q_LOGGING_CATEGORY(lcSim, "p7.sim", QtInfoMsg)

namespace {

using namespace p7;

// Monotonic, so delays and timestamps do not jump when the wall clock is set.
std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Room for the burst of replies when many simulated modules answer one search.
constexpr int SendBufferBytes = 4 * 1024 * 1024;
// With MaxFailures at 5000, a reply that only this timer retries is kept for about 5 s before
// flush drops it.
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
        const auto mode = exclusive_ ? QAbstractSocket::DontShareAddress
                                     : QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
        if (!socket->bind(QHostAddress(bindAddress_), port, mode)) {
            err << "p7sim udp: cannot bind " << bindAddress_ << ":" << port << ": "
                << socket->errorString() << "\n";
            return false;
        }
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SendBufferBytes);
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw, port] { readFrom(raw, port, QString()); });
        sockets_[port] = std::move(socket);
    }
    for (const UdpModule& m : modules_)
        ensureReplySockets(m);
    return writeState(err);
}

void UdpSim::ensureReplySockets(const UdpModule& m)
{
    if (!answerFromModuleAddress_)
        return;
    (void)replySocket(QString::fromStdString(m.currentIp()), m.answerPort(), m.currentPrefixLength());
    // A module takes the search on port 1500 whatever its kind, sent to its own address as to
    // the broadcast, and an XC answers it from 1901 either way.
    if (m.answerPort() != SearchPort)
        (void)replySocket(QString::fromStdString(m.currentIp()), SearchPort, m.currentPrefixLength());
    if (m.config().fault == UdpFault::OtherAddress)
        (void)replySocket(QString::fromStdString(m.config().answerFromIp), m.answerPort(),
                          m.currentPrefixLength());
}

// Returns the cached socket, or opens one on first use. Null means the address could not be bound
// and the caller must use the shared socket.
QUdpSocket* UdpSim::replySocket(const QString& ip, std::uint16_t port, int prefixLength)
{
    // The port is part of the key: modules answering from 1500 and 1901 at one address get two
    // sockets, while two on the same port share one.
    const auto key = std::make_pair(ip, port);
    if (const auto found = replySockets_.find(key); found != replySockets_.end())
        return found->second.get();
    // A failed address is not tried again, which also keeps the warning below to one per address
    // and port rather than one per reply.
    if (unboundAddresses_.count(key))
        return nullptr;
    auto socket = std::make_unique<QUdpSocket>();
    const auto bind = [&] {
        return socket->bind(QHostAddress(ip), port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    };
    bool bound = bind();
    // Only a missing address is worth adding; a port already taken, for example, would fail again
    // on the second bind.
    if (!bound && addMissingAddresses_ &&
        socket->error() == QAbstractSocket::SocketAddressNotAvailableError) {
        QString why;
        if (addHostAddress(ip, prefixLength, why))
            bound = bind();
        else
            qCWarning(lcSim, "udp: %s", qPrintable(why));
    }
    if (!bound) {
        // An address that is not this host's cannot be answered from: such a module answers
        // from the shared socket, as it would without this choice.
        qCWarning(lcSim, "udp: cannot answer from %s:%u (%s); answering from %s", qPrintable(ip), port,
                  qPrintable(socket->errorString()), qPrintable(bindAddress_));
        unboundAddresses_.insert(key);
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SendBufferBytes);
    // What is sent to this address itself (a PC that reaches the module beyond a router) comes
    // here, not to the shared socket, and is for the modules of this address alone.
    QUdpSocket* raw = socket.get();
    // ip is captured by value, as the parameter is a reference that may not outlive this call.
    connect(raw, &QUdpSocket::readyRead, this, [this, raw, port, ip] { readFrom(raw, port, ip); });
    replySockets_[key] = std::move(socket);
    return raw;
}

QUdpSocket* UdpSim::otherPortSocket(const QString& ip)
{
    if (const auto found = otherPortSockets_.find(ip); found != otherPortSockets_.end())
        return found->second.get();
    auto socket = std::make_unique<QUdpSocket>();
    const QHostAddress address = ip.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(ip);
    if (!socket->bind(address, 0)) {
        qCWarning(lcSim, "udp: cannot bind another port of %s (%s)", qPrintable(ip), qPrintable(socket->errorString()));
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
    QUdpSocket* raw = socket.get();
    otherPortSockets_[ip] = std::move(socket);
    return raw;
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

bool UdpSim::reachable(const UdpModule& m, const QString& onlyFor) const
{
    if (onlyFor.isEmpty())
        return true;
    const std::string ip = onlyFor.toStdString();
    return m.currentIp() == ip || m.sourceIp() == ip ||
           (m.config().fault == UdpFault::OtherAddress && m.config().answerFromIp == ip);
}

void UdpSim::readFrom(QUdpSocket* socket, std::uint16_t localPort, const QString& onlyFor)
{
    bool touched = false;
    // Reads until nothing is pending: Qt does not emit readyRead for later datagrams while an
    // earlier one is left unread.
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
        // One entry is added per datagram, so removing one is enough: 201 entries become 200 and
        // the oldest goes.
        if (heard_.size() > MaxHeard)
            heard_.pop_front();
        touched = true;
        for (UdpModule& m : modules_) {
            if (!reachable(m, onlyFor))
                continue;
            // A copy, because handle may change the address it is compared with below.
            const std::string ipBefore = m.currentIp();
            const std::vector<UdpReply> replies = m.handle(bytes, localPort, nowMs);
            // Its answers to this datagram leave from where it was; a restart moves what follows.
            for (const UdpReply& reply : replies)
                queue(m, reply, in);
            if (m.currentIp() != ipBefore)
                ensureReplySockets(m);
        }
    }
    flush();
    // flush starts this timer itself once its queue is empty; this covers the case where it
    // stopped early at a full send queue.
    if (touched && !stateTimer_.isActive())
        stateTimer_.start(0);  // once after the burst, not per datagram
}

void UdpSim::queue(const UdpModule& m, const UdpReply& reply, const QNetworkDatagram& in)
{
    const QHostAddress to = m.config().answer == AnswerMode::Broadcast
                                ? QHostAddress(QHostAddress::Broadcast)
                                : in.senderAddress();
    QNetworkDatagram out(toQByteArray(reply.bytes), to, static_cast<quint16>(in.senderPort()));
    QUdpSocket* socket = answerFromModuleAddress_
                             ? replySocket(QString::fromStdString(reply.fromIp), m.answerPort(),
                                           m.currentPrefixLength())
                             : nullptr;
    if (reply.otherPort)
        socket = otherPortSocket(answerFromModuleAddress_ ? QString::fromStdString(reply.fromIp) : bindAddress_);
    if (!socket) {
        socket = sockets_.at(m.answerPort()).get();
        // Back out of the interface the request came in by (a module on two subnets); a
        // module's own reply socket already sends from its address.
        out.setInterfaceIndex(in.interfaceIndex());
    }
    if (reply.delayMs <= 0) {
        pending_.push_back({socket, out});
        return;
    }
    QTimer::singleShot(static_cast<int>(reply.delayMs), this, [this, socket, out] {
        pending_.push_back({socket, out});
        flush();
    });
}

// Does not stop at the first match, so modules configured with the same MAC all change.
void UdpSim::setVersionOf(const std::array<std::uint8_t, 6>& mac, int version)
{
    for (UdpModule& m : modules_)
        if (m.config().mac == mac)
            m.setVersion(version);
    if (!stateTimer_.isActive())
        stateTimer_.start(0);
}

// Sends from the front and stops at the first failure, so replies keep their order and those
// behind wait for the retry.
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
    // The reply count and time are part of the state, so sending makes it stale too.
    if (!stateTimer_.isActive())
        stateTimer_.start(0);
}

void UdpSim::writeStateNow()
{
    QString said;
    QTextStream err(&said);
    if (writeState(err)) {
        if (stateWarned_)
            QTextStream(stderr) << "p7sim udp: the state is written again to " << statePath_ << "\n";
        stateWarned_ = false;
        return;
    }
    if (!stateWarned_)
        QTextStream(stderr) << said;
    stateWarned_ = true;
    // Tried again until it is written: the state file is what the tests and benchmarks read, and
    // a change made while the disk was full would otherwise stay out of it until the next one.
    if (!stateTimer_.isActive())
        stateTimer_.start(StateRetryMs);
}

bool UdpSim::writeState(QTextStream& err)
{
    // No path means nothing to write, which counts as success so that start does not fail.
    if (statePath_.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a reader sees the
    // old state or the new one, not half of it.
    QSaveFile file(statePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(state().toJson()) < 0 || !file.commit()) {
        err << "p7sim udp: cannot write the state to " << statePath_ << ": "
            << file.errorString() << "\n";
        return false;
    }
    return true;
}

}  // namespace p7sim
