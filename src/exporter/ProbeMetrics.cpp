// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeMetrics.h"

#include "Exposition.h"
#include "ScrapeRound.h"

#include "FleetCompare.h"
#include "Profile.h"
#include "Unit_Public.h"

#include <functional>

namespace p7::exporter {

namespace {

QString routeText(const Route& route)
{
    return route.local + QStringLiteral("->") + route.destination;
}

bool hasFactoryLogin(const ParamReply& reply)
{
    return reply.base.Username == FactoryLoginUser() && reply.base.Password == FactoryLoginPassword();
}

}  // namespace

QByteArray probePage(const ProbeSpec& spec, const ScrapeRound* round, const ProbeOutcome& outcome)
{
    QList<Module> modules;
    if (round)
        for (const Module& m : round->found())
            if (spec.matches(m))
                modules.append(m);
    const FleetFile* fleet = round ? round->plan().fleet : nullptr;
    auto labelsOf = [](const Module& m) { return Labels{{"mac", m.macText()}}; };
    // One family: a sample per module that has a value for it.
    auto each = [&](const char* name, const char* help, Exposition& out,
                    const std::function<std::optional<double>(const Module&)>& value) {
        out.family(name, "gauge", help);
        for (const Module& m : modules)
            if (const auto v = value(m))
                out.sample(labelsOf(m), *v);
    };
    auto readOf = [&](const Module& m) { return round ? round->readOf(m.mac) : nullptr; };
    auto entryOf = [&](const Module& m) -> const FleetEntry* {
        const int i = fleet ? fleet->indexOf(m.mac) : -1;
        return i < 0 ? nullptr : &fleet->entries[i];
    };

    Exposition out;
    out.family("p7_module_up", "gauge", "Whether the module answered this probe's search.");
    for (const Module& m : modules)
        out.sample(labelsOf(m), 1);
    if (spec.kind == ProbeSpec::Kind::Mac && modules.isEmpty())
        out.sample({{"mac", QString::fromStdString(spec.mac->text())}}, 0);

    out.family("p7_module_info", "gauge", "What the module's search answer says of it; always 1.");
    for (const Module& m : modules)
        out.sample({{"mac", m.macText()},
                    {"address", m.answerAddress()},
                    {"name", m.nameText()},
                    {"kind", profile::kindName(m.kind)},
                    {"version", QString::number(m.version)},
                    {"site", m.site},
                    {"route", routeText(m.route)}},
                   1);
    each("p7_module_shared_address", "Whether other modules answer from the module's address (fresh from the factory).",
         out, [&](const Module& m) { return std::optional<double>(round->shared().sharesAddress(m) ? 1 : 0); });
    each("p7_module_pending_change", "Whether the address the module reports differs from the one it answers from.",
         out, [](const Module& m) { return std::optional<double>(m.ip != m.answerAddress() ? 1 : 0); });
    each("p7_module_read_success", "Whether the module answered the read of this probe (only modules read).", out,
         [&](const Module& m) -> std::optional<double> {
             const ModuleRead* r = readOf(m);
             if (!r || !r->over)
                 return std::nullopt;
             return r->answered ? 1 : 0;
         });
    each("p7_module_factory_login", "Whether the module still holds the factory login (only modules read).", out,
         [&](const Module& m) -> std::optional<double> {
             const ModuleRead* r = readOf(m);
             if (r && r->factoryLoginRejected)
                 return 0;
             if (!r || !r->reply)
                 return std::nullopt;
             return hasFactoryLogin(*r->reply) ? 1 : 0;
         });
    if (fleet) {
        out.family("p7_module_drift", "gauge",
                   "A field whose value differs from the fleet file's (a secret is named, never shown).");
        for (const Module& m : modules) {
            const FleetEntry* entry = entryOf(m);
            const ModuleRead* r = readOf(m);
            if (!entry || !r || !r->reply)
                continue;
            const FleetDiff diff = compareWithEntry(recordsOf(*r->reply), *entry);
            for (const FleetFieldChange& change : diff.changes)
                out.sample({{"mac", m.macText()}, {"field", change.name}}, 1);
        }
        each("p7_module_firmware_expected", "Whether the module runs the firmware version the fleet file asks for.",
             out, [&](const Module& m) -> std::optional<double> {
                 const FleetEntry* entry = entryOf(m);
                 if (!entry || !entry->firmware)
                     return std::nullopt;
                 return entry->firmware->version == m.version ? 1 : 0;
             });
    }
    out.family("p7_probe_modules", "gauge", "How many modules this probe found.");
    out.sample({}, modules.size());
    out.family("p7_probe_duration_seconds", "gauge", "How long the probe took.");
    out.sample({}, outcome.seconds);
    out.family("p7_probe_cut_short", "gauge", "Whether the scrape's time ran out before the search and reads were over.");
    out.sample({}, outcome.cutShort ? 1 : 0);
    bool success = round && round->couldSearch();
    if (spec.kind == ProbeSpec::Kind::Mac || spec.kind == ProbeSpec::Kind::Address)
        success = success && !modules.isEmpty();
    else
        success = success && !outcome.cutShort;
    out.family("p7_probe_success", "gauge", "Whether the probe found what it asked for (a site or range: searched it whole).");
    out.sample({}, success ? 1 : 0);
    return out.text();
}

}  // namespace p7::exporter
