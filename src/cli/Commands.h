// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of p7ctl. Each one starts its work on the running event loop and ends the
// program through finish() or fail() with one of the exit codes of CtlContext.h.
#pragma once

#include "CtlContext.h"

#include "BackupFile.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

class QCommandLineParser;

namespace p7ctl {

// What a command takes besides the global options: its options and positional arguments, in
// the calls of QCommandLineParser, so that they can go to more than one parser.
struct CommandSyntax {
    struct Positional {
        QString name, description, syntax;
    };
    QList<QCommandLineOption> options;
    QList<Positional> positionals;
    void addOption(const QCommandLineOption& option) { options.append(option); }
    void addPositionalArgument(const QString& name, const QString& description, const QString& syntax = {})
    {
        positionals.append({name, description, syntax});
    }
};

struct Command {
    const char* name;
    const char* arguments;  // shown after the name in the usage line
    const char* summary;
    int minArgs;            // positional arguments after the name
    int maxArgs;            // -1: any number
    // Adds the command's own options and positional arguments.
    void (*describe)(CommandSyntax& syntax);
    // Starts the command with its parsed options and its positional arguments; returns at once.
    void (*run)(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options);
    // More text for "p7ctl COMMAND --help" (the fields a write takes), or null.
    QString (*moreHelp)() = nullptr;
};

const QList<Command>& commands();

// Ends the program with the code once the event loop gets back to it.
void finish(int code);
// Reports the error (on standard error, or as {"error", "exit"} on standard output with --json)
// and ends with the code.
void fail(int code, const QString& message, const QJsonObject& jsonExtra = {});
// The one line of a command that succeeded, or its JSON result; then ends with ExitDone.
void succeed(const QString& line, const QJsonObject& json);
// A remark on standard error in text mode; nothing with --json.
void note(const QString& line);

// kindName and moduleJson come from the profile library.
// The same in text: one "Field = value" line per field under [base], [port] and [cloud].
void printRecordsText(int devKind, const QString& mac, const QJsonObject& json);

// Command groups, each in its own file.
void addNetCommands(QList<Command>& list);
void addProfileCommands(QList<Command>& list);
void addSerialCommands(QList<Command>& list);
void addUpgradeCommand(QList<Command>& list);
void addFieldsCommand(QList<Command>& list);
void addAssignCommand(QList<Command>& list);
void addFleetCommands(QList<Command>& list);
void addHistoryCommand(QList<Command>& list);
void addSiteCommands(QList<Command>& list);
void addExporterCommand(QList<Command>& list);  // ExporterCommand.cpp
void addBackupCommand(QList<Command>& list);    // BackupCommand.cpp
void addReplaceCommand(QList<Command>& list);   // ReplaceCommand.cpp

// The user's key that seals a backup's secrets, and the backups kept of each module read
// (BackupCommand.cpp); nothing when no folder can be used.
std::optional<std::filesystem::path> secretKeyFile(const GlobalOptions& options);
std::optional<p7::BackupStore> backupStore(const GlobalOptions& options);

}  // namespace p7ctl
