// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssignBlocks.h"

#include "AddressRefusalTexts.h"
#include "AssignTexts.h"
#include "BlockBuild.h"
#include "ProfileTexts.h"
#include "RecordFields.h"
#include "StoredLogin.h"

#include <QHash>

namespace p7 {

namespace {

using profile::ModuleRecords;

// Makes builders that turn a module's read reply into the blocks to write back. A builder copies
// the reply's records, changes its own fields in the copy and hands it to blocksOf, which has the
// new blocks built over the bytes as received. A QString in place of blocks is the reason the
// module gets none.
std::variant<BatchBlocks, QString> blocksOf(const Module& target, const ParamReply& reply, const ModuleRecords& records)
{
    auto built = profile::buildBlocks(target.kind, reply.bytes, reply.cloudBytes, records, false);
    if (const QString* why = std::get_if<QString>(&built))
        return *why;
    profile::BuiltBlocks& b = std::get<profile::BuiltBlocks>(built);
    return BatchBlocks{std::move(b.base), std::move(b.port), std::nullopt};
}

}  // namespace

BlockBuilder AddressBlockBuilder(const AddressPlan& plan)
{
    QHash<quint64, PlanEntry> byMac;
    for (const PlanEntry& e : plan.assignments())
        byMac.insert(e.module.mac.key(), e);
    const AddressSettings settings = plan.settings;
    return [byMac, settings](const Module& target, const ParamReply& reply) -> std::variant<BatchBlocks, QString> {
        const auto it = byMac.constFind(target.mac.key());
        if (it == byMac.cend())
            return assignText(AssignText::NotFound);
        ModuleRecords records{reply.base, reply.port, reply.cloud};
        QList<QPair<QString, QString>> fields;
        fields.append({QStringLiteral("AddrType"), settings.dhcp ? QStringLiteral("0") : QStringLiteral("1")});
        if (!settings.dhcp) {
            fields.append({QStringLiteral("StaticIP"), it->address});
            // Empty: the module keeps its own mask or gateway.
            if (!it->mask.isEmpty())
                fields.append({QStringLiteral("SubnetMask"), it->mask});
            if (!it->gateway.isEmpty())
                fields.append({QStringLiteral("GatewayIP"), it->gateway});
        }
        if (!it->name.isEmpty())
            fields.append({QStringLiteral("ModName"), it->name});
        for (const auto& [name, value] : fields)
            if (auto why = profile::assignRecordField(records, name, value))
                return *why;
        // With what it keeps, known only now: its own mask may make the address its broadcast,
        // its own gateway may lie off the new subnet.
        if (auto why = AddressWriteRefusal(reply.base, records.base, settings.scope))
            return *why;
        return blocksOf(target, reply, records);
    };
}

BlockBuilder LoginBlockBuilder(const Login& login)
{
    return [login](const Module& target, const ParamReply& reply) -> std::variant<BatchBlocks, QString> {
        // A stored login no command can carry would lock the module out for good.
        if (!CommandsCarryLogin(login.user) || !CommandsCarryLogin(login.password))
            return assignText(AssignText::SetLoginSkipped).arg(profile::profileText(profile::ProfileText::LoginSpace));
        ModuleRecords records{reply.base, reply.port, reply.cloud};
        records.base.Username = login.user;
        records.base.Password = login.password;
        return blocksOf(target, reply, records);
    };
}

bool KeepsFactoryLogin(const TBaseParam& base)
{
    return base.Username == FactoryLoginUser() && base.Password == FactoryLoginPassword();
}

}  // namespace p7
