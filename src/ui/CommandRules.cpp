/*
 * Turns a list row into the values a command needs, and a module's kind into the read action and
 * port. The functions keep no state: each answer depends on its argument alone.
 */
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

std::uint16_t ReadPort(int kind)
{
    return kind == KindXC ? XCCmdPort : SearchPort;
}

}  // namespace p7
