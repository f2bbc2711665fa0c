// SPDX-License-Identifier: GPL-3.0-or-later
// The four endpoints of an attempt (wake, BOOTP, TFTP, transfer), the wake datagram, and the
// sorting of what arrives by the endpoint it arrives on.
#include "UpgradeEngine.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UpgradeLogging.h"

#include <QCoreApplication>
#include <QUdpSocket>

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

void UpgradeEngine::sendWake(const Bytes& wake)
{
    m_timer.start(m_timings.searchTimeoutMs);
    setStatus(upgradekey::Searching);
    emit progressChanged(0);
    if (!openEndpoints())
        return;
    QString error;
    if (!sendFrom(*m_sockets[WakeEndpoint], toQByteArray(wake), m_localAddress, broadcastAddress(),
                  m_network.ports.wake, &error))
        fail(error);
}

QHostAddress UpgradeEngine::broadcastAddress() const
{
    return QHostAddress(QString::fromStdString(m_network.scope.broadcastAddress));
}

bool UpgradeEngine::openEndpoints()
{
    closeEndpoints();
    m_localAddress = QHostAddress(m_localIP);
    const upgrade::UpgradePortMap& map = m_network.ports;
    const quint16 ports[EndpointCount] = {map.wake, map.bootpServer, map.tftpServer, map.transfer};
    for (int i = 0; i < EndpointCount; ++i) {
        auto* socket = new QUdpSocket(this);
        m_sockets[i] = socket;
        // The BOOTP request is broadcast by a module that has no address yet.
        const auto error = bindEndpoint(*socket, m_localAddress, ports[i], i == BootpEndpoint);
        if (error) {
            fail(error->needsPrivilege ? error->text + QLatin1Char('\n') + privilegeHint(ports[i]) : error->text);
            return false;
        }
        const auto endpoint = static_cast<Endpoint>(i);
        connect(socket, &QUdpSocket::readyRead, this, [this, endpoint] { readPending(endpoint); });
    }
    return true;
}

void UpgradeEngine::closeEndpoints()
{
    for (QUdpSocket*& socket : m_sockets) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();  // may be inside its own readyRead
        socket = nullptr;
    }
}

void UpgradeEngine::readPending(Endpoint endpoint)
{
    QUdpSocket* socket = m_sockets[endpoint];
    // One byte more than the longest datagram taken, so that a longer one never fits a length;
    // an error packet longer than that is cut, which loses only the end of its text.
    char buffer[upgrade::bootp::Len + 1];
    QHostAddress sender;
    quint16 senderPort = 0;
    // A handler may end the attempt and close this socket; stop reading from it then.
    while (socket && socket == m_sockets[endpoint] && socket->hasPendingDatagrams()) {
        const qint64 size = socket->readDatagram(buffer, sizeof buffer, &sender, &senderPort);
        if (size < 0)
            break;
        const QByteArray data = QByteArray::fromRawData(buffer, static_cast<qsizetype>(size));
        const bool fromTarget = sender.toString() == m_targetIP;
        switch (endpoint) {
        case BootpEndpoint:
            if (data.size() == static_cast<qsizetype>(upgrade::bootp::Len))
                handleBootpRequest(data);
            break;
        case TftpEndpoint:
            if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::ReadRequestLen))
                handleReadRequest(data);
            break;
        case TransferEndpoint:
            if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::AckLen))
                handleAck(data);
            // An ERROR from the module's end of the transfer, not one from anyone on its address.
            if (fromTarget && senderPort == m_network.ports.moduleTransfer)
                if (const auto error = upgrade::ParseTftpError(toByteView(data)))
                    handleModuleError(*error);
            break;
        default:
            break;  // the wake endpoint only sends
        }
    }
}

}  // namespace p7
