// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback subnet for a test's own modules and PC: "127.1xx.y." (the host part to be added), one
// no other test of this machine is likely to use at the same time.
#pragma once

#include <QRandomGenerator>
#include <QString>

namespace p7test {

inline QString randomLoopbackSubnet()
{
    return QStringLiteral("127.%1.%2.").arg(100 + QRandomGenerator::global()->bounded(100))
        .arg(QRandomGenerator::global()->bounded(256));
}

}  // namespace p7test
