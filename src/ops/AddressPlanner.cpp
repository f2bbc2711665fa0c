// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressPlanner.h"

#include <QTimer>

namespace p7 {

// Alternates between two steps: round() plans from use_ and sends the probe the addresses not
// asked before, and the probe's finished signal adds what answered to use_ and starts the next
// round. The emit of ready ends it; probed_ and rounds_ keep it from going on for ever.
AddressPlanner::AddressPlanner(Maker make, AddressUse use, NeighbourProbe* probe, std::vector<Ipv4Subnet> networks,
                               QObject* parent)
    : QObject(parent), make_(std::move(make)), use_(std::move(use)), probe_(probe), networks_(std::move(networks))
{
    if (probe_)
        connect(probe_, &NeighbourProbe::finished, this, [this](const QSet<quint32>& answered) {
            use_.lanAnswers.unite(answered);
            round();
        });
}

void AddressPlanner::start()
{
    // Never from inside the call: the caller connects ready first.
    QTimer::singleShot(0, this, &AddressPlanner::round);
}

void AddressPlanner::round()
{
    AddressPlan plan = make_(use_);
    const QList<quint32> ask = plan.unprobed(probed_);
    if (!probe_ || ask.isEmpty() || rounds_ >= MaxRounds) {
        emit ready(plan);
        return;
    }
    ++rounds_;
    // Marked before the answer comes, so an address that stays silent is not asked again.
    for (quint32 a : ask)
        probed_.insert(a);
    probe_->probe(ask, networks_);
}

}  // namespace p7
