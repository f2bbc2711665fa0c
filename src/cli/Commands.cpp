// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "CtlLogging.h"
#include "CtlOutput.h"
#include "Profile.h"

#include "Unit_Public.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace p7ctl {

// Gathers the command table and gives the commands their common ways to report and end. A
// command's run function prints through fail() or succeed(), which choose JSON or text by
// jsonMode() and then pass the exit status to finish(). note() and printRecordsText() only print,
// so a command can call them before it ends.
Q_LOGGING_CATEGORY(lcCtl, "p7.ctl", QtInfoMsg)

const QList<Command>& commands()
{
    static const QList<Command> list = [] {
        QList<Command> l;
        addNetCommands(l);
        addProfileCommands(l);
        addUpgradeCommand(l);
        addSerialCommands(l);
        addFieldsCommand(l);
        addAssignCommand(l);
        addFleetCommands(l);
        addBackupCommand(l);
        addReplaceCommand(l);
        addHistoryCommand(l);
        addSiteCommands(l);
        addExporterCommand(l);
        return l;
    }();
    return list;
}

void finish(int code)
{
    qCDebug(lcCtl) << "command ends with exit status" << code;
    // exit() returns to its caller, so a command must still return by itself after finish(),
    // fail() or succeed().
    QCoreApplication::exit(code);
}

void fail(int code, const QString& message, const QJsonObject& jsonExtra)
{
    if (jsonMode()) {
        QJsonObject o = jsonExtra;
        // Inserted after the extra keys, so "error" and "exit" win over extras of the same name.
        o.insert(QStringLiteral("error"), message);
        o.insert(QStringLiteral("exit"), code);
        printJson(o);
    } else {
        printMessage(message);
    }
    finish(code);
}

void succeed(const QString& line, const QJsonObject& json)
{
    if (jsonMode())
        printJson(json);
    else if (!line.isEmpty())
        printResult(line);
    finish(ExitDone);
}

void note(const QString& line)
{
    if (!jsonMode())
        printMessage(line);
}

void printRecordsText(int devKind, const QString& mac, const QJsonObject& json)
{
    printResult(QStringLiteral("kind = %1").arg(kindName(devKind)));
    if (!mac.isEmpty())  // an XA body carries none
        printResult(QStringLiteral("mac = %1").arg(terminalSafe(mac)));
    // Fixed order of groups; one that the JSON lacks is left out with its heading.
    for (const char* group : {"base", "port", "cloud", "body"}) {
        if (!json.contains(QLatin1String(group)))
            continue;
        printResult(QStringLiteral("[%1]").arg(QLatin1String(group)));
        const QJsonObject fields = json.value(QLatin1String(group)).toObject();
        // Texts come from the module: shown so that they cannot steer the terminal.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            printResult(QStringLiteral("%1 = %2").arg(it.key(), terminalSafe(it.value().toVariant().toString())));
    }
}

}  // namespace p7ctl
