// SPDX-License-Identifier: GPL-3.0-or-later
// The four endpoints of the upgrade (wake, BOOTP, TFTP, transfer) on one PC address, and which
// attempt each datagram belongs to. An attempt alone on them gets everything that arrives, as a
// single upgrade always did. Several attempts at once share them: a BOOTP request goes to the
// attempt whose target has its hardware address, a read request, an acknowledgement or an error
// to the attempt whose target sent it, so that blocks, resends and verdicts are never crossed.
#pragma once

#include "UpgradePackets.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;

namespace p7 {

class UpgradeEngine;

class UpgradeEndpoints : public QObject {
    Q_OBJECT
public:
    enum Endpoint { Wake, Bootp, Tftp, Transfer, Count };

    explicit UpgradeEndpoints(QObject* parent = nullptr);
    ~UpgradeEndpoints() override;

    // Serves engine's attempt, binding the ports when it is the first. The error text (with
    // what to do about a privileged port) when they cannot be bound, or when another attempt
    // here already serves the same module address: its answers could not be told apart.
    std::optional<QString> attach(UpgradeEngine* engine, const QHostAddress& local,
                                  const upgrade::UpgradePortMap& ports);
    // The attempt is no longer served; the ports are closed with the last one.
    void detach(UpgradeEngine* engine);

    QUdpSocket* socket(Endpoint endpoint) const { return sockets_[endpoint]; }
    int sessionCount() const { return int(sessions_.size()); }

private:
    std::optional<QString> open(const QHostAddress& local, const upgrade::UpgradePortMap& ports);
    void close();
    void readPending(Endpoint endpoint);
    void deliver(Endpoint endpoint, const QByteArray& data, const QHostAddress& sender, quint16 senderPort);

    std::array<QUdpSocket*, Count> sockets_{};
    QHostAddress local_;
    std::vector<UpgradeEngine*> sessions_;
};

// One set of endpoints per PC address, for the attempts of a queue that run at once.
class UpgradeEndpointPool {
public:
    UpgradeEndpoints& at(const QString& localIP);

private:
    std::map<QString, std::unique_ptr<UpgradeEndpoints>> endpoints_;
};

}  // namespace p7
