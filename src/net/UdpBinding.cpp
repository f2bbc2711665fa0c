// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpBinding.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"

#include <QUdpSocket>
#include <QVariant>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <mstcpip.h>
#endif

namespace p7 {

namespace {

// Room for a burst of replies from many modules answering one search at once.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

// A larger buffer is asked for, past the system's limit where we may (CAP_NET_ADMIN); otherwise
// the limit keeps it smaller, which is not an error.
void askForLargeReceiveBuffer(QUdpSocket& socket)
{
    if (forceReceiveBuffer(socket, ReceiveBufferBytes))
        return;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(ReceiveBufferBytes));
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

QHostAddress UdpBinding::boundAddress() const
{
    return isOpen() ? socket_->localAddress() : QHostAddress();
}

bool UdpBinding::open()
{
    close();
    const QHostAddress local(address_);
    socket_ = new QUdpSocket(this);
    if (auto error = bindEndpoint(*socket_, local, 0, true)) {
        error_ = error->text;
        close();
        return false;
    }
    askForLargeReceiveBuffer(*socket_);
    port_ = socket_->localPort();
    connect(socket_, &QUdpSocket::readyRead, this, &UdpBinding::readPending);
    return true;
}

bool UdpBinding::connResetOff()
{
    if (!isOpen())
        return false;
#ifdef Q_OS_WIN
    BOOL report = FALSE;
    DWORD returned = 0;
    return WSAIoctl(static_cast<SOCKET>(socket_->socketDescriptor()), SIO_UDP_CONNRESET, &report,
                    sizeof report, nullptr, 0, &returned, nullptr, nullptr) == 0;
#else
    return true;  // an unconnected socket here never reports port-unreachable
#endif
}

bool UdpBinding::sendTo(std::span<const std::uint8_t> bytes, const QHostAddress& peer,
                        std::uint16_t peerPort)
{
    if (!isOpen())
        return false;
    return sendFrom(*socket_, toQByteArray(bytes), QHostAddress(address_), peer, peerPort, nullptr);
}

void UdpBinding::readPending()
{
    // A handler may close this binding (a new search rebuilds them); stop reading then. Under a
    // flood the queue never runs dry, so reading on until it does would keep the event loop from
    // its timers and the other bindings: after a batch the rest waits for the next turn, when
    // the socket, still readable, signals again. (Reading only here matters: Qt signals a UDP
    // socket again only after a read that follows the signal, so a signal whose datagrams were
    // taken elsewhere would leave the socket silent.)
    for (int n = 0; n < ReadBatch && socket_ && socket_->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid())
            break;
        emit received(datagram);
    }
}

}  // namespace p7
