// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressPlan.h"

#include "AddressRefusalTexts.h"
#include "AssignTexts.h"
#include "Ipv4.h"
#include "SharedAnswers.h"

#include <QHash>

#include <algorithm>

namespace p7 {

namespace {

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
    // A set per address, so a module listed twice at one address counts once, while two modules
    // sharing it count as two. Modules whose answer address does not parse are left out.
    QHash<quint32, QSet<quint64>> out;
    for (const Module& m : found)
        if (const auto a = Ipv4Address::parse(m.answerAddress().toStdString()))
            out[a->value()].insert(m.mac.key());
    return out;
}

// Gives the first module with this key, or an empty text when there is none. takenReason passes
// keys that macsByAddress took from the same list, so it gets a match.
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
    // Modules are checked first so that the reason can name the one holding the address; the PC's
    // own addresses and other hosts that answered come after. Callers read an empty text as
    // "free", so each reason must be a non-empty text.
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

// Modules that answer under one MAC all take a write to it: one address would go to all of them.
SharedAnswers answersOf(const std::vector<Module>& found)
{
    SharedAnswers shared;
    for (const Module& m : found)
        shared.add(m);
    return shared;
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

}  // namespace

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

// Returns copies in plan order. AddressAssignment numbers its items by this order, so it must not
// vary between calls on the same plan.
std::vector<PlanEntry> AddressPlan::assignments() const
{
    std::vector<PlanEntry> out;
    for (const PlanEntry& e : entries)
        if (e.kind == PlanEntryKind::Assign)
            out.push_back(e);
    return out;
}

// An empty result means no assigned address is left to probe. DHCP entries have no address to
// probe, and addresses the plan skipped are not listed.
QList<quint32> AddressPlan::unprobed(const QSet<quint32>& probed) const
{
    QList<quint32> out;
    for (const PlanEntry& e : entries)
        if (e.kind == PlanEntryKind::Assign && !e.address.isEmpty())
            if (const auto a = Ipv4Address::parse(e.address.toStdString()); a && !probed.contains(a->value()))
                out << a->value();
    return out;
}

AddressPlan PlanRange(const std::vector<Module>& given, const AddressSettings& settings, const AddressUse& use,
                      PlanOrder order)
{
    AddressPlan plan{settings, {}};
    std::vector<Module> modules = given;
    if (order == PlanOrder::Mac)
        std::stable_sort(modules.begin(), modules.end(), [](const Module& a, const Module& b) { return a.mac < b.mac; });
    const QHash<quint32, QSet<quint64>> macs = macsByAddress(use.found);
    const Ipv4Range hosts = Ipv4Range::hostsOf(settings.subnet());
    std::uint64_t next = settings.first.value();
    const SharedAnswers shared = answersOf(use.found);
    for (const Module& m : modules) {
        if (!m.configurable()) {
            plan.entries.push_back(skippedModule(m, assignText(AssignText::NotSupported)));
            continue;
        }
        if (shared.sharesMac(m)) {
            plan.entries.push_back(skippedModule(m, assignText(AssignText::SharedMacSkipped).arg(shared.addressesOf(m))));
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

AddressPlan PlanFromRows(const std::vector<PlanRow>& rows, const AddressSettings& settings, const AddressUse& use,
                         const std::optional<std::vector<Module>>& chosen, PlanOrder order)
{
    AddressPlan plan{settings, {}};
    const QHash<quint32, QSet<quint64>> macs = macsByAddress(use.found);
    const SharedAnswers shared = answersOf(use.found);
    const auto isChosen = [&](const MacAddress& mac) {
        return !chosen || std::any_of(chosen->begin(), chosen->end(), [&](const Module& m) { return m.mac == mac; });
    };
    std::vector<PlanEntry> inFileOrder;
    for (const PlanRow& row : rows) {
        const auto it = std::find_if(use.found.begin(), use.found.end(), [&](const Module& m) { return m.mac == row.mac; });
        const QString address = text(row.address);
        if (it == use.found.end()) {
            inFileOrder.push_back({PlanEntryKind::NotFound, {}, row.mac, address, row.name,
                                   assignText(AssignText::NotFound), row.line});
            continue;
        }
        if (!isChosen(row.mac)) {
            inFileOrder.push_back({PlanEntryKind::NotSelected, *it, row.mac, address, row.name,
                                   assignText(AssignText::NotSelectedRow), row.line});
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
        const bool alreadyThere = there.size() == 1 && there.contains(it->mac.key());
        const bool sameName = row.name.isEmpty() || row.name == it->nameText();
        if (!it->configurable()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = assignText(AssignText::NotSupported);
        } else if (shared.sharesMac(*it)) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = assignText(AssignText::SharedMacSkipped).arg(shared.addressesOf(*it));
        } else if (const QString refused = entryRefusal(e, settings); !refused.isEmpty()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = address + QStringLiteral(": ") + refused;
        } else if (alreadyThere && sameName && e.mask.isEmpty() && e.gateway.isEmpty()) {
            // Where it is, named as it is: a results window's CSV fed back changes nothing.
            e.kind = PlanEntryKind::Unchanged;
            e.reason = assignText(AssignText::NothingToChange);
        } else if (alreadyThere && sameName) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = assignText(AssignText::SameAddressTwice).arg(address);
        } else if (const QString why = alreadyThere ? QString() : takenReason(row.address.value(), macs, use);
                   !why.isEmpty()) {
            e.kind = PlanEntryKind::SkippedModule;
            e.reason = address + QStringLiteral(": ") + why;
        }
        inFileOrder.push_back(e);
    }
    if (!chosen && order == PlanOrder::Given) {
        plan.entries = std::move(inFileOrder);
        return plan;
    }
    std::vector<PlanEntry> acting;  // the rows for modules the plan acts on
    std::vector<PlanEntry> idle;    // the rows that act on no module, after them
    for (PlanEntry& e : inFileOrder)
        (e.kind == PlanEntryKind::NotFound || e.kind == PlanEntryKind::NotSelected ? idle : acting).push_back(std::move(e));
    if (chosen) {
        // In the chosen modules' order, each with its row or left alone.
        std::vector<PlanEntry> ordered;
        for (const Module& m : *chosen) {
            const auto row = std::find_if(acting.begin(), acting.end(), [&](const PlanEntry& e) { return e.module.mac == m.mac; });
            if (row != acting.end())
                ordered.push_back(*row);
            else if (std::none_of(ordered.begin(), ordered.end(), [&](const PlanEntry& e) { return e.module.mac == m.mac; }))
                ordered.push_back({PlanEntryKind::LeftAlone, m, m.mac, {}, {}, assignText(AssignText::LeftAlone), 0});
        }
        acting = std::move(ordered);
    }
    if (order == PlanOrder::Mac)
        std::stable_sort(acting.begin(), acting.end(),
                         [](const PlanEntry& a, const PlanEntry& b) { return a.module.mac < b.module.mac; });
    plan.entries = std::move(acting);
    plan.entries.insert(plan.entries.end(), idle.begin(), idle.end());
    return plan;
}

}  // namespace p7
