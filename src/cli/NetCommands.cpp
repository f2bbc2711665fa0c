// SPDX-License-Identifier: GPL-3.0-or-later
// search, read, write, restart and reset: the network commands of p7ctl.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "BatchSteps.h"
#include "NetSteps.h"

#include "GbkCodec.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

void describeMac(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
}

void describeSearch(CommandSyntax&) {}

void runSearch(const QCommandLineParser&, const QStringList&, const GlobalOptions& options)
{
    NetSession* session = newSession(options);
    session->search({}, [=](const QList<FoundDevice>& found) {
        if (searchFailed(session))
            return;
        QJsonArray array;
        for (const FoundDevice& d : found) {
            const QString name = QString::fromStdString(p7::GbkToUtf8Lossy(d.name));
            if (jsonMode()) {
                array.append(QJsonObject{{"ip", d.ip},
                                         {"name", name},
                                         {"mac", d.mac},
                                         {"version", d.version},
                                         {"kind", kindName(d.kind)},
                                         {"binding", d.binding},
                                         {"local_ip", d.localIp}});
            } else {
                // One module per line, fields split by tabs: the name from the module cannot add
                // either, nor steer the terminal.
                printResult(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                                .arg(d.ip, terminalSafe(name), d.mac)
                                .arg(d.version)
                                .arg(kindName(d.kind))
                                .arg(d.binding)
                                .arg(d.localIp));
            }
        }
        if (jsonMode())
            printJson(array);
        else if (found.isEmpty())
            note(ctlText(CtlText::NoModules));
        finish(ExitDone);
    });
}

void runRead(const QCommandLineParser&, const QStringList& args, const GlobalOptions& options)
{
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            const QJsonObject json = moduleJson(device.kind, device.mac, read.records);
            if (jsonMode())
                printJson(json);
            else
                printRecordsText(device.kind, device.mac, json);
            finish(ExitDone);
        });
    });
}

void describeWrite(CommandSyntax& parser)
{
    describeMac(parser);
    parser.addPositionalArgument(QStringLiteral("FIELD=VALUE"),
                                 QStringLiteral("Record fields to change; numbers are decimal. The fields "
                                                "are listed below and by \"p7ctl fields\"."),
                                 QStringLiteral("FIELD=VALUE..."));
    parser.addOption({QStringLiteral("verify"),
                      QStringLiteral("Read the module back: every named field must hold what was asked, "
                                     "every other field what it held before.")});
    parser.addOption({QStringLiteral("cloud"),
                      QStringLiteral("Also write the cloud block (XB); needed to change CloudId or CloudPswd.")});
}

// The assignments checked on scratch records, so that a bad one stops everything before a single
// datagram is sent. The field names, or nothing after a failure.
std::optional<QStringList> checkAssignments(const Assignments& assignments, bool withCloud)
{
    ModuleRecords scratch;
    QStringList named;
    for (const auto& [name, value] : assignments) {
        if (auto error = assignRecordField(scratch, name, value)) {
            fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            return std::nullopt;
        }
        if (isCloudField(name) && !withCloud) {
            fail(ExitUsage, ctlText(CtlText::Refused)
                                .arg(QStringLiteral("%1: %2").arg(name, profileText(ProfileText::NeedsCloudOption))));
            return std::nullopt;
        }
        named << name;
    }
    return named;
}

void runWrite(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    auto split = splitAssignments(args.mid(1));
    if (auto* error = std::get_if<QString>(&split))
        return fail(ExitUsage, *error);
    const Assignments assignments = std::get<Assignments>(split);
    const bool withCloud = parser.isSet(QStringLiteral("cloud"));
    const auto named = checkAssignments(assignments, withCloud);
    if (!named)
        return;
    const bool verify = parser.isSet(QStringLiteral("verify"));
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            WriteRequest request{read.records, *named, withCloud, verify};
            for (const auto& [name, value] : assignments)
                if (auto error = assignRecordField(request.records, name, value))
                    return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            writeRecords(session, device, read, request, [=](bool verified) {
                const QString fields = named->join(QStringLiteral(", "));
                succeed(ctlText(verified ? CtlText::WrittenVerified : CtlText::Written).arg(device.mac, fields),
                        QJsonObject{{"mac", device.mac},
                                    {"kind", kindName(device.kind)},
                                    {"written", QJsonArray::fromStringList(*named)},
                                    {"verified", verified}});
            });
        });
    });
}

void describeModules(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The modules' MAC addresses. With more than one, or with --all, "
                                                "every module gets its own result line (with --json one array "
                                                "of {mac, ip, kind, outcome, exit, error}), and the exit status "
                                                "is the highest of theirs."),
                                 QStringLiteral("MAC..."));
    parser.addOption({QStringLiteral("all"), QStringLiteral("Every module that answers the search.")});
}

// One command to several modules, paced and matched by the engine's batch.
void runCommandBatch(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options,
                     std::uint8_t code)
{
    const auto selection = selectModules(args, parser.isSet(QStringLiteral("all")));
    if (!selection)
        return;
    runBatch(options, *selection, [=](p7::ModuleBatch& batch) { batch.runCommand(code, options.waitMs); });
}

void runRestart(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    if (!isSingleModule(args, parser.isSet(QStringLiteral("all"))))
        return runCommandBatch(parser, args, options, p7::CmdRestart);
    NetSession* session = newSession(options);
    withModule(session, args.at(0), false, [=](const FoundDevice& device) {
        session->command(device, p7::CmdRestart, [=](const Verdicts& v) {
            QString message;
            if (const int code = verdictsOutcome(v, message); code != ExitDone)
                return fail(code, message);
            succeed(ctlText(CtlText::Restarted).arg(device.mac),
                    QJsonObject{{"mac", device.mac}, {"restarted", true}});
        });
    });
}

void runReset(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    if (!isSingleModule(args, parser.isSet(QStringLiteral("all"))))
        return runCommandBatch(parser, args, options, p7::CmdFactoryReset);
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const FoundDevice& device) {
        session->command(device, p7::CmdFactoryReset, [=](const Verdicts& v) {
            QString message;
            if (const int code = verdictsOutcome(v, message); code != ExitDone)
                return fail(code, message);
            succeed(ctlText(CtlText::ResetDone).arg(device.mac),
                    QJsonObject{{"mac", device.mac}, {"reset", true}});
        });
    });
}

}  // namespace

void addNetCommands(QList<Command>& list)
{
    list.append({"search", "", "Lists every module that answers: ip, name, mac, version, kind, binding, local_ip.",
                 0, 0, describeSearch, runSearch});
    list.append({"read", "MAC", "Reads the module's base and port records, and cloud when it sends one.",
                 1, 1, describeMac, runRead});
    list.append({"write", "MAC FIELD=VALUE...", "Reads the module, changes the named fields and writes them back.",
                 2, -1, describeWrite, runWrite, recordFieldsHelp});
    list.append({"restart", "MAC...|--all", "Restarts the modules.", 0, -1, describeModules, runRestart});
    list.append({"reset", "MAC...|--all", "Restores the modules' factory settings.", 0, -1, describeModules,
                 runReset});
}

}  // namespace p7ctl
