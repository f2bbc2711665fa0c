// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers of the window tests: finding controls by objectName and waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <functional>

#include "EventLoopWait.h"
#include "Unit_Public.h"
#include "WindowParts.h"

class QSignalSpy;

namespace p7 {
class TFrm_Main;
class TUdpSvr;
}

namespace uitest {

// The descendant of root with that objectName; fails the test when there is none.
template <typename T>
T* child(const QObject* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    if (!found)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name.toStdString();
    return found;
}

using p7test::waitFor;

// Binds the service in a loopback subnet of its own (127.1xx.y.0/24), so commands the window
// sends go out there and nowhere else.
void bindInLoopback(p7::TUdpSvr& udp);

// The read commands among the datagrams a spy on the service's OnRawSent caught.
int readsIn(const QSignalSpy& sent);

// A datagram to the window's first binding from a module at moduleIP (a loopback address), as a
// module answers; a verdict so counts for the request awaiting that module's answer.
void answerFrom(p7::TFrm_Main& w, const QString& moduleIP, const p7::Bytes& datagram);
// The module refuses the login: FF 01 code 50.
void refuseLoginFrom(p7::TFrm_Main& w, const QString& moduleIP, std::uint8_t code = p7::CmdReadParam);

// The selected row's module answers the read the window awaits, as the UDP service hands the
// reply (130 bytes of zeros behind the records, as a module that keeps nothing else).
void answerRead(p7::TFrm_Main& w, const p7::TBaseParam& base, const p7::TPortParam& port,
                int kind = p7::KindXB);

// Opens the device menu as a right-click on the list does (the items enabled for what is
// selected; the module read unless its page is shown) and clicks the item. An item the user could
// not click there fails the test.
void clickDeviceMenuItem(p7::TFrm_Main& w, const char* item);
// The right-click alone: the device menu opened (and closed again), its items enabled as then.
void openDeviceMenu(p7::TFrm_Main& w);

}  // namespace uitest
