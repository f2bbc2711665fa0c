// SPDX-License-Identifier: GPL-3.0-or-later
// Makes an address plan and checks its addresses with the neighbour probe: the plan is made,
// the addresses it would give that were not asked yet are asked, and the plan is made again
// with what answered, until it gives no address that was not asked. The window's preview and
// p7ctl assign both wait for it.
#pragma once

#include "AddressPlan.h"
#include "NeighbourProbe.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace p7 {

class AddressPlanner : public QObject {
    Q_OBJECT
public:
    // A plan from what the network is known to hold (make is PlanRange or PlanFromRows bound to
    // its input). The probe may be null: no address is asked then.
    using Maker = std::function<AddressPlan(const AddressUse& use)>;
    AddressPlanner(Maker make, AddressUse use, NeighbourProbe* probe, std::vector<Ipv4Subnet> networks,
                   QObject* parent = nullptr);
    // The makers both front ends use: a range for the modules, or a plan's rows acting on the
    // chosen modules alone (none: on whoever its rows name), in the order asked.
    static Maker fromRange(std::vector<Module> modules, AddressSettings settings, PlanOrder order);
    static Maker fromRows(std::vector<PlanRow> rows, std::optional<std::vector<Module>> chosen,
                          AddressSettings settings, PlanOrder order);

    // The plan from what is known now, without asking anything (the preview while it asks).
    AddressPlan planNow() const { return make_(use_); }
    void start();
    // Rounds of asking before the plan is taken as it stands.
    static constexpr int MaxRounds = 8;

signals:
    void ready(const p7::AddressPlan& plan);

private:
    void round();

    Maker make_;
    AddressUse use_;
    QPointer<NeighbourProbe> probe_;
    std::vector<Ipv4Subnet> networks_;
    QSet<quint32> probed_;
    int rounds_ = 0;
};

}  // namespace p7

Q_DECLARE_METATYPE(p7::AddressPlan)
