// SPDX-License-Identifier: GPL-3.0-or-later
// export and import: a module's parameters as a JSON profile, and back into a module.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSteps.h"
#include "RecordFields.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace p7ctl {

namespace {

const QString StandardOutput = QStringLiteral("-");

// The whole file or nothing: written aside and renamed into place only once every byte is on
// disk, so a full disk or a folder that cannot be written leaves the old file as it was.
// Unbuffered, so that a short write is seen here and not lost in a later flush.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void describeExport(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The JSON profile to write (secrets masked); - for standard "
                                                "output. An existing file is replaced only by a complete one."));
}

void runExport(const QCommandLineParser&, const QStringList& args, const GlobalOptions& options)
{
    const QString file = args.at(1);
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const FoundDevice& device) {
        readModule(session, device, [=](const ReadResult& read) {
            const QJsonObject profile = moduleJson(device.kind, device.mac, read.records);
            if (file == StandardOutput) {
                printJson(profile);
                return finish(ExitDone);
            }
            if (auto error = writeWholeFile(file, QJsonDocument(profile).toJson()))
                return fail(ExitLocalFailure, ctlText(CtlText::CannotWrite).arg(terminalSafe(file), *error));
            succeed(ctlText(CtlText::Exported).arg(device.mac, terminalSafe(file)),
                    QJsonObject{{"mac", device.mac}, {"kind", kindName(device.kind)}, {"file", file}});
        });
    });
}

void describeImport(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A JSON profile written by export, of a module of the same kind."));
    parser.addOption({QStringLiteral("with-identity"),
                      QStringLiteral("Also write the file's StaticIP and UserMAC (kept by default).")});
    parser.addOption({QStringLiteral("verify"), QStringLiteral("Read the module back and compare.")});
}

// The profile as a JSON object; a file that cannot be read and one that is no profile fail
// differently (exit 6 and 1).
std::optional<QJsonObject> readProfile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(fileName), file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(fileName), file.errorString()));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull()) {
        fail(ExitUsage, ctlText(CtlText::ProfileMalformed)
                            .arg(terminalSafe(fileName),
                                 QStringLiteral("%1 (byte %2)").arg(parseError.errorString()).arg(parseError.offset)));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(terminalSafe(fileName), ctlText(CtlText::ExpectedObject)));
        return std::nullopt;
    }
    return doc.object();
}

void runImport(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    const QString fileName = args.at(1);
    const auto profile = readProfile(fileName);
    if (!profile)
        return;
    QJsonObject json = *profile;
    const QJsonValue kind = json.value(QStringLiteral("kind"));
    if (!kind.isUndefined() && !kind.isString())
        return fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(terminalSafe(fileName), QStringLiteral("kind")));
    if (!parser.isSet(QStringLiteral("with-identity"))) {
        QJsonObject base = json.value(QStringLiteral("base")).toObject();
        base.remove(QStringLiteral("StaticIP"));
        base.remove(QStringLiteral("UserMAC"));
        if (json.contains(QStringLiteral("base")))
            json.insert(QStringLiteral("base"), base);
    }
    const QString profileKind = kind.toString();
    // A profile of another kind (an XA body, XC's ID type in the option byte) is checked here
    // for its form, and against the module once it is found.
    if (!profileKind.isEmpty() && profileKind != QLatin1String("XB") && profileKind != QLatin1String("XC"))
        return fail(ExitUsage, ctlText(CtlText::ProfileKind).arg(terminalSafe(fileName), terminalSafe(profileKind),
                                                                 QStringLiteral("XB or XC")));
    ModuleRecords scratch;
    QStringList named;
    if (auto error = assignRecordFields(scratch, json, &named))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
    bool withCloud = false;
    for (const QString& name : named)
        withCloud = withCloud || isCloudField(name);
    const bool verify = parser.isSet(QStringLiteral("verify"));
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const FoundDevice& device) {
        if (!profileKind.isEmpty() && profileKind != kindName(device.kind))
            return fail(ExitUsage, ctlText(CtlText::ProfileKind)
                                       .arg(terminalSafe(fileName), profileKind, kindName(device.kind)));
        readModule(session, device, [=](const ReadResult& read) {
            WriteRequest request{read.records, named, withCloud, verify};
            if (auto error = assignRecordFields(request.records, json))
                return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            writeRecords(session, device, read, request, [=](bool verified) {
                succeed(ctlText(verified ? CtlText::WrittenVerified : CtlText::Written)
                            .arg(device.mac, named.join(QStringLiteral(", "))),
                        QJsonObject{{"mac", device.mac},
                                    {"kind", kindName(device.kind)},
                                    {"file", fileName},
                                    {"written", QJsonArray::fromStringList(named)},
                                    {"verified", verified}});
            });
        });
    });
}

}  // namespace

void addProfileCommands(QList<Command>& list)
{
    list.append({"export", "MAC FILE", "Reads the module and saves its parameters as a JSON profile.", 2, 2,
                 describeExport, runExport});
    list.append({"import", "MAC FILE",
                 "Writes the parameters of a JSON profile (the module's own StaticIP and UserMAC kept).", 2, 2,
                 describeImport, runImport});
}

}  // namespace p7ctl
