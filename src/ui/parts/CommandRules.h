// SPDX-License-Identifier: GPL-3.0-or-later
// What a command of the main window may do, decided from the device list's selected module and
// the page's source. No widgets here, so the rules
// are tested on their own and the window only carries them out.
#pragma once

#include "Module.h"
#include "ModuleRequest.h"
#include "Unit_Public.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace p7 {


// What a click on a row does.
enum class ReadCommand {
    None,          // nothing more than the read line
    Incompatible,  // a module of another family: the pane hides, a red line says so
    Read,          // the read command to ReadPort()
};
ReadCommand ReadCommandFor(int kind);

// Whose parameters the pane's page shows: the module whose reply filled it, and that reply's
// bytes, on top of which a save builds its blocks. Kept by the window, not taken from the
// UDP service's last reply, so a reply of another module in between cannot leak into a write.
struct PageSource {
    enum class Channel { None, Network, Serial };
    Channel channel = Channel::None;
    int kind = KindNone;     // KindXB or KindXC for a network read; KindXB or KindXA over serial
    MacAddress mac;          // network: the module the page was read from
    QString peerIP;          // network: the address the reply came from
    Bytes paramReply;        // XB, XC: the base and port blocks of the reply (or the blocks last written)
    std::optional<Bytes> cloudReply;  // network XB: the module's 50-byte cloud reply
};

// The page shows the parameters the module sent over the network.
bool PageIsFromRow(const PageSource& source, const Module& row);

// The five save buttons: btn_XASet, btn_XBNetSet and btn_XCNetSet over the network, btn_ComSet
// (XA and XC) and btn_XBComSet over the serial line.
enum class SaveButton { XANet, XBNet, XCNet, XASerial, XBSerial };

enum class NetworkSave {
    NoTarget,          // no row selected: the red no-target line, the pane hidden
    Nothing,           // kind and button do not match: nothing at all
    NotFromThisModule, // the page does not show this module's reply: nothing sent, a red line
    Go,
};
// What a network save button may do for the selected row.
NetworkSave CheckNetworkSave(SaveButton button, const std::optional<Module>& row,
                             const PageSource& source);

// A serial save sends only what a serial read put on the page: btn_ComSet the XA page,
// btn_XBComSet the XB page.
bool SerialSaveAllowed(SaveButton button, const PageSource& source);

// The module's web page: the web port the page shows when the page holds this row's module,
// else port 80.
QString WebAddress(const Module& row, const PageSource& source, const QString& pageWebPort);

}  // namespace p7
