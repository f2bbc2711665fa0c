// SPDX-License-Identifier: GPL-3.0-or-later
// Modules as a search would report them, for tests that hand requests to the engine directly.
#pragma once

#include "Module.h"

#include <QString>

namespace p7test {

// The module at ip (which it answers from) with that MAC and kind, reached from the binding at
// local by the broadcast address given (or by its own address when that is empty).
inline p7::Module moduleAt(const QString& ip, const QString& mac, int kind, const QString& local,
                           const QString& broadcast = {})
{
    p7::Module m;
    m.ip = ip;
    m.sender = ip;
    m.mac = p7::MacAddress::parse(mac.toStdString()).value_or(p7::MacAddress());
    m.kind = kind;
    m.version = kind == p7::KindNone ? 2001 : 2005;
    m.route = {local, broadcast.isEmpty() ? ip : broadcast};
    return m;
}

}  // namespace p7test
