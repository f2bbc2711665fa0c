// SPDX-License-Identifier: GPL-3.0-or-later
// A bare name is a device under /dev, and access(2) tells whether the mode bits let this user
// in. Windows refuses a COM port only while another program has it: heldElsewhere is always true
// there, with no group.
#include "PortAccess.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace p7 {

PortRefusal ExplainPortRefusal(const QString& portName)
{
    const QString path = portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    PortRefusal why;
    why.heldElsewhere = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    const QFileInfo device(path);
    if (!why.heldElsewhere && device.exists())
        why.group = device.group();
    return why;
}

}  // namespace p7
