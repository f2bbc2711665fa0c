// SPDX-License-Identifier: GPL-3.0-or-later
// Simulated XB and XC modules on UDP: any number of them share one socket per protocol port
// (1500 and 1901); a search reaches every module, a command only the module with its MAC, and
// each module answers from the port of its kind. "p7sim udp" and "p7sim demo" run it.
#pragma once

#include "UdpModule.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTextStream;
class QUdpSocket;

namespace p7sim {

class UdpSim : public QObject {
public:
    // statePath: where the modules' state is written after every change (empty: nowhere).
    UdpSim(std::vector<UdpModuleConfig> configs, QString statePath, QString bindAddress);
    ~UdpSim() override;

    // Each module answers from the address it reports (its current one), on a reply socket
    // bound to that address and the port of its kind (else from the shared socket); for a demo
    // on loopback, where every 127.x address is the machine's own. Modules of one address share
    // its socket, and datagrams sent to the address reach only them. Set before start().
    void setAnswerFromModuleAddress(bool on) { answerFromModuleAddress_ = on; }
    // Its listening address taken for itself alone: a second simulator (another demo started at
    // the same moment) cannot bind it too and takes another.
    void setExclusive(bool on) { exclusive_ = on; }
    // With the above: an address this host lacks is added to it (HostAddresses.h). Only for a
    // host of its own, such as a namespace of the network lab.
    void setAddMissingAddresses(bool on) { addMissingAddresses_ = on; }

    // Binds the two sockets; false with the reason on err.
    bool start(QTextStream& err);
    QJsonDocument state() const;
    // The module of this (own) MAC now runs a firmware that reports version.
    void setVersionOf(const std::array<std::uint8_t, 6>& mac, int version);

private:
    struct Pending {
        QUdpSocket* socket;
        QNetworkDatagram datagram;
    };

    // onlyFor: the address a datagram was sent to when it came to a module's own socket.
    void readFrom(QUdpSocket* socket, std::uint16_t localPort, const QString& onlyFor);
    bool reachable(const UdpModule& m, const QString& onlyFor) const;
    void queue(const UdpModule& m, const UdpReply& reply, const QNetworkDatagram& in);
    void ensureReplySockets(const UdpModule& m);
    QUdpSocket* replySocket(const QString& ip, std::uint16_t port, int prefixLength);
    QUdpSocket* otherPortSocket(const QString& ip);
    void flush();
    void writeStateNow();
    bool writeState(QTextStream& err);

    static constexpr int MaxFailures = 5000;
    static constexpr int StateRetryMs = 200;  // a state that could not be written (a full disk)
    static constexpr std::size_t MaxHeard = 200;

    std::vector<UdpModule> modules_;
    std::map<std::uint16_t, std::unique_ptr<QUdpSocket>> sockets_;
    // Per module address and answer port: the socket its replies leave from.
    std::map<std::pair<QString, std::uint16_t>, std::unique_ptr<QUdpSocket>> replySockets_;
    std::set<std::pair<QString, std::uint16_t>> unboundAddresses_;
    // Per module address: a socket on a port of the system's choice, for answers from another port.
    std::map<QString, std::unique_ptr<QUdpSocket>> otherPortSockets_;  // tried once, not this host's
    std::deque<Pending> pending_;
    std::deque<QJsonObject> heard_;  // the last datagrams received, whoever they were for
    QTimer retry_;
    QTimer stateTimer_;
    int failures_ = 0;
    std::int64_t repliesSent_ = 0;
    std::int64_t lastReplySentNs_ = 0;
    QString statePath_;
    QString bindAddress_;
    bool answerFromModuleAddress_ = false;
    bool exclusive_ = false;
    bool stateWarned_ = false;  // said once until the state is written again
    bool addMissingAddresses_ = false;
};

}  // namespace p7sim
