// SPDX-License-Identifier: GPL-3.0-or-later
// The data-stream log on standard error (--hex): every datagram and frame as its header line,
// its length line and its bytes in hex, passwords masked as the window's log masks them.
#pragma once

namespace p7 {
class TUdpSvr;
}

namespace p7ctl {

void attachHexLog(p7::TUdpSvr& udp);

}  // namespace p7ctl
