// SPDX-License-Identifier: GPL-3.0-or-later
// One binding of the UDP service: a socket for one local IPv4 address on a port the system
// chooses. It receives what a module sends to that port by unicast to the address and by
// broadcast on the address's interface (a module configured for another subnet can only answer
// by broadcast), and what it sends leaves by that interface with the address as source.
#pragma once

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>

#include <cstdint>
#include <span>

class QUdpSocket;

namespace p7 {

class UdpBinding : public QObject {
    Q_OBJECT
public:
    // Datagrams handled in one turn of the event loop before the rest wait for the next turn.
    static constexpr int ReadBatch = 64;

    UdpBinding(int index, const QString& address, QObject* parent = nullptr);
    ~UdpBinding() override;

    // Binds the socket; false with a reason in errorText() when it cannot.
    [[nodiscard]] bool open();
    void close();
    bool isOpen() const;

    int index() const { return index_; }
    const QString& address() const { return address_; }
    std::uint16_t port() const { return port_; }
    // The address the socket is bound to: the wildcard where it takes broadcasts on an
    // interface, the address itself on loopback; null while closed.
    QHostAddress boundAddress() const;
    const QString& errorText() const { return error_; }

    // Switches off the reporting of ICMP port-unreachable as an error on the next receive.
    // Linux never reports it on an unconnected socket, so there it only checks the socket.
    [[nodiscard]] bool connResetOff();

    // Sends one datagram from this binding's address; false when it did not leave whole.
    [[nodiscard]] bool sendTo(std::span<const std::uint8_t> bytes, const QHostAddress& peer,
                              std::uint16_t peerPort);

signals:
    // One per datagram, in arrival order.
    void received(const QNetworkDatagram& datagram);

private:
    void readPending();

    int index_;
    QString address_;
    std::uint16_t port_ = 0;
    QUdpSocket* socket_ = nullptr;
    QString error_;
};

}  // namespace p7
