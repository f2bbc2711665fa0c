// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeEndpoints.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UpgradeEngine.h"
#include "UpgradeLogging.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <algorithm>

namespace p7 {

namespace {

QString privilegeHint(quint16 port)
{
    return QStringLiteral("Port %1 needs root or the CAP_NET_BIND_SERVICE capability: run as root, "
                          "or grant it once with \"sudo setcap cap_net_bind_service=+ep %2\".")
        .arg(port)
        .arg(QCoreApplication::applicationFilePath());
}

}  // namespace

UpgradeEndpoints::UpgradeEndpoints(QObject* parent) : QObject(parent) {}

UpgradeEndpoints::~UpgradeEndpoints()
{
    close();
}

std::optional<QString> UpgradeEndpoints::attach(UpgradeEngine* engine, const QHostAddress& local,
                                                const upgrade::UpgradePortMap& ports)
{
    detach(engine);
    for (const UpgradeEngine* other : sessions_)
        if (other->targetIP() == engine->targetIP())
            return QStringLiteral("another upgrade to %1 is under way: their answers could not be told apart")
                .arg(engine->targetIP());
    if (sessions_.empty())
        if (auto error = open(local, ports))
            return error;
    sessions_.push_back(engine);
    return std::nullopt;
}

void UpgradeEndpoints::detach(UpgradeEngine* engine)
{
    const auto it = std::find(sessions_.begin(), sessions_.end(), engine);
    if (it == sessions_.end())
        return;
    sessions_.erase(it);
    if (sessions_.empty())
        close();
}

std::optional<QString> UpgradeEndpoints::open(const QHostAddress& local, const upgrade::UpgradePortMap& ports)
{
    close();
    local_ = local;
    const quint16 numbers[Count] = {ports.wake, ports.bootpServer, ports.tftpServer, ports.transfer};
    for (int i = 0; i < Count; ++i) {
        auto* socket = new QUdpSocket(this);
        sockets_[i] = socket;
        // The BOOTP request is broadcast by a module that has no address yet.
        const auto error = bindEndpoint(*socket, local, numbers[i], i == Bootp);
        if (error) {
            close();
            return error->needsPrivilege ? error->text + QLatin1Char('\n') + privilegeHint(numbers[i]) : error->text;
        }
        const auto endpoint = static_cast<Endpoint>(i);
        connect(socket, &QUdpSocket::readyRead, this, [this, endpoint] { readPending(endpoint); });
    }
    return std::nullopt;
}

void UpgradeEndpoints::close()
{
    for (QUdpSocket*& socket : sockets_) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();  // may be inside its own readyRead
        socket = nullptr;
    }
}

void UpgradeEndpoints::readPending(Endpoint endpoint)
{
    QUdpSocket* socket = sockets_[endpoint];
    // One byte more than the longest datagram taken, so that a longer one never fits a length;
    // an error packet longer than that is cut, which loses only the end of its text.
    char buffer[upgrade::bootp::Len + 1];
    QHostAddress sender;
    quint16 senderPort = 0;
    // A handler may end the last attempt and close this socket; stop reading from it then.
    while (socket && socket == sockets_[endpoint] && socket->hasPendingDatagrams()) {
        const qint64 size = socket->readDatagram(buffer, sizeof buffer, &sender, &senderPort);
        if (size < 0)
            break;
        deliver(endpoint, QByteArray::fromRawData(buffer, static_cast<qsizetype>(size)), sender, senderPort);
    }
}

void UpgradeEndpoints::deliver(Endpoint endpoint, const QByteArray& data, const QHostAddress& sender,
                               quint16 senderPort)
{
    if (endpoint == Wake)
        return;  // it only sends
    // A handler may end an attempt (and detach it) while the datagram is handed round.
    const std::vector<UpgradeEngine*> sessions = sessions_;
    auto stillServed = [this](UpgradeEngine* e) {
        return std::find(sessions_.begin(), sessions_.end(), e) != sessions_.end();
    };
    if (sessions.size() == 1) {
        sessions.front()->handleDatagram(endpoint, data, sender, senderPort);
        return;
    }
    if (endpoint == Bootp) {
        // The request's hardware address says whose it is; one that is nobody's is told to each.
        if (data.size() == static_cast<qsizetype>(upgrade::bootp::Len)) {
            const ByteView mac = upgrade::BootpClientMac(toByteView(data));
            for (UpgradeEngine* e : sessions)
                if (e->targets(mac)) {
                    e->handleDatagram(endpoint, data, sender, senderPort);
                    return;
                }
        }
        for (UpgradeEngine* e : sessions)
            if (stillServed(e))
                e->handleDatagram(endpoint, data, sender, senderPort);
        return;
    }
    // The transfer: by the address it came from.
    const QString from = sender.toString();
    for (UpgradeEngine* e : sessions)
        if (e->targetIP() == from) {
            e->handleDatagram(endpoint, data, sender, senderPort);
            return;
        }
    qCDebug(lcUpgrade) << "a datagram from" << from << "belongs to no upgrade under way";
}

UpgradeEndpoints& UpgradeEndpointPool::at(const QString& localIP)
{
    auto& slot = endpoints_[localIP];
    if (!slot)
        slot = std::make_unique<UpgradeEndpoints>();
    return *slot;
}

}  // namespace p7
