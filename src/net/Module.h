// SPDX-License-Identifier: GPL-3.0-or-later
// A module as a search found it, and the route by which the PC reaches it. The device list shows
// it, p7ctl prints it, and every request to it carries it: one type for both front ends.
#pragma once

#include "MacAddress.h"
#include "Unit_Public.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <string>

namespace p7 {

// How the PC reaches a module: the binding of the UDP service it answered on, named by the PC's
// address (which stays when the bindings are rebuilt), and where its datagrams go.
struct Route {
    QString local;        // the binding's address
    QString destination;  // the scope's broadcast address, or the module's own address
    bool operator==(const Route&) const = default;
};

struct Module {
    QString ip;        // the address its search reply reports
    QString sender;    // the address that reply came from: every answer of the module comes from it
    std::uint16_t senderPort = 0;  // the port it came from (0: not known): its verdicts come from it
    std::string name;  // raw GBK bytes, as the module sent them
    MacAddress mac;
    int version = 0;
    int kind = KindNone;
    Route route;
    QString site;      // the named site whose range found it; empty: the PC's own networks

    // A kind this program configures (XB, XC); older firmware is listed but not configured.
    bool configurable() const;
    // Reached by a datagram to its own address rather than by the broadcast.
    bool reachedByUnicast() const { return !route.destination.isEmpty() && route.destination == answerAddress(); }
    // The address its answers are matched by: the reply's sender, else the address it reports.
    const QString& answerAddress() const { return sender.isEmpty() ? ip : sender; }
    // Its reply names an address it does not answer from: a new address written, not in effect
    // yet. Empty when none.
    QString pendingAddress() const { return !sender.isEmpty() && !ip.isEmpty() && sender != ip ? ip : QString(); }
    QString macText() const;     // "00 11 AA BB CC 0F"
    QString compactMac() const;  // "0011AABBCC0F"
    QString nameText() const;    // the name decoded from GBK

    bool operator==(const Module&) const = default;
};

}  // namespace p7

Q_DECLARE_METATYPE(p7::Module)
