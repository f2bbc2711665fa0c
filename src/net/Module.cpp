// SPDX-License-Identifier: GPL-3.0-or-later
#include "Module.h"

#include "CommandPorts.h"
#include "GbkCodec.h"

namespace p7 {

// Derives a module's display texts and its configurable flag from the stored fields at each call;
// the name's raw bytes stay as they were received.
bool Module::configurable() const
{
    return IsConfigurableKind(kind);
}

QString Module::macText() const
{
    return QString::fromStdString(mac.text());
}

QString Module::compactMac() const
{
    return QString::fromStdString(mac.compact());
}

QString Module::nameText() const
{
    return QString::fromStdString(GbkToUtf8Lossy(name));
}

}  // namespace p7
