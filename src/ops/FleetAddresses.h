// SPDX-License-Identifier: GPL-3.0-or-later
// The addresses a desired-settings file gives, checked before a single datagram: every module's
// StaticIP is one it can hold (with the mask and gateway its entry names), no two modules get one
// address, the shared part gives none (it would give all of them the same), and none is the
// address another module already answers from.
#pragma once

#include "AddressRules.h"
#include "FleetFile.h"
#include "Module.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace p7 {

// The shared part's grouped fields: a StaticIP there is refused.
std::optional<QString> sharedAddressRefusal(const QJsonObject& sharedFields);

// The entries' addresses. scope empty: the file alone, before the scope is known (the loopback
// rule waits); found: the modules a search found, whose addresses no other module may take, nor
// this computer's (pc).
std::optional<QString> fleetAddressRefusal(const FleetFile& file, std::optional<AddressScope> scope,
                                           const std::vector<Module>& found = {},
                                           const std::vector<Ipv4Address>& pc = {});
// Every refusal of them, in the order of the entries; the one above is the first.
QStringList fleetAddressRefusals(const FleetFile& file, std::optional<AddressScope> scope,
                                 const std::vector<Module>& found = {}, const std::vector<Ipv4Address>& pc = {});

// Whether an entry gives a StaticIP (then the modules found are asked about first).
bool givesAddresses(const FleetFile& file);

// The new addresses a LAN host may already answer for (as values): those the file gives to a
// module not already answering from them.
QList<quint32> addressesToProbe(const FleetFile& file, const std::vector<Module>& found);
// The first of them a host answered for, in words; empty when none did.
std::optional<QString> lanHostRefusal(const FleetFile& file, const QSet<quint32>& answered);

}  // namespace p7
