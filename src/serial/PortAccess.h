// SPDX-License-Identifier: GPL-3.0-or-later
// Why a serial port that exists refused to open, where the system can tell: another program
// holds it, or it is not this user's to open (the group that owns it says which to join).
#pragma once

#include <QString>

namespace p7 {

struct PortRefusal {
    bool heldElsewhere = false;  // this user may open it: another program has it
    QString group;               // else the group that owns the device, when known
};

// For a port that failed to open with a permission error; portName as Qt's port list names it
// (a bare name or a path).
PortRefusal ExplainPortRefusal(const QString& portName);

}  // namespace p7
