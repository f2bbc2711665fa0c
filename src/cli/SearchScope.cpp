// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchScope.h"

#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "ConfigDir.h"
#include "LocalAddresses.h"
#include "RangeSearchLines.h"
#include "RequestBook.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QCommandLineParser>

#include <algorithm>

namespace p7ctl {

namespace {

// Option names without the leading dashes, shared by the declaration and the lookups below so that
// the two cannot drift apart.
const QString RangeOption = QStringLiteral("range");
const QString SiteOption = QStringLiteral("site");
const QString RateOption = QStringLiteral("rate");
const QString YesOption = QStringLiteral("yes");

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

}  // namespace

// Must have run on a command's syntax before readSearchScope can find these options. The first
// three take a value; --yes has no value name and is a plain switch.
void describeSearchScope(CommandSyntax& syntax)
{
    syntax.addOption({RangeOption,
                      QStringLiteral("Also search R by unicast, one request per address, to find modules beyond "
                                     "a router: an address, a range (10.2.0.20-80, 10.2.0.20-10.2.1.5) or a subnet "
                                     "(10.2.0.0/24: its host addresses); several joined by commas, or the option "
                                     "given again. A module found so is reached by its own address."),
                      QStringLiteral("R")});
    syntax.addOption({SiteOption,
                      QStringLiteral("Also search the ranges of the site NAME (see p7ctl site list); may be given "
                                     "again."),
                      QStringLiteral("NAME")});
    syntax.addOption({RateOption,
                      QStringLiteral("Requests a second of that search, 1-1000 (default: RequestsPerSecond in the "
                                     "[Sites] section of the settings file, else 100)."),
                      QStringLiteral("N")});
    syntax.addOption({YesOption, QStringLiteral("Search more than 1024 addresses without asking.")});
}

// When the scope yields no list of networks, the range check gets an empty one instead of failing.
p7::RangeScope rangeScopeOf(const p7::NetScope& scope)
{
    return {scope.LocalNetworks(p7::GetLocalNetworks).value_or(std::vector<p7::Ipv4Subnet>{}), scope.IsLoopback()};
}

namespace {

// The settings file's sites, and the pace it keeps; an exit code when they are needed and cannot
// be read.
std::optional<int> loadSites(const GlobalOptions& options, bool needed, p7::TSiteList& list)
{
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    if (dirs)
        list = p7::TCfgFile::InFolders(*dirs).LoadSites(&error);
    if (needed && !error.empty()) {
        fail(ExitLocalFailure, ctlText(CtlText::SettingsUnreadable).arg(QString::fromStdString(error)));
        return ExitLocalFailure;
    }
    return std::nullopt;
}

// The entries of the sites named, each name matched without case; an exit code for an unknown one.
std::optional<int> addSiteEntries(const p7::TSiteList& list, const QStringList& names, std::vector<p7::RangeEntry>& entries)
{
    for (const QString& name : names) {
        const auto found = p7::FindSite(list.sites, name.toStdString());
        if (!found) {
            fail(ExitUsage, ctlText(CtlText::UnknownSite).arg(terminalSafe(name)));
            return ExitUsage;
        }
        const p7::TSite& site = list.sites[*found];
        for (const std::string& entry : site.entries)
            entries.push_back({QString::fromStdString(entry), QString::fromStdString(site.name)});
    }
    return std::nullopt;
}

// The entries planned, their refusals said (only those of newEntries: the others were said when
// they were read), more than 1024 addresses only with --yes; the parts go to options.
std::optional<int> planScope(const QCommandLineParser& parser, const std::vector<p7::RangeEntry>& entries,
                             const std::vector<p7::RangeEntry>& newEntries, GlobalOptions& options)
{
    const p7::RangePlan plan = PlanRangeSearch(entries, rangeScopeOf(options.scope()));
    for (const p7::RefusedEntry& refused : plan.refused)
        if (std::find(newEntries.begin(), newEntries.end(), refused.entry) != newEntries.end())
            note(terminalSafe(p7::RefusedEntryLine(refused, chinese()).trimmed()));
    const int waitMs = options.waitGiven ? options.waitMs : p7::DefaultAnswerWaitMs;
    if (plan.addresses > p7::RangeAskAbove && !parser.optionNames().contains(YesOption)) {
        const auto ms = p7::RangeSearchMs(plan.addresses, options.rangePerSecond, waitMs);
        fail(ExitUsage, p7::LargeRangeQuestion(plan.addresses, ms, chinese()) + QLatin1Char(' ') +
                            ctlText(CtlText::LargeRangeNeedsYes));
        return ExitUsage;
    }
    options.ranges.clear();
    for (const p7::RangePart& part : plan.parts)
        options.ranges.push_back(part.entry);
    return std::nullopt;
}

}  // namespace

std::optional<int> readSearchScope(const QCommandLineParser& parser, GlobalOptions& options)
{
    // Only what was given is asked for: a command without these options knows none of them.
    const QStringList given = parser.optionNames();
    if (!given.contains(RangeOption) && !given.contains(SiteOption))
        return std::nullopt;
    std::optional<int> rate;
    if (given.contains(RateOption)) {
        bool ok = false;
        const int n = parser.value(RateOption).trimmed().toInt(&ok, 10);
        if (!ok || n < 1 || n > p7::MaxRangeRequestsPerSecond) {
            fail(ExitUsage, ctlText(CtlText::BadRate)
                                .arg(terminalSafe(parser.value(RateOption)))
                                .arg(p7::MaxRangeRequestsPerSecond));
            return ExitUsage;
        }
        rate = n;
    }

    std::vector<p7::RangeEntry> entries;
    for (const QString& value : parser.values(RangeOption))
        for (const QString& entry : p7::SplitRangeEntries(value))
            entries.push_back({entry, {}});
    const QStringList siteNames = parser.values(SiteOption);
    if (!siteNames.isEmpty() || !rate) {
        p7::TSiteList list;
        if (auto code = loadSites(options, !siteNames.isEmpty(), list))
            return code;
        if (auto code = addSiteEntries(list, siteNames, entries))
            return code;
        if (!rate && list.requestsPerSecond)
            rate = std::clamp(*list.requestsPerSecond, 1, p7::MaxRangeRequestsPerSecond);
    }
    options.rangePerSecond = rate.value_or(p7::DefaultRangeRequestsPerSecond);
    return planScope(parser, entries, entries, options);
}

std::optional<int> addSearchSites(const QCommandLineParser& parser, const QStringList& siteNames, GlobalOptions& options)
{
    if (siteNames.isEmpty())
        return std::nullopt;
    p7::TSiteList list;
    if (auto code = loadSites(options, true, list))
        return code;
    std::vector<p7::RangeEntry> added;
    if (auto code = addSiteEntries(list, siteNames, added))
        return code;
    // The pace the settings file keeps, unless --rate or --range/--site chose it already.
    const QStringList given = parser.optionNames();
    if (!given.contains(RateOption) && !given.contains(RangeOption) && !given.contains(SiteOption) &&
        list.requestsPerSecond)
        options.rangePerSecond = std::clamp(*list.requestsPerSecond, 1, p7::MaxRangeRequestsPerSecond);
    std::vector<p7::RangeEntry> entries = options.ranges;
    for (const p7::RangeEntry& e : added)
        if (std::find(entries.begin(), entries.end(), e) == entries.end())
            entries.push_back(e);
    return planScope(parser, entries, added, options);
}

}  // namespace p7ctl
