// SPDX-License-Identifier: GPL-3.0-or-later
// history: the change history both front ends append to, oldest first, all of it or one
// module's.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "ChangeHistory.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

// A secret gives only its name and the word changed; any other field gives both values, as in
// "BaudRate: 9600 → 19200; Password changed". No changes give an empty string, which leaves the
// column empty but in place.
QString changesText(const QList<p7::HistoryChange>& changes)
{
    QStringList parts;
    for (const p7::HistoryChange& c : changes) {
        if (c.secret)
            parts << QStringLiteral("%1 changed").arg(c.field);
        else
            parts << QStringLiteral("%1: %2 → %3").arg(c.field, c.before, c.after);
    }
    return parts.join(QStringLiteral("; "));
}

void describeHistory(CommandSyntax& syntax)
{
    syntax.addOption({QStringLiteral("mac"), QStringLiteral("Only the lines of this module."), QStringLiteral("MAC")});
}

void runHistory(const QCommandLineParser& parser, const QStringList&, const GlobalOptions&)
{
    // Left empty, it asks for the entries of every module. A MAC that does not parse ends the
    // command before the file is read, instead of being taken as no filter.
    std::optional<p7::MacAddress> mac;
    if (parser.isSet(QStringLiteral("mac"))) {
        const QString text = parser.value(QStringLiteral("mac"));
        mac = p7::MacAddress::parse(text.trimmed().toStdString());
        if (!mac)
            return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(text)));
    }
    const p7::HistoryRead read = p7::HistoryFile(p7::history::path()).read(mac);
    // Only a failure to read the file as a whole stops the command. Broken lines are counted and
    // reported below, and the good entries are still printed with ExitDone.
    if (!read.error.isEmpty())
        return fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(p7::history::path()), read.error));
    if (read.brokenLines > 0)
        note(QStringLiteral("%1: %2 lines that are no history entry were left out.")
                 .arg(terminalSafe(p7::history::path()))
                 .arg(read.brokenLines));
    // An empty history still prints an array here, so a script has something to parse; the remark
    // that nothing is recorded belongs to the text form alone.
    if (jsonMode()) {
        QJsonArray array;
        for (const p7::HistoryEntry& e : read.entries)
            array.append(e.toJson());
        printJson(array);
        return finish(ExitDone);
    }
    // One line per entry, fields split by tabs: what a module or a user typed cannot add one.
    for (const p7::HistoryEntry& e : read.entries) {
        // Eight fixed columns, with "-" for an entry without a MAC. The detail comes last because
        // it is optional: as a ninth cell it cannot shift the others.
        QStringList cells{e.time.toString(Qt::ISODateWithMs), e.user + QLatin1Char('@') + e.host, e.frontEnd,
                          e.mac.isEmpty() ? QStringLiteral("-") : e.mac, e.address, e.operation, e.outcome,
                          changesText(e.changes)};
        if (!e.detail.isEmpty())
            cells << e.detail;
        // Cleaned cell by cell before the join, so that the tabs put in between are left as they
        // are.
        for (QString& c : cells)
            c = terminalSafe(c);
        printResult(cells.join(QLatin1Char('\t')));
    }
    if (read.entries.isEmpty())
        note(QStringLiteral("No change is recorded in %1.").arg(terminalSafe(p7::history::path())));
    finish(ExitDone);
}

}  // namespace

void addHistoryCommand(QList<Command>& list)
{
    // Takes no positional arguments, so a MAC typed without --mac is not accepted as a filter.
    list.append({"history", "[--mac MAC]",
                 "Prints the change history, oldest first: every write, restart, factory reset, address "
                 "assignment, login change and upgrade made from this computer by p7config or p7ctl (UTC time, "
                 "user@host, program, MAC, address, operation, outcome, fields before → after; passwords and "
                 "cloud codes only as changed). With --json one array of the entries.",
                 0, 0, describeHistory, runHistory});
}

}  // namespace p7ctl
