// SPDX-License-Identifier: GPL-3.0-or-later
// The four endpoints of an attempt (wake, BOOTP, TFTP, transfer), the wake datagram, and the
// sorting of what arrives by the endpoint it arrives on.
#include "UpgradeEngine.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UpgradeLogging.h"

#include <algorithm>
#include <QUdpSocket>

namespace p7 {

void UpgradeEngine::sendWake(const Bytes& wake)
{
    m_timer.start(m_timings.searchTimeoutMs);
    setStatus(upgradekey::Searching);
    emit progressChanged(0);
    if (!openEndpoints())
        return;
    QString error;
    if (!sendFrom(socket(WakeEndpoint), toQByteArray(wake), m_localAddress, broadcastAddress(),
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
    UpgradeEndpoints& endpoints = m_pool ? m_pool->at(m_localIP) : m_ownEndpoints;
    if (const auto error = endpoints.attach(this, m_localAddress, m_network.ports)) {
        fail(*error);
        return false;
    }
    m_endpoints = &endpoints;
    return true;
}

void UpgradeEngine::closeEndpoints()
{
    if (m_endpoints)
        m_endpoints->detach(this);
    m_endpoints = nullptr;
}

bool UpgradeEngine::targets(ByteView mac) const
{
    return mac.size() == m_targetMacBytes.size() && std::equal(mac.begin(), mac.end(), m_targetMacBytes.begin());
}

void UpgradeEngine::handleDatagram(Endpoint endpoint, const QByteArray& data, const QHostAddress& sender,
                                   quint16 senderPort)
{
    const bool fromTarget = sender.toString() == m_targetIP;
    switch (endpoint) {
    case UpgradeEndpoints::Bootp:
        if (data.size() == static_cast<qsizetype>(upgrade::bootp::Len))
            handleBootpRequest(data);
        break;
    case UpgradeEndpoints::Tftp:
        if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::ReadRequestLen))
            handleReadRequest(data);
        break;
    case UpgradeEndpoints::Transfer:
        if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::AckLen))
            handleAck(data);
        // An ERROR from the module's end of the transfer, not one from anyone on its address.
        if (fromTarget && senderPort == m_network.ports.moduleTransfer && m_endpoints)
            if (const auto error = upgrade::ParseTftpError(toByteView(data)))
                handleModuleError(*error);
        break;
    default:
        break;  // the wake endpoint only sends
    }
}

}  // namespace p7
