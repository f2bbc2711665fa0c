// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the window may start a firmware upgrade of a module: not of one on none of the PC's
// segments (one found by an address search beyond a router), whose boot loader asks for its
// image by broadcast, which no router passes.
#pragma once

#include "Module.h"

class QWidget;

namespace p7 {

class LogPane;
class TUdpSvr;

// Refuses the upgrade of such a module before anything is sent: a red line in the operation log
// and a message box (dlg_UpgradeOffSegment) say why and what to do. True when refused.
bool RefuseOffSegmentUpgrade(const Module& module, const TUdpSvr* udp, LogPane* logs, QWidget* window);

}  // namespace p7
