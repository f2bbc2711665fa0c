// SPDX-License-Identifier: GPL-3.0-or-later
// The neighbour probe on Linux: a datagram to the discard port makes the kernel resolve the
// address; /proc/net/arp then lists it with the "complete" flag when a host answered.
#include "NeighbourProbe.h"

#include "NetLogging.h"

#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

namespace p7 {

namespace {

constexpr quint16 DiscardPort = 9;
constexpr unsigned CompleteFlag = 0x2;  // ATF_COM

}  // namespace

bool NeighbourProbe::available()
{
    return QFile::exists(QStringLiteral("/proc/net/arp"));
}

bool NeighbourProbe::send(quint32 address)
{
    // Unbound: the kernel picks the interface and source of the route to the address.
    QUdpSocket socket;
    return socket.writeDatagram(QByteArray(), QHostAddress(address), DiscardPort) >= 0;
}

QSet<quint32> NeighbourProbe::answeredAmong(const QSet<quint32>& asked)
{
    QSet<quint32> answered;
    if (asked.isEmpty())
        return answered;
    QFile table(QStringLiteral("/proc/net/arp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcNet) << "the neighbour table cannot be read:" << table.errorString();
        return answered;
    }
    table.readLine();  // the header
    while (!table.atEnd()) {
        // "IP address  HW type  Flags  HW address  Mask  Device"
        const QList<QByteArray> cells = table.readLine().simplified().split(' ');
        if (cells.size() < 4)
            continue;
        bool ok = false;
        const unsigned flags = cells[2].toUInt(&ok, 16);
        const QHostAddress ip(QString::fromLatin1(cells[0]));
        if (ok && (flags & CompleteFlag) && asked.contains(ip.toIPv4Address()))
            answered.insert(ip.toIPv4Address());
    }
    return answered;
}

}  // namespace p7
