// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include "CommandRules.h"
#include "DeviceListView.h"
#include "SaveController.h"
#include "Unit_Main.h"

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


void bindInLoopback(p7::TUdpSvr& udp)
{
    const QString subnet = QStringLiteral("127.%1.%2.").arg(100 + QRandomGenerator::global()->bounded(100))
                               .arg(QRandomGenerator::global()->bounded(256));
    udp.setScope(p7::LoopbackScope((subnet + "1").toStdString(), (subnet + "255").toStdString()));
    udp.RefreshBindings();
    EXPECT_EQ(udp.bindingCount(), 1);
}

void answerRead(p7::TFrm_Main& w, const p7::TBaseParam& base, const p7::TPortParam& port, int kind)
{
    const auto row = p7::TargetOf(w.deviceList()->selectedDevice());
    ASSERT_TRUE(row) << "no row selected";
    p7::ParamReply reply;
    reply.base = base;
    reply.port = port;
    reply.bytes = p7::Bytes(p7::ParamReplyLen, 0);
    reply.peer = row->ip;
    reply.kind = kind;
    w.saves()->UdpReadReply(w.saves()->pendingRead(), p7::ModuleTargetOf(*row), reply);
}

}  // namespace uitest
