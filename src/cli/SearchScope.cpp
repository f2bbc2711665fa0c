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

// Nothing returned means the command goes on, even if some entries were refused; a number is the
// exit code of a failure already reported.
std::optional<int> readSearchScope(const QCommandLineParser& parser, GlobalOptions& options)
{
    // Only what was given is asked for: a command without these options knows none of them.
    const QStringList given = parser.optionNames();
    // --rate and --yes only tune a range search, so without a range or site they have no effect
    // and are not even checked.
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

    // Each entry carries the name of the site it came from, empty for one given by --range, so
    // that a refusal can be traced to its source.
    std::vector<p7::RangeEntry> entries;
    for (const QString& value : parser.values(RangeOption))
        for (const QString& entry : p7::SplitRangeEntries(value))
            entries.push_back({entry, {}});
    const QStringList siteNames = parser.values(SiteOption);
    // The settings are read for the sites, or for the default pace when --rate is absent. With
    // --range and --rate alone the file is not touched.
    if (!siteNames.isEmpty() || !rate) {
        std::string error;
        const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
        p7::TSiteList list;
        if (dirs)
            list = p7::TCfgFile::InFolders(*dirs).LoadSites(&error);
        // An unreadable file ends the command only if a site was asked for. A plain --range search
        // does not depend on it and goes on.
        if (!siteNames.isEmpty() && !error.empty()) {
            fail(ExitLocalFailure, ctlText(CtlText::SettingsUnreadable).arg(QString::fromStdString(error)));
            return ExitLocalFailure;
        }
        for (const QString& name : siteNames) {
            const auto found = p7::FindSite(list.sites, name.toStdString());
            if (!found) {
                fail(ExitUsage, ctlText(CtlText::UnknownSite).arg(terminalSafe(name)));
                return ExitUsage;
            }
            const p7::TSite& site = list.sites[*found];
            for (const std::string& entry : site.entries)
                entries.push_back({QString::fromStdString(entry), QString::fromStdString(site.name)});
        }
        // A stored pace is pulled into the allowed range, so 0 becomes 1, whereas a bad --rate is
        // refused. The command line wins over the file.
        if (!rate && list.requestsPerSecond)
            rate = std::clamp(*list.requestsPerSecond, 1, p7::MaxRangeRequestsPerSecond);
    }
    options.rangePerSecond = rate.value_or(p7::DefaultRangeRequestsPerSecond);

    const p7::RangePlan plan = PlanRangeSearch(entries, rangeScopeOf(options.scope()));
    for (const p7::RefusedEntry& refused : plan.refused)
        note(terminalSafe(p7::RefusedEntryLine(refused, chinese()).trimmed()));
    const int waitMs = options.waitGiven ? options.waitMs : p7::DefaultAnswerWaitMs;
    if (plan.addresses > p7::RangeAskAbove && !given.contains(YesOption)) {
        const auto ms = p7::RangeSearchMs(plan.addresses, options.rangePerSecond, waitMs);
        fail(ExitUsage, p7::LargeRangeQuestion(plan.addresses, ms, chinese()) + QLatin1Char(' ') +
                            ctlText(CtlText::LargeRangeNeedsYes));
        return ExitUsage;
    }
    // Reached only once the plan is accepted. It replaces earlier ranges with the entries the plan
    // kept, without the refused ones.
    options.ranges.clear();
    for (const p7::RangePart& part : plan.parts)
        options.ranges.push_back(part.entry);
    return std::nullopt;
}

}  // namespace p7ctl
