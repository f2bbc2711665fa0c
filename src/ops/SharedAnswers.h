// SPDX-License-Identifier: GPL-3.0-or-later
// Which modules of a search cannot be told apart by the network: several modules answering from
// one address on one binding (every box fresh from the factory has the same address), and one
// MAC answering from several addresses (two modules under one MAC: a command to it reaches
// both). The device list marks those rows and p7ctl's search says so; answers are added one by
// one as they arrive.
#pragma once

#include "Module.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace p7 {

class SharedAnswers {
public:
    void clear();
    // One search answer (the same module answering twice changes nothing).
    void add(const Module& module);

    // How many modules (distinct MACs) answer from the module's address on its binding: 1 alone.
    int modulesAt(const Module& module) const;
    // From how many addresses the module's MAC answers: 1 alone.
    int addressesOf(const Module& module) const;
    bool sharesAddress(const Module& module) const { return modulesAt(module) > 1; }
    bool sharesMac(const Module& module) const { return addressesOf(module) > 1; }
    // The addresses the module's MAC answers from, in the order first heard.
    QStringList addressesOfMac(const Module& module) const { return addressesOf_.value(module.mac.key()); }
    // How many addresses more than one module answers from.
    int sharedAddressCount() const { return sharedAddresses_; }

    // The key by which answers from one address on one binding are told apart from others.
    static QString addressKey(const Module& module);

private:
    QHash<QString, QSet<quint64>> macsAt_;       // by addressKey
    QHash<quint64, QStringList> addressesOf_;  // by MAC key: answer addresses
    int sharedAddresses_ = 0;
};

// A write to a MAC that several modules answer under reaches all of them, and every network write
// carries the base block (address, name, login, MAC): each would take the one identity. Why it is
// refused before anything is sent, in the program's language, for the window's save and p7ctl's
// writes alike; empty when the MAC answers from one address.
QString SharedMacWriteRefusal(const SharedAnswers& shared, const Module& module);

}  // namespace p7
