// SPDX-License-Identifier: GPL-3.0-or-later
// UDP sockets that belong to one local address. On Linux a socket bound to a unicast address
// never sees broadcasts, yet modules answer by broadcast (one configured for another subnet, or
// one asking for BOOTP from 0.0.0.0): such a socket binds the wildcard address on the interface
// that holds the local address, and names that address as the source of what it sends.
#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

class QUdpSocket;

namespace p7 {

struct EndpointError {
    QString text;                    // what failed, for a person
    bool needsPrivilege = false;     // the port needs root or CAP_NET_BIND_SERVICE
};

// Binds socket to localIP:port (0: the system chooses), exclusively (no address sharing). With receiveBroadcast the
// socket also receives datagrams broadcast to that port on localIP's interface; sends from it
// must then name localIP as their source (sendFrom). A loopback address is always bound as it
// stands. Empty optional on success.
std::optional<EndpointError> bindEndpoint(QUdpSocket& socket, const QHostAddress& localIP,
                                          quint16 port, bool receiveBroadcast);

// Sends from a socket bound by bindEndpoint, with localIP as the source address. False on a
// send error, with the reason in *error.
bool sendFrom(QUdpSocket& socket, const QByteArray& datagram, const QHostAddress& localIP,
              const QHostAddress& to, quint16 port, QString* error);

// Sets the socket's receive buffer to bytes past the system's limit, where this process may
// (CAP_NET_ADMIN). False when it may not: the caller asks within the limit instead.
bool forceReceiveBuffer(QUdpSocket& socket, int bytes);

}  // namespace p7
