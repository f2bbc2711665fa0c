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

QString changesText(const p7::HistoryEntry& e)
{
    QStringList parts;
    for (const p7::HistoryChange& c : e.changes) {
        if (c.secret)
            parts << QStringLiteral("%1 changed").arg(c.field);
        else
            parts << QStringLiteral("%1: %2 → %3").arg(c.field, c.before, c.after);
    }
    if (!e.imageSha256.isEmpty())
        parts << QStringLiteral("image %1, %2 bytes, SHA-256 %3").arg(e.imageFile).arg(e.imageSize).arg(e.imageSha256);
    return parts.join(QStringLiteral("; "));
}

void describeHistory(CommandSyntax& syntax)
{
    syntax.addOption({QStringLiteral("mac"), QStringLiteral("Only the lines of this module."), QStringLiteral("MAC")});
}

void runHistory(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    // Given here, the global --change-id picks the lines of one run (the environment's does not).
    const bool oneRun = parser.isSet(QStringLiteral("change-id"));
    std::optional<p7::MacAddress> mac;
    if (parser.isSet(QStringLiteral("mac"))) {
        const QString text = parser.value(QStringLiteral("mac"));
        mac = p7::MacAddress::parse(text.trimmed().toStdString());
        if (!mac)
            return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(text)));
    }
    p7::HistoryRead read = p7::HistoryFile(p7::history::path()).read(mac);
    if (oneRun)
        read.entries.removeIf([&](const p7::HistoryEntry& e) { return e.changeId != options.changeId; });
    if (!read.error.isEmpty())
        return fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(p7::history::path()), read.error));
    if (read.brokenLines > 0)
        note(QStringLiteral("%1: %2 lines that are no history entry were left out.")
                 .arg(terminalSafe(p7::history::path()))
                 .arg(read.brokenLines));
    if (jsonMode()) {
        QJsonArray array;
        for (const p7::HistoryEntry& e : read.entries)
            array.append(e.toJson());
        printJson(array);
        return finish(ExitDone);
    }
    // One line per entry, fields split by tabs: what a module or a user typed cannot add one.
    // The change id ("-": none) stands before the detail, which not every line has.
    for (const p7::HistoryEntry& e : read.entries) {
        QStringList cells{e.time.toString(Qt::ISODateWithMs), e.user + QLatin1Char('@') + e.host, e.frontEnd,
                          e.mac.isEmpty() ? QStringLiteral("-") : e.mac, e.address, e.operation, e.outcome,
                          changesText(e), e.changeId.isEmpty() ? QStringLiteral("-") : e.changeId};
        if (!e.detail.isEmpty())
            cells << e.detail;
        for (QString& c : cells)
            c = terminalSafe(c);
        printResult(cells.join(QLatin1Char('\t')));
    }
    if (read.entries.isEmpty() && oneRun)
        note(ctlText(CtlText::HistoryLinesOf).arg(terminalSafe(options.changeId)));
    else if (read.entries.isEmpty())
        note(QStringLiteral("No change is recorded in %1.").arg(terminalSafe(p7::history::path())));
    finish(ExitDone);
}

}  // namespace

void addHistoryCommand(QList<Command>& list)
{
    list.append({"history", "[--mac MAC] [--change-id ID]",
                 "Prints the change history, oldest first: every write, restart, factory reset, address "
                 "assignment, login change and upgrade made from this computer by p7config or p7ctl (UTC time, "
                 "user@host, program, MAC, address, operation, outcome, fields before → after (a firmware's "
                 "versions, and its image's SHA-256); passwords and cloud codes only as changed; the change id, "
                 "\"-\" for none; why, when the outcome does not say). With --change-id only the lines of that "
                 "change. With --json one array of the entries (\"change_id\", \"image\").",
                 0, 0, describeHistory, runHistory});
}

}  // namespace p7ctl
