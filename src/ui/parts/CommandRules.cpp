// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandRules.h"

#include "Unit_Public.h"

namespace p7 {

// Kinds not named here, KindXA among them, fall to None.
ReadCommand ReadCommandFor(int kind)
{
    switch (kind) {
    case KindNone: return ReadCommand::Incompatible;
    case KindXB:
    case KindXC: return ReadCommand::Read;
    default: return ReadCommand::None;
    }
}

bool PageIsFromRow(const PageSource& source, const Module& row)
{
    // The null check keeps two unset MACs from passing as the same module. IP addresses are not
    // compared, so a module whose address has changed still matches its page.
    return source.channel == PageSource::Channel::Network && source.kind == row.kind && !row.mac.isNull() &&
           source.mac == row.mac;
}

NetworkSave CheckNetworkSave(SaveButton button, const std::optional<Module>& row,
                             const PageSource& source)
{
    if (!row)
        return NetworkSave::NoTarget;
    // The button is checked before the page's source, so a mismatched button gives Nothing even if
    // the page came from this row. XANet pairs with no kind here.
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
    // The network buttons fall to default and are refused even when the source is serial.
    switch (button) {
    case SaveButton::XASerial: return source.kind == KindXA;
    case SaveButton::XBSerial: return source.kind == KindXB;
    default: return false;
    }
}

QString WebAddress(const Module& row, const PageSource& source, const QString& pageWebPort)
{
    // A port of blanks counts as empty and gives 80; " 8080 " is trimmed to 8080.
    const QString port = PageIsFromRow(source, row) && !pageWebPort.trimmed().isEmpty()
                             ? pageWebPort.trimmed()
                             : QStringLiteral("80");
    return "http://" + row.ip + ":" + port;
}

}  // namespace p7
