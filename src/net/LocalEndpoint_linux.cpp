// SPDX-License-Identifier: GPL-3.0-or-later
// SO_BINDTODEVICE, IP_PKTINFO and SO_RCVBUFFORCE are Linux's. Windows needs none of the first two:
// a socket bound to a unicast address hears the broadcasts to its port there and sends from that
// address, so bindEndpoint is QUdpSocket::bind and sendFrom is writeDatagram; the large receive
// buffer is Qt's ReceiveBufferSizeSocketOption alone.
#include "LocalEndpoint.h"

#include <QNetworkInterface>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace p7 {

namespace {

QString where(const QHostAddress& localIP, quint16 port)
{
    return QStringLiteral("%1:%2").arg(localIP.toString()).arg(port);
}

// The interface that holds address, or an invalid one.
QNetworkInterface interfaceOf(const QHostAddress& address)
{
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all)
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip() == address)
                return iface;
    return {};
}

bool isPrivilegeError(int error)
{
    return error == EACCES || error == EPERM;
}

std::optional<EndpointError> bindOnInterface(QUdpSocket& socket, const QHostAddress& localIP,
                                             quint16 port)
{
    const QNetworkInterface iface = interfaceOf(localIP);
    if (!iface.isValid())
        return EndpointError{QStringLiteral("%1 is not an address of this computer").arg(localIP.toString())};

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return EndpointError{QStringLiteral("cannot create a socket: %1").arg(std::strerror(errno))};
    auto failWith = [&](const QString& what) {
        const int error = errno;
        ::close(fd);
        return EndpointError{QStringLiteral("cannot bind %1 on %2: %3")
                                 .arg(where(localIP, port), what, std::strerror(error)),
                             isPrivilegeError(error)};
    };
    const QByteArray name = iface.name().toLocal8Bit();
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(), name.size()) != 0)
        return failWith(iface.name());
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return failWith(iface.name());
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return failWith(iface.name());
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        ::close(fd);
        return EndpointError{QStringLiteral("cannot use the socket of %1: %2")
                                 .arg(where(localIP, port), socket.errorString())};
    }
    return std::nullopt;
}
bool sendWithSource(int fd, const QByteArray& datagram, const QHostAddress& localIP,
                    const QHostAddress& to, quint16 port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(to.toIPv4Address());
    peer.sin_port = htons(port);
    iovec iov{const_cast<char*>(datagram.constData()), static_cast<std::size_t>(datagram.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &peer;
    msg.msg_namelen = sizeof peer;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = IPPROTO_IP;
    cmsg->cmsg_type = IP_PKTINFO;
    cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(localIP.toIPv4Address());
    std::memcpy(CMSG_DATA(cmsg), &info, sizeof info);
    ssize_t sent;
    do
        sent = ::sendmsg(fd, &msg, 0);
    while (sent < 0 && errno == EINTR);
    return sent == datagram.size();
}

}  // namespace

std::optional<EndpointError> bindEndpoint(QUdpSocket& socket, const QHostAddress& localIP,
                                          quint16 port, bool receiveBroadcast)
{
    if (localIP.protocol() != QAbstractSocket::IPv4Protocol)
        return EndpointError{QStringLiteral("\"%1\" is not a local IPv4 address").arg(localIP.toString())};
    // Nothing is broadcast on loopback, and a loopback address (a demo's own 127.x) need not be
    // an interface's address: it is bound as it stands, so the socket takes nothing else.
    if (receiveBroadcast && !localIP.isLoopback())
        return bindOnInterface(socket, localIP, port);
    if (socket.bind(localIP, port, QAbstractSocket::DontShareAddress))
        return std::nullopt;
    return EndpointError{QStringLiteral("cannot bind %1: %2").arg(where(localIP, port), socket.errorString()),
                         socket.error() == QAbstractSocket::SocketAccessError};
}

bool sendFrom(QUdpSocket& socket, const QByteArray& datagram, const QHostAddress& localIP,
              const QHostAddress& to, quint16 port, QString* error)
{
    bool sent = false;
    QString why;
    if (socket.localAddress() != localIP) {
        // A wildcard binding names its source per datagram (IP_PKTINFO), so it is localIP even
        // where localIP is not the first address of its interface.
        sent = sendWithSource(static_cast<int>(socket.socketDescriptor()), datagram, localIP, to, port);
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        sent = socket.writeDatagram(datagram, to, port) == datagram.size();
        why = socket.errorString();
    }
    if (!sent && error)
        *error = QStringLiteral("cannot send to %1:%2 from %3: %4")
                     .arg(to.toString()).arg(port).arg(localIP.toString(), why);
    return sent;
}

bool forceReceiveBuffer(QUdpSocket& socket, int bytes)
{
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0;
}

}  // namespace p7
