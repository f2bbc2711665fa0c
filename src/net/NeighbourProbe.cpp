// SPDX-License-Identifier: GPL-3.0-or-later
#include "NeighbourProbe.h"

#include <algorithm>

namespace p7 {

// Sends to the addresses that pass the segment check, then lets a single-shot timer run out before
// reading which were answered, so finished comes from the event loop and not from inside probe.
NeighbourProbe::NeighbourProbe(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const QSet<quint32> answered = answeredAmong(asked_);
        // Cleared before the signal, so a handler that calls probe again keeps its new set.
        asked_.clear();
        emit finished(answered);
    });
}

NeighbourProbe::~NeighbourProbe() = default;

void NeighbourProbe::probe(const QList<quint32>& addresses, const std::vector<Ipv4Subnet>& networks)
{
    asked_.clear();
    for (quint32 value : addresses) {
        const Ipv4Address a(value);
        const bool onSegment = std::any_of(networks.begin(), networks.end(), [&](const Ipv4Subnet& n) {
            return !n.address().isLoopback() && n.contains(a) && a != n.address();
        });
        if (onSegment && !a.isLoopback() && send(value))
            asked_.insert(value);
    }
    // Nothing asked: nothing to wait for.
    timer_.start(asked_.isEmpty() ? 0 : waitMs_);
}

}  // namespace p7
