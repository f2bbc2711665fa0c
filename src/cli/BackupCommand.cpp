// SPDX-License-Identifier: GPL-3.0-or-later
// backup: every module found (or the ones named) read and written as one desired-settings file,
// secrets sealed with the user's key, which "p7ctl apply" restores; "backup --list MAC": the
// backups kept of a module each time it was read. The reading is the operations library's
// FleetRun (as survey); the file is BackupFile's.
#include "Commands.h"
#include "Plurals.h"
#include "BackupCtlTexts.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"
#include "SearchScope.h"

#include "BackupFile.h"
#include "ConfigDir.h"
#include "FileWriter.h"
#include "FleetRun.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace p7ctl {

namespace {

const QCommandLineOption ListOption(QStringLiteral("list"),
                                    QStringLiteral("Lists the backups kept of this module, newest first, and reads none."),
                                    QStringLiteral("MAC"));

void describeBackup(CommandSyntax& syntax)
{
    syntax.addOption(ListOption);
    syntax.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("Only these modules (default: every one found)."),
                                 QStringLiteral("[MAC...]"));
    syntax.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Where the backup goes (default -: standard output)."),
                                 QStringLiteral("[FILE]"));
    describeSearchScope(syntax);
}

void listBackups(const QString& macText, const GlobalOptions& options)
{
    const auto mac = p7::MacAddress::parse(macText.trimmed().toStdString());
    if (!mac || mac->isNull())
        return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(macText)));
    const auto store = backupStore(options);
    if (!store)
        return fail(ExitLocalFailure, backupCtlText(BackupCtlText::NoFolder));
    const QStringList kept = store->list(*mac);
    if (kept.isEmpty())
        return fail(ExitNotFound, backupCtlText(BackupCtlText::NoBackupOf).arg(QString::fromStdString(mac->text())));
    QJsonArray array;
    for (const QString& path : kept) {
        const QDateTime utc = p7::BackupStore::readAtOf(path);
        if (jsonMode())
            array.append(QJsonObject{{"file", path}, {"read_at", utc.toString(Qt::ISODateWithMs)}});
        else
            printResult(QStringLiteral("%1\t%2").arg(utc.toString(Qt::ISODate), path));
    }
    if (jsonMode())
        printJson(array);
    finish(ExitDone);
}

void runBackup(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    if (parser.isSet(ListOption))
        return listBackups(parser.value(ListOption), options);
    std::vector<p7::MacAddress> only;
    QString file;
    for (const QString& a : args) {
        if (const auto mac = p7::MacAddress::parse(a.trimmed().toStdString()); mac && !mac->isNull()) {
            only.push_back(*mac);
            continue;
        }
        if (!file.isEmpty())
            return fail(ExitUsage, backupCtlText(BackupCtlText::NotAMac).arg(terminalSafe(a), terminalSafe(file)));
        file = a;
    }
    if (file.isEmpty())
        file = QLatin1String(p7::StandardOutputPath);
    const auto key = secretKeyFile(options);
    if (!key)
        return fail(ExitLocalFailure, backupCtlText(BackupCtlText::NoKey));
    NetSession* session = newSession(options);
    auto* run = new p7::FleetRun(session->udp(), p7::FleetMode::Survey, {}, session);
    run->setUnicastSearch([session](QObject* owner) { return session->startRangeSearch(owner); });
    QObject::connect(run, &p7::FleetRun::searched, run, [session] { searchFailed(session); });
    QObject::connect(run, &p7::FleetRun::finished, run, [run, only, file, key] {
        std::vector<p7::BackupModule> read;
        QJsonArray failed;
        int worst = ExitDone;
        const auto failOne = [&](const QString& mac, const QString& why, int status) {
            worst = std::max(worst, status);
            failed.append(QJsonObject{{"mac", mac}, {"error", why}, {"exit", status}});
            printMessage(QStringLiteral("%1: %2").arg(mac, terminalSafe(why)));
        };
        for (const p7::FleetModule& m : run->modules()) {
            if (!only.empty() && std::find(only.begin(), only.end(), m.mac) == only.end())
                continue;
            if (!m.read || !m.found) {
                QString why = m.detail;
                if (why.isEmpty() && m.found && m.found->kind == p7::KindNone)
                    why = backupCtlText(BackupCtlText::FirmwareNotSupported).arg(m.found->version);
                failOne(QString::fromStdString(m.mac.text()), why.isEmpty() ? backupCtlText(BackupCtlText::NotRead) : why,
                        m.failure == p7::FleetFailure::LoginRejected ? int(ExitLoginRejected) : int(ExitModuleError));
                continue;
            }
            read.push_back({m.mac, m.found->kind, m.found->version, QDateTime::currentDateTimeUtc(), p7::recordsOf(*m.read)});
        }
        for (const p7::MacAddress& mac : only)
            if (std::none_of(run->modules().begin(), run->modules().end(), [&](const p7::FleetModule& m) { return m.mac == mac; }))
                failOne(QString::fromStdString(mac.text()), ctlText(CtlText::NotFound).arg(QString::fromStdString(mac.text())),
                        ExitNotFound);
        if (read.empty())
            return fail(std::max(worst, int(ExitNotFound)), backupCtlText(BackupCtlText::NoneRead));
        auto bytes = p7::backupBytes(read, *key);
        if (const QString* why = std::get_if<QString>(&bytes))
            return fail(ExitLocalFailure, *why);
        if (auto why = p7::WriteWholeFile(file, std::get<QByteArray>(bytes), p7::FileAccess::OwnerOnly))
            return fail(ExitLocalFailure, ctlText(CtlText::CannotWrite).arg(terminalSafe(file), *why));
        if (file != QLatin1String(p7::StandardOutputPath)) {
            QJsonArray macs;
            for (const p7::BackupModule& m : read)
                macs.append(QString::fromStdString(m.mac.text()));
            if (jsonMode())
                printJson(QJsonObject{{"file", file}, {"modules", macs}, {"failed", failed}, {"exit", worst}});
            else
                printResult(p7::SingularAfterOne(backupCtlText(BackupCtlText::BackedUp).arg(read.size())).arg(terminalSafe(file)));
        }
        finish(worst);
    });
    catchInterrupts(run, [run] { run->cancel(); });
    run->start();
}

}  // namespace

std::optional<std::filesystem::path> secretKeyFile(const GlobalOptions& options)
{
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    if (!dirs)
        return std::nullopt;
    return p7::backupKeyFile(dirs->KeyFolder);
}

std::optional<p7::BackupStore> backupStore(const GlobalOptions& options)
{
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(options.configDir, error);
    if (!dirs)
        return std::nullopt;
    return p7::BackupStore(dirs->Files / p7::BackupFolderName, p7::backupKeyFile(dirs->KeyFolder));
}

void addBackupCommand(QList<Command>& list)
{
    list.append({"backup", "[MAC...] [FILE]",
                 "Reads every module found (or the ones named) and writes one desired-settings file of what they "
                 "hold: every field a write takes, address and name included, passwords and cloud codes sealed with "
                 "your key (never in the clear). \"p7ctl apply FILE\" restores them. --list MAC lists the backups "
                 "kept of a module each time it was read.",
                 0, -1, describeBackup, runBackup});
}

}  // namespace p7ctl
