// SPDX-License-Identifier: GPL-3.0-or-later
// The UDP sockets a process holds, from /proc: the tests of the demo check that nothing of it
// is bound beyond the loopback range.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace sockettest {

struct BoundSocket {
    QHostAddress address;
    quint16 port = 0;
    QString text() const { return QStringLiteral("%1:%2").arg(address.toString()).arg(port); }
};

// Each 32-bit word of /proc/net/udp's addresses is printed as the host reads the bytes of the
// network-order address.
inline void appendWord(QByteArray& bytes, const QString& hex)
{
    const quint32 word = hex.toUInt(nullptr, 16);
    char raw[4];
    std::memcpy(raw, &word, sizeof raw);
    bytes.append(raw, sizeof raw);
}

inline std::vector<BoundSocket> boundUdpSockets(qint64 pid)
{
    QSet<QString> inodes;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")))
            inodes.insert(name.mid(8).chopped(1));
    }
    std::vector<BoundSocket> sockets;
    for (const char* table : {"udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
            if (f.size() < 10 || !inodes.contains(f[9]))
                continue;
            const QString address = f[1].section(QLatin1Char(':'), 0, 0);
            QByteArray bytes;
            for (qsizetype w = 0; w + 8 <= address.size(); w += 8)
                appendWord(bytes, address.mid(w, 8));
            BoundSocket s;
            if (bytes.size() == 4) {
                s.address = QHostAddress(qFromBigEndian<quint32>(bytes.constData()));
            } else {
                Q_IPV6ADDR v6;
                std::memcpy(v6.c, bytes.constData(), 16);
                s.address = QHostAddress(v6);
            }
            s.port = static_cast<quint16>(f[1].section(QLatin1Char(':'), 1).toUInt(nullptr, 16));
            sockets.push_back(s);
        }
    }
    return sockets;
}

// The sockets bound to anything but a loopback address (a wildcard included), as text.
inline QStringList notOnLoopback(const std::vector<BoundSocket>& sockets)
{
    QStringList outside;
    for (const BoundSocket& s : sockets) {
        bool v4 = false;
        const quint32 ip = s.address.toIPv4Address(&v4);
        const bool loopback = v4 ? (ip >> 24) == 127 : s.address == QHostAddress::LocalHostIPv6;
        if (!loopback)
            outside << s.text();
    }
    return outside;
}

}  // namespace sockettest
