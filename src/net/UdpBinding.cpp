#include "UdpBinding.h"

#include <QNetworkInterface>
#include <QUdpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <mstcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace p7 {

namespace {

// Room for a burst of replies from many modules answering one search at once.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

QString interfaceOf(const QHostAddress& address)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces)
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip() == address)
                return iface.name();
    return {};
}

}  // namespace

UdpBinding::UdpBinding(int index, const QString& address, QObject* parent)
    : QObject(parent), index_(index), address_(address)
{
}

UdpBinding::~UdpBinding()
{
    close();
}

bool UdpBinding::isOpen() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

void UdpBinding::close()
{
    if (!socket_)
        return;
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

#ifdef Q_OS_WIN

bool UdpBinding::open()
{
    close();
    const QHostAddress local(address_);
    if (local.protocol() != QAbstractSocket::IPv4Protocol) {
        error_ = QStringLiteral("not an IPv4 address: %1").arg(address_);
        return false;
    }
    // A Windows socket bound to a unicast address also receives broadcasts to its port.
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(local, 0)) {
        error_ = socket_->errorString();
        close();
        return false;
    }
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    port_ = socket_->localPort();
    connect(socket_, &QUdpSocket::readyRead, this, &UdpBinding::readPending);
    return true;
}

bool UdpBinding::connResetOff()
{
    if (!isOpen())
        return false;
    BOOL report = FALSE;
    DWORD returned = 0;
    return WSAIoctl(static_cast<SOCKET>(socket_->socketDescriptor()), SIO_UDP_CONNRESET, &report,
                    sizeof report, nullptr, 0, &returned, nullptr, nullptr) == 0;
}

bool UdpBinding::sendTo(std::span<const std::uint8_t> bytes, const QHostAddress& peer,
                        std::uint16_t peerPort)
{
    if (!isOpen())
        return false;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    return socket_->writeDatagram(data, peer, peerPort) == data.size();
}

#else

bool UdpBinding::open()
{
    close();
    const QHostAddress local(address_);
    if (local.protocol() != QAbstractSocket::IPv4Protocol) {
        error_ = QStringLiteral("not an IPv4 address: %1").arg(address_);
        return false;
    }
    const QString device = interfaceOf(local);
    if (device.isEmpty()) {
        error_ = QStringLiteral("no interface holds %1").arg(address_);
        return false;
    }
    // Bound to the wildcard address so that broadcasts to our port arrive, and to the device so
    // that only those of this address's interface do.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    auto fail = [&](const char* what) {
        error_ = QStringLiteral("%1 on %2: %3")
                     .arg(QLatin1String(what), device, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    };
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return fail("SO_BROADCAST");
    const QByteArray name = device.toLocal8Bit();
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                     static_cast<socklen_t>(name.size())) != 0)
        return fail("SO_BINDTODEVICE");
    // A larger buffer is asked for, past the system's limit where we may (CAP_NET_ADMIN);
    // otherwise the limit keeps it smaller, which is not an error.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBufferBytes, sizeof ReceiveBufferBytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return fail("bind");
    sockaddr_in bound{};
    socklen_t boundLen = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0)
        return fail("getsockname");
    socket_ = new QUdpSocket(this);
    if (!socket_->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        error_ = socket_->errorString();
        delete socket_;
        socket_ = nullptr;
        ::close(fd);
        return false;
    }
    port_ = ntohs(bound.sin_port);
    connect(socket_, &QUdpSocket::readyRead, this, &UdpBinding::readPending);
    return true;
}

bool UdpBinding::connResetOff()
{
    return isOpen();
}

bool UdpBinding::sendTo(std::span<const std::uint8_t> bytes, const QHostAddress& peer,
                        std::uint16_t peerPort)
{
    if (!isOpen())
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(peer.toIPv4Address());
    to.sin_port = htons(peerPort);
    iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // The source address of a wildcard socket is the binding's own, not the interface's first.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = IPPROTO_IP;
    cmsg->cmsg_type = IP_PKTINFO;
    cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(QHostAddress(address_).toIPv4Address());
    std::memcpy(CMSG_DATA(cmsg), &info, sizeof info);
    ssize_t sent;
    do
        sent = ::sendmsg(static_cast<int>(socket_->socketDescriptor()), &msg, 0);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(bytes.size());
}

#endif

void UdpBinding::readPending()
{
    // A handler may close this binding (a new search rebuilds them); stop reading then.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid())
            break;
        emit received(datagram);
    }
}

}  // namespace p7
