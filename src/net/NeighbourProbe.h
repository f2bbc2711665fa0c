// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a host on the LAN answers for an address, asked without privileges before an address
// is given to a module. On Linux (NeighbourProbe_linux.cpp): one empty datagram to each address
// makes the kernel resolve it, and the kernel's neighbour table (/proc/net/arp) tells, a moment
// later, which addresses a host answered for. A Windows build would ask SendARP for each address
// (iphlpapi, no privileges needed) instead.
//
// Only addresses on the segment of one of the PC's networks are asked (resolution means nothing
// beyond it), never loopback ones; the others count as not answered.
#pragma once

#include "Ipv4.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <vector>

namespace p7 {

class NeighbourProbe : public QObject {
    Q_OBJECT
public:
    // How long the kernel is given to resolve the addresses (its first try takes about a second).
    static constexpr int DefaultWaitMs = 1200;

    explicit NeighbourProbe(QObject* parent = nullptr);
    ~NeighbourProbe() override;

    void setWaitMs(int ms) { waitMs_ = ms; }
    // Asks for the addresses (as values) that lie on one of networks; finished follows once,
    // also when none could be asked. A probe asks one set of addresses at a time.
    virtual void probe(const QList<quint32>& addresses, const std::vector<Ipv4Subnet>& networks);
    // Whether this platform can ask at all.
    static bool available();

signals:
    // The addresses a host answered for.
    void finished(const QSet<quint32>& answered);

protected:
    // The platform's part: start asking (send), then read what answered.
    static bool send(quint32 address);
    static QSet<quint32> answeredAmong(const QSet<quint32>& asked);

private:
    QTimer timer_;
    QSet<quint32> asked_;
    int waitMs_ = DefaultWaitMs;
};

}  // namespace p7
