// SPDX-License-Identifier: GPL-3.0-or-later
// fields: what write, import and serial write take, with the values each field allows.
#include "Commands.h"
#include "CtlOutput.h"
#include "RecordFields.h"
#include "XaFields.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

// Adds no option or argument, but the table entry in addFieldsCommand still takes a describe
// function beside runFields.
void describeFields(CommandSyntax&) {}

void runFields(const QCommandLineParser&, const QStringList&, const GlobalOptions&)
{
    // The JSON form puts both field lists into one object, under "records" and "xa", so a script
    // parses a single document where the text form prints two headed parts.
    if (jsonMode()) {
        printJson(QJsonObject{{"records", recordFieldsJson()}, {"xa", xaFieldsJson()}});
    } else {
        printResult(QStringLiteral("Fields of XB and XC modules (write, import; serial write of XB):"));
        printResult(recordFieldsHelp());
        printResult(QStringLiteral("Fields of XA and XC modules on the serial line (serial write):"));
        printResult(xaFieldsHelp().trimmed());
    }
    // Nothing here opens a session, so the command ends at once.
    finish(ExitDone);
}

}  // namespace

void addFieldsCommand(QList<Command>& list)
{
    list.append({"fields", "", "Lists every field a write takes, with its values and meaning per model.", 0, 0,
                 describeFields, runFields});
}

}  // namespace p7ctl
