// The commands of p7ctl. Each one starts its work on the running event loop and ends the
// program through finish() with one of the exit codes of CtlContext.h.
#pragma once

#include "CtlContext.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace p7ctl {

struct Command {
    const char* name;
    const char* arguments;  // shown after the name in the usage line
    const char* summary;
    // Adds the command's own options and positional arguments to the parser.
    void (*describe)(QCommandLineParser& parser);
    // Starts the command with its parsed options; returns at once.
    void (*run)(const QCommandLineParser& parser, const GlobalOptions& options);
};

const QList<Command>& commands();

// Ends the program with the code once the event loop gets back to it.
void finish(int code);
// Prints the message on standard error and ends with the code.
void fail(int code, const QString& message);

// "kind" as scripts see it.
QString kindName(int devKind);
// The module's records as JSON: {"kind", "mac", "base", "port", "cloud"}.
QJsonObject moduleJson(int devKind, const QString& mac, const struct ModuleRecords& records);
// The same in text: one "Field = value" line per field under [base], [port] and [cloud].
void printRecordsText(int devKind, const QString& mac, const QJsonObject& json);

// Command groups, each in its own file.
void addNetCommands(QList<Command>& list);
void addSerialCommands(QList<Command>& list);
void addUpgradeCommand(QList<Command>& list);

}  // namespace p7ctl
