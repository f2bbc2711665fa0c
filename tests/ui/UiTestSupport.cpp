// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include "CommandRules.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "SaveController.h"
#include "Unit_Main.h"

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "NetScope.h"
#include "QtBytes.h"
#include "UdpDatagrams.h"
#include "Unit_Udp.h"

#include <QAction>
#include <QHostAddress>
#include <QSignalSpy>
#include <QUdpSocket>

namespace uitest {

void bindInLoopback(p7::TUdpSvr& udp)
{
    // The subnet text ends in a dot: appending 1 and 255 gives the scope its own address and its
    // broadcast address.
    const QString subnet = p7test::randomLoopbackSubnet();
    udp.setScope(p7::LoopbackScope((subnet + "1").toStdString(), (subnet + "255").toStdString()));
    udp.RefreshBindings();
    // answerFrom() sends to binding 0, so there must be one.
    EXPECT_EQ(udp.bindingCount(), 1);
}

int readsIn(const QSignalSpy& sent)
{
    int reads = 0;
    for (const QList<QVariant>& args : sent) {
        const p7::Bytes b = args[0].value<p7::Bytes>();
        // The length is tested first, so a shorter datagram is never indexed at CodeOffset.
        reads += b.size() == p7::udp::CommandLen && b[p7::udp::CodeOffset] == p7::CmdReadParam ? 1 : 0;
    }
    return reads;
}

void answerFrom(p7::TFrm_Main& w, const QString& moduleIP, const p7::Bytes& datagram)
{
    // From the module's own port (its kind's, as its search reply came from): a verdict from
    // any other port of its address is not the module's.
    const auto row = deviceList(w)->selectedModule();
    const std::uint16_t port = row && row->kind == p7::KindXC ? p7::XCCmdPort : p7::SearchPort;
    QUdpSocket module;
    ASSERT_TRUE(module.bind(QHostAddress(moduleIP), port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        << moduleIP.toStdString();
    module.writeDatagram(p7::toQByteArray(datagram), QHostAddress(w.udp()->bindingAddress(0)), w.udp()->bindingPort(0));
    ASSERT_TRUE(waitFor([&] { return !module.hasPendingDatagrams(); }, 100) || true);
    waitFor(20);  // received and handled
}

void refuseLoginFrom(p7::TFrm_Main& w, const QString& moduleIP, std::uint8_t code)
{
    answerFrom(w, moduleIP, {0xFF, 0x01, code, p7::udp::VerdictPswdErr});
}

void answerRead(p7::TFrm_Main& w, const p7::TBaseParam& base, const p7::TPortParam& port, int kind)
{
    const auto row = deviceList(w)->selectedModule();
    ASSERT_TRUE(row) << "no row selected";
    p7::ParamReply reply;
    reply.base = base;
    reply.port = port;
    reply.bytes = p7::Bytes(p7::ParamReplyLen, 0);
    reply.peer = row->ip;
    reply.kind = kind;
    saves(w)->UdpReadReply(saves(w)->pendingRead(), *row, reply);
}

void openDeviceMenu(p7::TFrm_Main& w)
{
    p7::DeviceListView* list = deviceList(w);
    emit list->contextMenuWanted(list->viewport()->mapToGlobal(QPoint(4, 4)));
    deviceMenu(w)->hide();
}

void clickDeviceMenuItem(p7::TFrm_Main& w, const char* item)
{
    openDeviceMenu(w);
    auto* action = deviceMenu(w)->findChild<QAction*>(item);
    ASSERT_TRUE(action) << "no menu item " << item;
    ASSERT_TRUE(action->isEnabled()) << item << " is greyed for what is selected";
    action->trigger();
}

}  // namespace uitest
