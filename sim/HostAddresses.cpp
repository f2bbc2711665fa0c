// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>

namespace p7sim {

namespace {

constexpr int IpCommandWaitMs = 5000;

QString interfaceFor(const QHostAddress& address, int prefixLength)
{
    QString fallback;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (fallback.isEmpty())
                fallback = i.name();
            if (address.isInSubnet(e.ip(), e.prefixLength()) || address.isInSubnet(e.ip(), prefixLength))
                return i.name();
        }
    }
    return fallback;
}

}  // namespace

bool addHostAddress(const QString& ip, int prefixLength, QString& error)
{
    const QHostAddress address(ip);
    if (address.protocol() != QAbstractSocket::IPv4Protocol || prefixLength < 1 || prefixLength > 32) {
        error = QStringLiteral("%1/%2 is no IPv4 address").arg(ip).arg(prefixLength);
        return false;
    }
    const QString device = interfaceFor(address, prefixLength);
    if (device.isEmpty()) {
        error = QStringLiteral("no interface to give %1 to").arg(ip);
        return false;
    }
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(QStringLiteral("ip"), {"addr", "add", QStringLiteral("%1/%2").arg(ip).arg(prefixLength),
                                     "dev", device});
    if (!command.waitForFinished(IpCommandWaitMs) || command.exitStatus() != QProcess::NormalExit ||
        command.exitCode() != 0) {
        error = QStringLiteral("ip addr add %1/%2 dev %3 failed: %4")
                    .arg(ip)
                    .arg(prefixLength)
                    .arg(device, command.error() == QProcess::FailedToStart
                                     ? command.errorString()
                                     : QString::fromLocal8Bit(command.readAll()).trimmed());
        return false;
    }
    return true;
}

}  // namespace p7sim
