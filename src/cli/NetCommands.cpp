// search, read, write, export, import, restart and reset: the network commands of p7ctl.
#include "BlockBuild.h"
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "HexLog.h"
#include "NetSession.h"
#include "RecordFields.h"

#include "GbkCodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <memory>

namespace p7ctl {

namespace {

NetSession* newSession(const GlobalOptions& options)
{
    auto* session = new NetSession(options.waitMs, QCoreApplication::instance());
    if (options.hex)
        attachHexLog(session->udp());
    return session;
}

QString portInUseText()
{
    return QString::number(p7::SearchPort) + langText("lang_Hint_UDPPortInUse");
}

// Searches for the module and hands it on; every way of not finding it ends the program.
void withModule(NetSession* session, const QString& macArgument, bool needSupported,
                std::function<void(const FoundDevice&)> then)
{
    const QString mac = normaliseMac(macArgument);
    if (mac.isEmpty())
        return fail(ExitUsage, ctlText(CtlText::BadMac).arg(macArgument));
    session->search(mac, [=](const QList<FoundDevice>& found) {
        if (session->portInUse())
            return fail(ExitLocalFailure, portInUseText());
        if (session->udp().bindingCount() == 0)
            return fail(ExitLocalFailure, ctlText(CtlText::NoLocalAddress));
        for (const FoundDevice& device : found) {
            if (device.mac != mac)
                continue;
            if (needSupported && device.kind == p7::KindNone)
                return fail(ExitModuleError, langText("lang_Hint_VerIncompatible"));
            return then(device);
        }
        fail(ExitNotFound, ctlText(CtlText::NotFound).arg(mac));
    });
}

void readModule(NetSession* session, const FoundDevice& device,
                std::function<void(const ReadResult&)> then)
{
    session->read(device, [=](const ReadResult& result) {
        switch (result.outcome) {
        case ReadOutcome::NoAnswer: return fail(ExitNoAnswer, ctlText(CtlText::NoAnswer));
        case ReadOutcome::LoginRejected: return fail(ExitLoginRejected, langText("lang_Hint_PswdErr"));
        case ReadOutcome::ModuleError: return fail(ExitModuleError, langText("lang_Hint_OtherErr"));
        case ReadOutcome::Read: return then(result);
        }
    });
}

// Prints each verdict in the chosen language; the exit code the worst of them asks for.
int reportVerdicts(const Verdicts& verdicts)
{
    bool rejected = false;
    bool error = false;
    for (const Verdict& v : verdicts.received) {
        switch (v.code) {
        case p7::MsgAck: printMessage(langText("lang_Hint_ACK")); break;
        case p7::MsgPswdErr: printMessage(langText("lang_Hint_PswdErr")); rejected = true; break;
        case p7::MsgOtherErr: printMessage(langText("lang_Hint_OtherErr")); error = true; break;
        case p7::MsgCheckErr:
            printMessage(langText("lang_Hint_CheckErr") + v.text);
            error = true;
            break;
        }
    }
    if (rejected)
        return ExitLoginRejected;
    if (error)
        return ExitModuleError;
    if (verdicts.received.size() < verdicts.expected) {
        printMessage(ctlText(CtlText::NoAnswer));
        return ExitNoAnswer;
    }
    return ExitDone;
}

void printModule(const GlobalOptions& options, const FoundDevice& device, const ModuleRecords& records)
{
    const QJsonObject json = moduleJson(device.kind, device.mac, records);
    if (options.json)
        printJson(json);
    else
        printRecordsText(device.kind, device.mac, json);
}

// Reads the module back and compares it with what the blocks carried.
void verifyWrite(NetSession* session, const FoundDevice& device, const BuiltBlocks& blocks)
{
    readModule(session, device, [=](const ReadResult& again) {
        const QStringList differing = differingFields(blocks.written, again.records);
        if (!differing.isEmpty())
            return fail(ExitModuleError, ctlText(CtlText::VerifyFailed).arg(differing.join(", ")));
        printMessage(ctlText(CtlText::VerifyOk));
        finish(ExitDone);
    });
}

// Builds the blocks of the changed records on top of the module's reply and writes them.
void writeRecords(NetSession* session, const FoundDevice& device, const ReadResult& read,
                  const ModuleRecords& records, bool withCloud, bool verify)
{
    auto built = buildBlocks(device.kind, read, records, withCloud);
    if (auto* error = std::get_if<QString>(&built))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
    const BuiltBlocks blocks = std::get<BuiltBlocks>(built);
    session->writeSequence(device, blocks.base, blocks.port, blocks.cloud,
                           [=](const Verdicts& verdicts) {
                               const int code = reportVerdicts(verdicts);
                               if (code != ExitDone || !verify)
                                   return finish(code);
                               verifyWrite(session, device, blocks);
                           });
}

// The assignments, checked on scratch records so a bad one stops everything before a single
// datagram is sent.
std::optional<Assignments> parseAssignments(const QStringList& args)
{
    auto split = splitAssignments(args);
    if (auto* error = std::get_if<QString>(&split)) {
        fail(ExitUsage, *error);
        return std::nullopt;
    }
    ModuleRecords scratch;
    for (const auto& [name, value] : std::get<Assignments>(split)) {
        if (auto error = assignRecordField(scratch, name, value)) {
            fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            return std::nullopt;
        }
    }
    return std::get<Assignments>(split);
}

// ---- the commands

void describeMac(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
}

bool takeMac(const QCommandLineParser& parser, int extra, QString& mac)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() < 1 + extra) {
        fail(ExitUsage, QStringLiteral("missing arguments; see --help"));
        return false;
    }
    mac = args.first();
    return true;
}

void describeSearch(QCommandLineParser&) {}

void runSearch(const QCommandLineParser&, const GlobalOptions& options)
{
    NetSession* session = newSession(options);
    session->search({}, [=](const QList<FoundDevice>& found) {
        if (session->portInUse())
            return fail(ExitLocalFailure, portInUseText());
        if (session->udp().bindingCount() == 0)
            return fail(ExitLocalFailure, ctlText(CtlText::NoLocalAddress));
        QJsonArray array;
        for (const FoundDevice& d : found) {
            const QString name = QString::fromStdString(p7::GbkToUtf8Lossy(d.name));
            if (options.json) {
                QJsonObject o;
                o.insert("ip", d.ip);
                o.insert("name", name);
                o.insert("mac", d.mac);
                o.insert("version", d.version);
                o.insert("kind", kindName(d.kind));
                o.insert("binding", d.binding);
                o.insert("local_ip", d.localIp);
                array.append(o);
            } else {
                printResult(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                                .arg(d.ip, name, d.mac)
                                .arg(d.version)
                                .arg(kindName(d.kind))
                                .arg(d.binding)
                                .arg(d.localIp));
            }
        }
        if (options.json)
            printJson(array);
        printMessage(langText("lang_Hint_DevNum") + QString::number(found.size()));
        finish(ExitDone);
    });
}

void runRead(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 0, mac))
        return;
    NetSession* session = newSession(options);
    withModule(session, mac, true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            printModule(options, device, read.records);
            finish(ExitDone);
        });
    });
}

void describeWrite(QCommandLineParser& parser)
{
    describeMac(parser);
    parser.addPositionalArgument(QStringLiteral("FIELD=VALUE"),
                                 QStringLiteral("Record fields to change (AddrType, StaticIP, WebPort, "
                                                "ModName, DevId, Options, BaudRate, Parity, WorkMode, "
                                                "RemoteAddr, PackLen, TcpSvrCount, CloudId, ...)."),
                                 QStringLiteral("FIELD=VALUE..."));
    parser.addOption({QStringLiteral("verify"), QStringLiteral("Read the module back and compare.")});
    parser.addOption({QStringLiteral("cloud"), QStringLiteral("Also write the cloud block (XB).")});
}

void runWrite(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 1, mac))
        return;
    auto assignments = parseAssignments(parser.positionalArguments().mid(1));
    if (!assignments)
        return;
    const bool withCloud = parser.isSet(QStringLiteral("cloud"));
    const bool verify = parser.isSet(QStringLiteral("verify"));
    NetSession* session = newSession(options);
    withModule(session, mac, true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            ModuleRecords records = read.records;
            for (const auto& [name, value] : *assignments)
                if (auto error = assignRecordField(records, name, value))
                    return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            writeRecords(session, device, read, records, withCloud, verify);
        });
    });
}

void describeExport(QCommandLineParser& parser)
{
    describeMac(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The JSON file to write."));
}

void runExport(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 1, mac))
        return;
    const QString file = parser.positionalArguments().at(1);
    NetSession* session = newSession(options);
    withModule(session, mac, true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            QSaveFile out(file);
            const QByteArray bytes =
                QJsonDocument(moduleJson(device.kind, device.mac, read.records)).toJson();
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                return fail(ExitLocalFailure, ctlText(CtlText::CannotWrite).arg(file, out.errorString()));
            if (options.json)
                printJson(moduleJson(device.kind, device.mac, read.records));
            finish(ExitDone);
        });
    });
}

void describeImport(QCommandLineParser& parser)
{
    describeMac(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A JSON file written by export."));
    parser.addOption({QStringLiteral("with-identity"),
                      QStringLiteral("Also write the file's StaticIP and UserMAC (kept by default).")});
    parser.addOption({QStringLiteral("verify"), QStringLiteral("Read the module back and compare.")});
}

void runImport(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 1, mac))
        return;
    const QString fileName = parser.positionalArguments().at(1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(fileName, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(ExitUsage, ctlText(CtlText::CannotRead).arg(fileName, parseError.errorString()));
    QJsonObject json = doc.object();
    if (!parser.isSet(QStringLiteral("with-identity"))) {
        QJsonObject base = json.value(QStringLiteral("base")).toObject();
        base.remove(QStringLiteral("StaticIP"));
        base.remove(QStringLiteral("UserMAC"));
        json.insert(QStringLiteral("base"), base);
    }
    ModuleRecords scratch;
    if (auto error = assignRecordFields(scratch, json))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
    const bool withCloud = json.contains(QStringLiteral("cloud"));
    const bool verify = parser.isSet(QStringLiteral("verify"));
    NetSession* session = newSession(options);
    withModule(session, mac, true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            ModuleRecords records = read.records;
            if (auto error = assignRecordFields(records, json))
                return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            writeRecords(session, device, read, records, withCloud && device.kind == p7::KindXB, verify);
        });
    });
}

void runRestart(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 0, mac))
        return;
    NetSession* session = newSession(options);
    // Every kind restarts through the XC command port.
    withModule(session, mac, false, [=](const FoundDevice& device) {
        session->command(device, p7::CmdRestart, p7::XCCmdPort,
                         [](const Verdicts& v) { finish(reportVerdicts(v)); });
    });
}

void runReset(const QCommandLineParser& parser, const GlobalOptions& options)
{
    QString mac;
    if (!takeMac(parser, 0, mac))
        return;
    NetSession* session = newSession(options);
    withModule(session, mac, true, [=](const FoundDevice& device) {
        const quint16 port = device.kind == p7::KindXC ? p7::XCCmdPort : p7::SearchPort;
        session->command(device, p7::CmdFactoryReset, port,
                         [](const Verdicts& v) { finish(reportVerdicts(v)); });
    });
}

}  // namespace

void addNetCommands(QList<Command>& list)
{
    list.append({"search", "", "Lists every module that answers: ip, name, mac, version, kind, binding, local_ip.",
                 describeSearch, runSearch});
    list.append({"read", "MAC", "Reads the module's base and port records, and cloud when it sends one.",
                 describeMac, runRead});
    list.append({"write", "MAC FIELD=VALUE...",
                 "Reads the module, changes the named fields and writes them back.", describeWrite, runWrite});
    list.append({"export", "MAC FILE", "Reads the module and saves its parameters as JSON.",
                 describeExport, runExport});
    list.append({"import", "MAC FILE",
                 "Writes the parameters of a JSON file (the module's own StaticIP and UserMAC kept).",
                 describeImport, runImport});
    list.append({"restart", "MAC", "Restarts the module.", describeMac, runRestart});
    list.append({"reset", "MAC", "Restores the module's factory settings.", describeMac, runReset});
}

}  // namespace p7ctl
