// SPDX-License-Identifier: GPL-3.0-or-later
// site list, site add and site remove: the named sites of address searches, the same ones the
// window's Sites dialog edits. add and remove are the only p7ctl commands that write the
// settings file; they change its [Sites] section and leave everything else as it was.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "ConfigDir.h"
#include "RangeSearch.h"
#include "RangeSearchLines.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

// Both describeAdd, which registers the option, and runAdd, which asks the parser for it, use this
// constant, so the two spellings cannot drift apart.
const QString UntickOption = QStringLiteral("untick");

// Asks for the interface language on each call instead of keeping it; problemText needs it for the
// one text that does not come from ctlText.
bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

// The settings file and its sites; the program ends when it cannot be read.
std::optional<std::pair<p7::TCfgFile, p7::TSiteList>> loadSites(const GlobalOptions& options)
{
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    if (!dirs) {
        fail(ExitLocalFailure, ctlText(CtlText::SettingsUnreadable).arg(QString::fromStdString(error)));
        return std::nullopt;
    }
    p7::TCfgFile file = p7::TCfgFile::InFolders(*dirs);
    p7::TSiteList list = file.LoadSites(&error);
    // LoadSites hands back a list even when reading failed, so the error text is the only sign of
    // it. Without this check, site add or site remove would go on to save a list built from a
    // failed read.
    if (!error.empty()) {
        fail(ExitLocalFailure, ctlText(CtlText::SettingsUnreadable).arg(QString::fromStdString(error)));
        return std::nullopt;
    }
    // The file object travels with its list because save() needs it to write the sites back. Both
    // are moved, so the locals are spent after this line.
    return std::make_pair(std::move(file), std::move(list));
}

// Writes the whole list, not one site. On false the failure is already reported, and the caller
// must return without calling succeed().
bool save(p7::TCfgFile& file, const std::vector<p7::TSite>& sites)
{
    if (file.SaveSites(sites))
        return true;
    fail(ExitLocalFailure, ctlText(CtlText::SitesNotSaved).arg(QString::fromStdString(file.lastError())));
    return false;
}

QString entriesText(const p7::TSite& site)
{
    return QString::fromStdString(p7::JoinSiteEntries(site.entries));
}

// One string per entry, so a script need not split the joined text that entriesText gives a
// reader.
QJsonArray entriesJson(const p7::TSite& site)
{
    QJsonArray ranges;
    for (const std::string& e : site.entries)
        ranges.append(QString::fromStdString(e));
    return ranges;
}

// The index in which counts only for BadEntry, where it must be a valid position in site.entries;
// runAdd passes on the one CheckSite filled in. For None the text is empty.
QString problemText(p7::SiteProblem problem, const p7::TSite& site, std::size_t which)
{
    switch (problem) {
    case p7::SiteProblem::None: return {};
    case p7::SiteProblem::EmptyName: return ctlText(CtlText::SiteEmptyName);
    case p7::SiteProblem::NameTooLong: return ctlText(CtlText::SiteNameTooLong).arg(p7::MaxSiteNameChars);
    case p7::SiteProblem::NameLineBreak: return ctlText(CtlText::SiteNameLineBreak);
    case p7::SiteProblem::NameTaken: return ctlText(CtlText::SiteNameTaken).arg(terminalSafe(QString::fromStdString(site.name)));
    case p7::SiteProblem::NoEntries: return ctlText(CtlText::SiteNoEntries);
    case p7::SiteProblem::BadEntry: {
        const std::string& entry = site.entries[which];
        // CheckSite tells which entry is bad but not why, so the entry is parsed again to get the
        // error. If the parse gives no error, get_if returns null and the reason stays empty.
        const auto parsed = p7::ParseAddressEntry(entry);
        const auto error = std::get_if<p7::AddressEntryError>(&parsed);
        // Both values go into a single arg() call, so a %1 or %2 typed inside the entry is not
        // taken for a placeholder.
        return ctlText(CtlText::SiteBadEntry)
            .arg(terminalSafe(QString::fromStdString(entry)),
                 error ? p7::AddressEntryErrorText(*error, chinese()) : QString());
    }
    case p7::SiteProblem::TooMany: return ctlText(CtlText::SiteTooMany).arg(p7::MaxSites);
    }
    return {};
}

void describeList(CommandSyntax&) {}

void runList(const QCommandLineParser&, const QStringList&, const GlobalOptions& options)
{
    const auto loaded = loadSites(options);
    if (!loaded)
        return;
    const std::vector<p7::TSite>& sites = loaded->second.sites;
    // JSON carries the names and ranges as stored, while the text lines pass through terminalSafe.
    // With no sites a script still gets an array, an empty one, and no note.
    if (jsonMode()) {
        QJsonArray array;
        for (const p7::TSite& site : sites)
            array.append(QJsonObject{{"name", QString::fromStdString(site.name)},
                                     {"ticked", site.ticked},
                                     {"ranges", entriesJson(site)}});
        printJson(array);
        return finish(ExitDone);
    }
    // One site per line: name, whether the window's Search searches it, its ranges.
    for (const p7::TSite& site : sites)
        printResult(QStringLiteral("%1\t%2\t%3")
                        .arg(terminalSafe(QString::fromStdString(site.name)),
                             ctlText(site.ticked ? CtlText::SiteTicked : CtlText::SiteUnticked),
                             terminalSafe(entriesText(site))));
    // Having no sites is not an error: the note is kept apart from the results, and the exit
    // status stays ExitDone.
    if (sites.empty())
        note(ctlText(CtlText::NoSites));
    finish(ExitDone);
}

void describeAdd(CommandSyntax& syntax)
{
    syntax.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The site's name (quoted when it holds blanks)."));
    syntax.addPositionalArgument(QStringLiteral("R"),
                                 QStringLiteral("Its addresses, ranges (10.2.0.20-80) or subnets (10.2.0.0/24), as "
                                                "arguments or joined by commas."),
                                 QStringLiteral("R..."));
    syntax.addOption({UntickOption, QStringLiteral("Not ticked: the window's Search leaves it out (p7ctl searches a "
                                                   "site only when --site names it, ticked or not).")});
}

void runAdd(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    p7::TSite site;
    site.name = args.at(0).trimmed().toStdString();
    for (const QString& arg : args.mid(1))
        for (const QString& entry : p7::SplitRangeEntries(arg))
            site.entries.push_back(entry.toStdString());
    site.ticked = !parser.isSet(UntickOption);
    auto loaded = loadSites(options);
    if (!loaded)
        return;
    // These names refer into loaded and are no copies, so the push_back below changes the very
    // list that is saved.
    auto& [file, list] = *loaded;
    std::size_t which = 0;
    // Checked before the site joins the list, so its name is compared with the other sites and not
    // with itself. A refused site leaves the settings file untouched.
    if (const auto problem = p7::CheckSite(site, list.sites, std::nullopt, &which); problem != p7::SiteProblem::None)
        return fail(ExitUsage, ctlText(CtlText::SiteProblemText).arg(problemText(problem, site, which)));
    list.sites.push_back(site);
    if (!save(file, list.sites))
        return;
    const QString name = QString::fromStdString(site.name);
    succeed(ctlText(CtlText::SiteAdded).arg(terminalSafe(name), terminalSafe(entriesText(site))),
            QJsonObject{{"name", name}, {"ticked", site.ticked}, {"ranges", entriesJson(site)}});
}

void describeRemove(CommandSyntax& syntax)
{
    syntax.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The site's name."));
}

void runRemove(const QCommandLineParser&, const QStringList& args, const GlobalOptions& options)
{
    auto loaded = loadSites(options);
    if (!loaded)
        return;
    auto& [file, list] = *loaded;
    const auto found = p7::FindSite(list.sites, args.at(0).toStdString());
    if (!found)
        return fail(ExitUsage, ctlText(CtlText::UnknownSite).arg(terminalSafe(args.at(0))));
    // Copied before the erase, because afterwards the index means another site or none: with A, B,
    // C and index 1, it would name C. The stored name is reported, not the argument.
    const QString name = QString::fromStdString(list.sites[*found].name);
    list.sites.erase(list.sites.begin() + std::ptrdiff_t(*found));
    if (!save(file, list.sites))
        return;
    succeed(ctlText(CtlText::SiteRemoved).arg(terminalSafe(name)), QJsonObject{{"name", name}, {"removed", true}});
}

}  // namespace

// The two numbers in each entry are the least and the most arguments, -1 meaning no upper limit.
// The run functions read args.at(0) without checking the count, so the minimum for add and remove
// must not fall below 1.
void addSiteCommands(QList<Command>& list)
{
    list.append({"site list", "", "Lists the named sites of address searches: name, ticked or not, ranges.", 0, 0,
                 describeList, runList});
    list.append({"site add", "NAME R...",
                 "Keeps address ranges under a name, for --site here and the Search of the window (ticked unless "
                 "--untick). Writes the settings file P7Cfg.ini: site add and site remove are the only p7ctl "
                 "commands that do.",
                 2, -1, describeAdd, runAdd});
    list.append({"site remove", "NAME",
                 "Removes a named site. Writes the settings file P7Cfg.ini: site add and site remove are the only "
                 "p7ctl commands that do.",
                 1, 1, describeRemove, runRemove});
}

}  // namespace p7ctl
