// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include "EventLoopWait.h"
#include "NetScope.h"
#include "Unit_Udp.h"

#include <QRandomGenerator>

namespace uitest {

bool waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    return p7test::runUntil(cond, timeoutMs);
}

void settle(int ms)
{
    p7test::runFor(ms);
}

}  // namespace uitest

namespace uitest {

void bindInLoopback(p7::TUdpSvr& udp)
{
    const QString subnet = QStringLiteral("127.%1.%2.").arg(100 + QRandomGenerator::global()->bounded(100))
                               .arg(QRandomGenerator::global()->bounded(256));
    udp.setScope(p7::LoopbackScope((subnet + "1").toStdString(), (subnet + "255").toStdString()));
    udp.RefreshBindings();
    EXPECT_EQ(udp.bindingCount(), 1);
}

}  // namespace uitest
