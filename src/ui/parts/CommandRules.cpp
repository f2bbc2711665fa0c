// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandRules.h"

#include "MacText.h"
#include "Unit_Public.h"

namespace p7 {

std::optional<RowTarget> TargetOf(const DeviceRow* row)
{
    if (!row)
        return std::nullopt;
    return RowTarget{row->ip, row->mac, QString::fromStdString(CompactMacText(row->mac.toStdString())),
                     row->kind, row->ipIndex};
}

ReadCommand ReadCommandFor(int kind)
{
    switch (kind) {
    case KindNone: return ReadCommand::Incompatible;
    case KindXB:
    case KindXC: return ReadCommand::Read;
    default: return ReadCommand::None;
    }
}

ModuleTarget ModuleTargetOf(const RowTarget& row)
{
    return {row.ip, row.compactMac, row.kind, row.ipIndex};
}

bool PageIsFromRow(const PageSource& source, const RowTarget& row)
{
    return source.channel == PageSource::Channel::Network && source.kind == row.kind &&
           !row.compactMac.isEmpty() && source.compactMac == row.compactMac;
}

NetworkSave CheckNetworkSave(SaveButton button, const std::optional<RowTarget>& row,
                             const PageSource& source)
{
    if (!row)
        return NetworkSave::NoTarget;
    const bool matches = (row->kind == KindXB && button == SaveButton::XBNet) ||
                         (row->kind == KindXC && button == SaveButton::XCNet);
    if (!matches)
        return NetworkSave::Nothing;
    return PageIsFromRow(source, *row) ? NetworkSave::Go : NetworkSave::NotFromThisModule;
}

bool SerialSaveAllowed(SaveButton button, const PageSource& source)
{
    if (source.channel != PageSource::Channel::Serial)
        return false;
    switch (button) {
    case SaveButton::XASerial: return source.kind == KindXA;
    case SaveButton::XBSerial: return source.kind == KindXB;
    default: return false;
    }
}

QString WebAddress(const RowTarget& row, const PageSource& source, const QString& pageWebPort)
{
    const QString port = PageIsFromRow(source, row) && !pageWebPort.trimmed().isEmpty()
                             ? pageWebPort.trimmed()
                             : QStringLiteral("80");
    return "http://" + row.ip + ":" + port;
}

}  // namespace p7
