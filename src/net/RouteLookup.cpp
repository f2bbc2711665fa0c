// SPDX-License-Identifier: GPL-3.0-or-later
#include "RouteLookup.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace p7 {

SourceLookup SystemSourceFor(Ipv4Address destination)
{
    // connect() on a datagram socket only picks the route and the source address; with an
    // address rather than a name Qt does it at once, without a lookup or an event.
    QUdpSocket socket;
    socket.connectToHost(QHostAddress(destination.value()), 9);
    SourceLookup found;
    if (socket.state() == QAbstractSocket::ConnectedState)
        found.source = socket.localAddress().toString();
    else
        found.error = socket.errorString();
    socket.abort();
    return found;
}

}  // namespace p7
