// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressPlan.h"

#include "AddressRefusalTexts.h"
#include "AssignTexts.h"
#include "FileReader.h"
#include "Ipv4.h"
#include "RecordFields.h"

#include <QHash>

namespace p7 {

namespace {

// What no module can hold whatever its scope: 0.x.x.x, multicast, reserved. The scope's own
// rule (loopback or not) comes once the scope is known.
std::optional<AddressRefusal> neverUsable(Ipv4Address a)
{
    const auto why = CheckUnicast(a, AddressScope{a.isLoopback()});
    return why;
}

QString text(Ipv4Address a)
{
    return QString::fromStdString(a.text());
}

QString subnetText(const Ipv4Subnet& s)
{
    return QStringLiteral("%1/%2").arg(text(s.network())).arg(s.prefixLength());
}

// Who answers from each address already, by the modules' MACs.
QHash<quint32, QSet<quint64>> macsByAddress(const std::vector<Module>& found)
{
    QHash<quint32, QSet<quint64>> out;
    for (const Module& m : found)
        if (const auto a = Ipv4Address::parse(m.answerAddress().toStdString()))
            out[a->value()].insert(m.mac.key());
    return out;
}

QString macTextOf(quint64 key, const std::vector<Module>& found)
{
    for (const Module& m : found)
        if (m.mac.key() == key)
            return m.macText();
    return {};
}

// Why an address cannot be given, or nothing. self: a module that may keep its own address.
QString takenReason(quint32 address, const QHash<quint32, QSet<quint64>>& macs, const AddressUse& use)
{
    if (const auto it = macs.constFind(address); it != macs.cend() && !it->isEmpty()) {
        if (it->size() == 1)
            return assignText(AssignText::ModuleHasIt).arg(macTextOf(*it->begin(), use.found));
        return assignText(AssignText::ModulesHaveIt).arg(it->size());
    }
    if (use.pcAddresses.contains(address))
        return assignText(AssignText::ThisPcHasIt);
    if (use.lanAnswers.contains(address))
        return assignText(AssignText::HostAnswers);
    return {};
}

PlanEntry skippedModule(const Module& m, const QString& reason)
{
    PlanEntry e;
    e.kind = PlanEntryKind::SkippedModule;
    e.module = m;
    e.reason = reason;
    return e;
}

// Where a range goes on after an address refused for its class: past the whole block (the rest
// of 127.0.0.0/8, say), never address by address through sixteen million.
std::uint64_t pastRefusedBlock(Ipv4Address a, AddressRefusal why)
{
    switch (why) {
    case AddressRefusal::Unspecified: return 0x01000000u;
    case AddressRefusal::Loopback: return 0x80000000u;
    case AddressRefusal::Multicast:
    case AddressRefusal::Reserved: return 0x100000000ull;  // nothing above is any module's
    case AddressRefusal::NotLoopback: return a.value() < 0x7F000000u ? 0x7F000000u : 0x100000000ull;
    default: return std::uint64_t(a.value()) + 1;
    }
}

QString maskText(std::uint32_t mask)
{
    return text(Ipv4Address(mask));
}

// Why the module cannot hold the entry's address with the mask and gateway it would have;
// empty when it can, or when its own mask (read only when it is written) decides.
QString entryRefusal(const PlanEntry& e, const AddressSettings& s)
{
    const auto ip = Ipv4Address::parse(e.address.toStdString());
    if (!ip)
        return {};
    ModuleAddress a{*ip, 0, std::nullopt};
    if (!e.gateway.isEmpty())
        a.gateway = Ipv4Address::parse(e.gateway.toStdString());
    if (e.mask.isEmpty()) {
        // Its own mask and gateway are checked on its reply, before its blocks are built.
        const auto why = CheckUnicast(*ip, s.scope);
        return why ? addressRefusalText(*why, a) : QString();
    }
    a.mask = Ipv4Address::parse(e.mask.toStdString())->value();
    const auto why = CheckModuleAddress(a, s.scope);
    return why ? addressRefusalText(*why, a) : QString();
}

// One line split at separator outside quotes; "" inside quotes is one quote. Nothing when a
// quote is left open.
std::optional<QStringList> splitLine(const QString& line, QChar separator)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (quoted)
        return std::nullopt;
    cells << cell.trimmed();
    return cells;
}

QChar separatorOf(const QString& line)
{
    bool quoted = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t')))
            return c;
    }
    return QLatin1Char(',');
}

struct Columns {
    int mac = 0;
    int ip = 1;
    int name = 2;
    int mask = 3;
    int gateway = 4;
};

// A header line names its columns; a line holding a MAC or an address is a row (whose errors
// are then named as a row's).
std::optional<Columns> headerColumns(const QStringList& cells, bool& isHeader)
{
    isHeader = true;
    for (const QString& c : cells)
        if (MacAddress::parse(c.toStdString()) || Ipv4Address::parse(c.trimmed().toStdString()))
            isHeader = false;
    if (!isHeader)
        return Columns{};
    Columns columns{-1, -1, -1, -1, -1};
    for (int i = 0; i < cells.size(); ++i) {
        const QString c = cells[i].toLower();
        if (c.contains(QLatin1String("mac")))
            columns.mac = columns.mac < 0 ? i : columns.mac;
        else if (c.contains(QLatin1String("mask")) || c.contains(QStringLiteral("掩码")))
            columns.mask = columns.mask < 0 ? i : columns.mask;
        else if (c.contains(QLatin1String("gateway")) || c.contains(QStringLiteral("网关")))
            columns.gateway = columns.gateway < 0 ? i : columns.gateway;
        else if (c == QLatin1String("ip") || c.contains(QLatin1String("address")) || c.contains(QStringLiteral("地址")) ||
                 c.startsWith(QLatin1String("ip")))
            columns.ip = columns.ip < 0 ? i : columns.ip;
        else if (c.contains(QLatin1String("name")) || c.contains(QStringLiteral("名称")))
            columns.name = columns.name < 0 ? i : columns.name;
    }
    if (columns.mac < 0 || columns.ip < 0)
        return std::nullopt;
    return columns;
}

}  // namespace

std::variant<QByteArray, QString> LoadPlanBytes(const QString& path)
{
    return ReadFileHead(path, MaxPlanBytes + 1);
}

std::variant<AddressSettings, QString> ParseAddressSettings(const QString& firstText, const QString& maskText,
                                                            const QString& gatewayText, bool dhcp, bool withRange,
                                                            AddressScope scope)
{
    AddressSettings s;
    s.dhcp = dhcp;
    s.scope = scope;
    if (dhcp)
        return s;
    if (!withRange && maskText.trimmed().isEmpty()) {
        s.keepMask = true;
    } else {
        const auto mask = Ipv4Address::parse(maskText.toStdString());
        if (!mask || !IsContiguousMask(mask->value()))
            return assignText(AssignText::BadMask).arg(maskText);
        s.mask = mask->value();
    }
    if (withRange) {
        const auto first = Ipv4Address::parse(firstText.toStdString());
        if (!first)
            return assignText(AssignText::BadFirstAddress).arg(firstText);
        if (const auto why = CheckUnicast(*first, scope))
            return addressRefusalText(*why, ModuleAddress{*first, s.mask, std::nullopt});
        s.first = *first;
        if (!Ipv4Range::hostsOf(s.subnet()).contains(*first))
            return assignText(AssignText::FirstIsNotAHost).arg(firstText, subnetText(s.subnet()));
    }
    if (!gatewayText.trimmed().isEmpty()) {
        const auto gateway = Ipv4Address::parse(gatewayText.toStdString());
        if (!gateway)
            return assignText(AssignText::BadGateway).arg(gatewayText);
        ModuleAddress a{s.first, s.mask, gateway};
        if (withRange) {
            // The whole range lies in the first address's subnet: its ends are the gateway's too.
            if (const auto why = CheckModuleAddress(a, scope); why && *why != AddressRefusal::GatewayIsOwn)
                return addressRefusalText(*why, a);
        } else if (CheckUnicast(*gateway, scope)) {
            return addressRefusalText(AddressRefusal::GatewayUnusable, a);
        }
        s.gateway = *gateway;
    }
    return s;
}

std::vector<PlanEntry> AddressPlan::assignments() const
{
    std::vector<PlanEntry> out;
    for (const PlanEntry& e : entries)
        if (e.kind == PlanEntryKind::Assign)
            out.push_back(e);
    return out;
}

QList<quint32> AddressPlan::unprobed(const QSet<quint32>& probed) const
{
    QList<quint32> out;
    for (const PlanEntry& e : entries)
        if (e.kind == PlanEntryKind::Assign && !e.address.isEmpty())
            if (const auto a = Ipv4Address::parse(e.address.toStdString()); a && !probed.contains(a->value()))
                out << a->value();
    return out;
}

AddressPlan PlanRange(const std::vector<Module>& modules, const AddressSettings& settings, const AddressUse& use)
{
    AddressPlan plan{settings, {}};
    const QHash<quint32, QSet<quint64>> macs = macsByAddress(use.found);
    const Ipv4Range hosts = Ipv4Range::hostsOf(settings.subnet());
    std::uint64_t next = settings.first.value();
    for (const Module& m : modules) {
        if (!m.configurable()) {
            plan.entries.push_back(skippedModule(m, assignText(AssignText::NotSupported)));
            continue;
        }
        if (settings.dhcp) {
            plan.entries.push_back({PlanEntryKind::Assign, m, {}, {}, {}, {}, 0});
            continue;
        }
        bool given = false;
        while (!given && next <= hosts.last().value()) {
            const Ipv4Address a(static_cast<std::uint32_t>(next++));
            if (const auto why = CheckUnicast(a, settings.scope)) {
                plan.entries.push_back({PlanEntryKind::SkippedAddress, {}, {}, text(a), {},
                                        addressRefusalText(*why, ModuleAddress{a, settings.mask, std::nullopt}), 0});
                next = pastRefusedBlock(a, *why);
                continue;
            }
            PlanEntry e{PlanEntryKind::Assign, m, {}, text(a), {}, {}, 0};
            e.mask = maskText(settings.mask);
            e.gateway = settings.gateway ? text(*settings.gateway) : QString();
            QString why = settings.gateway && *settings.gateway == a ? assignText(AssignText::IsTheGateway)
                                                                     : entryRefusal(e, settings);
            if (why.isEmpty())
                why = takenReason(a.value(), macs, use);
            if (!why.isEmpty())
                plan.entries.push_back({PlanEntryKind::SkippedAddress, {}, {}, text(a), {}, why, 0});
            else
                plan.entries.push_back(e), given = true;
        }
        if (!given)
            plan.entries.push_back(
                skippedModule(m, assignText(AssignText::NoAddressLeft).arg(subnetText(settings.subnet()))));
    }
    return plan;
}

AddressPlan PlanFromRows(const std::vector<PlanRow>& rows, const AddressSettings& settings, const AddressUse& use)
{
    AddressPlan plan{settings, {}};
    const QHash<quint32, QSet<quint64>> macs = macsByAddress(use.found);
    for (const PlanRow& row : rows) {
        const auto it = std::find_if(use.found.begin(), use.found.end(), [&](const Module& m) { return m.mac == row.mac; });
        const QString address = text(row.address);
        if (it == use.found.end()) {
            plan.entries.push_back({PlanEntryKind::NotFound, {}, row.mac, address, row.name,
                                    assignText(AssignText::NotFound), row.line});
            continue;
        }
        PlanEntry e{PlanEntryKind::Assign, *it, {}, address, row.name, {}, row.line};
        if (!settings.dhcp) {
            if (row.mask)
                e.mask = maskText(*row.mask);
            else if (!settings.keepMask)
                e.mask = maskText(settings.mask);
            if (row.gateway)
                e.gateway = text(*row.gateway);
            else if (settings.gateway)
                e.gateway = text(*settings.gateway);
        }
        const QSet<quint64> there = macs.value(row.address.value());
        if (!it->configurable()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = assignText(AssignText::NotSupported);
        } else if (const QString refused = entryRefusal(e, settings); !refused.isEmpty()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = address + QStringLiteral(": ") + refused;
        } else if (there.size() == 1 && there.contains(it->mac.key()) && row.name.isEmpty()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = assignText(AssignText::SameAddressTwice).arg(address);
        } else if (const QString why = there.contains(it->mac.key()) && there.size() == 1
                                           ? QString()
                                           : takenReason(row.address.value(), macs, use);
                   !why.isEmpty()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = address + QStringLiteral(": ") + why;
        }
        plan.entries.push_back(e);
    }
    return plan;
}

std::variant<std::vector<PlanRow>, QStringList> ParsePlanFile(const QByteArray& bytes)
{
    if (bytes.size() > MaxPlanBytes)
        return QStringList{assignText(AssignText::PlanTooLarge).arg(MaxPlanBytes)};
    QString content = QString::fromUtf8(bytes);
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    const QStringList lines = content.split(QLatin1Char('\n'));
    const auto lineError = [](int line, const QString& what) {
        return assignText(AssignText::PlanLine).arg(line).arg(what);
    };

    std::vector<PlanRow> rows;
    QStringList errors;
    QHash<quint64, int> macLine;
    QHash<quint32, int> addressLine;
    std::optional<Columns> columns;
    QChar separator;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        if (separator.isNull())
            separator = separatorOf(line);
        const auto cells = splitLine(line, separator);
        if (!cells) {
            errors << lineError(number, assignText(AssignText::PlanBadQuotes));
            continue;
        }
        if (!columns) {
            bool isHeader = false;
            columns = headerColumns(*cells, isHeader);
            if (!columns) {
                errors << lineError(number, assignText(AssignText::PlanNoColumns));
                return errors;
            }
            if (isHeader)
                continue;
        }
        const QString macText = cells->value(columns->mac);
        const QString ipText = cells->value(columns->ip);
        const QString name = columns->name >= 0 ? cells->value(columns->name) : QString();
        const auto mac = MacAddress::parse(macText.toStdString());
        if (!mac || mac->isNull()) {
            errors << lineError(number, assignText(AssignText::PlanNotMac).arg(macText));
            continue;
        }
        if (ipText.isEmpty()) {
            errors << lineError(number, assignText(AssignText::PlanMissingAddress));
            continue;
        }
        const auto address = Ipv4Address::parse(ipText.toStdString());
        if (!address) {
            errors << lineError(number, assignText(AssignText::PlanNotAddress).arg(ipText));
            continue;
        }
        if (const auto why = neverUsable(*address)) {
            errors << lineError(number, addressRefusalText(*why, ModuleAddress{*address, 0, std::nullopt}));
            continue;
        }
        std::optional<std::uint32_t> mask;
        if (const QString m = columns->mask >= 0 ? cells->value(columns->mask) : QString(); !m.isEmpty()) {
            const auto parsed = Ipv4Address::parse(m.toStdString());
            if (!parsed || !IsContiguousMask(parsed->value())) {
                errors << lineError(number, assignText(AssignText::BadMask).arg(m));
                continue;
            }
            mask = parsed->value();
        }
        std::optional<Ipv4Address> gateway;
        if (const QString g = columns->gateway >= 0 ? cells->value(columns->gateway) : QString(); !g.isEmpty()) {
            gateway = Ipv4Address::parse(g.toStdString());
            if (!gateway) {
                errors << lineError(number, assignText(AssignText::BadGateway).arg(g));
                continue;
            }
        }
        if (!name.isEmpty()) {
            profile::ModuleRecords scratch;
            if (const auto why = profile::assignRecordField(scratch, QStringLiteral("ModName"), name)) {
                errors << lineError(number, *why);
                continue;
            }
        }
        if (const auto first = macLine.constFind(mac->key()); first != macLine.cend()) {
            errors << lineError(number, assignText(AssignText::PlanMacTwice)
                                            .arg(QString::fromStdString(mac->text()))
                                            .arg(*first));
            continue;
        }
        if (const auto first = addressLine.constFind(address->value()); first != addressLine.cend()) {
            errors << lineError(number, assignText(AssignText::PlanAddressTwice).arg(text(*address)).arg(*first));
            continue;
        }
        macLine.insert(mac->key(), number);
        addressLine.insert(address->value(), number);
        rows.push_back({number, *mac, *address, name, mask, gateway});
    }
    if (!errors.isEmpty())
        return errors;
    if (rows.empty())
        return QStringList{assignText(AssignText::PlanEmpty)};
    return rows;
}

}  // namespace p7
