// SPDX-License-Identifier: GPL-3.0-or-later
// replace OLD_MAC NEW_MAC: the new module takes the failed one's settings, address and name
// from its last kept backup (or --from FILE), through the plan and apply of any desired-settings
// file. Refused while anyone else answers at that address. Without --yes it stops after the
// preview of every field (now → to be), as plan does; with --yes it writes, finds the module
// again at its new address, reads it back there and records "replaced OLD by NEW".
#include "Commands.h"

#include "BackupCtlTexts.h"
#include "FleetExit.h"

#include "DemoUpgrade.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"
#include "SearchScope.h"

#include "BackupReplace.h"
#include "FleetRun.h"
#include "FleetTexts.h"
#include "HistoryRecords.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>

#include <memory>

namespace p7ctl {

namespace {

const QCommandLineOption FromOption(QStringLiteral("from"),
                                    QStringLiteral("Takes the old module's settings from this backup file instead of "
                                                   "its last kept backup."),
                                    QStringLiteral("FILE"));
const QCommandLineOption YesOption(QStringLiteral("yes"),
                                   QStringLiteral("Writes after the preview (without it, nothing is sent)."));
const QCommandLineOption ImageOption(QStringLiteral("image"),
                                     QStringLiteral("Loads this firmware image when the backup names another version "
                                                    "than the new module runs (with --sha256)."),
                                     QStringLiteral("FILE"));
const QCommandLineOption DigestOption(QStringLiteral("sha256"), QStringLiteral("The image's SHA-256, checked before it is sent."),
                                      QStringLiteral("HEX"));

void describeReplace(CommandSyntax& syntax)
{
    syntax.addOption(FromOption);
    syntax.addOption(YesOption);
    syntax.addOption(ImageOption);
    syntax.addOption(DigestOption);
    syntax.addPositionalArgument(QStringLiteral("OLD_MAC"), QStringLiteral("The module that failed."));
    syntax.addPositionalArgument(QStringLiteral("NEW_MAC"), QStringLiteral("The module that takes its place."));
    describeSearchScope(syntax);
}

QString shownValue(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return backupCtlText(BackupCtlText::NoValue);
    if (v.isString())
        return QLatin1Char('"') + terminalSafe(v.toString()) + QLatin1Char('"');
    return v.toVariant().toString();
}

// Every field the backup gives, as the new module holds it now and as it is to be.
void printPreview(const p7::FleetModule& m, const p7::FleetEntry& entry)
{
    const QJsonObject now = p7::profile::recordsToJson(p7::recordsOf(*m.read));
    const QJsonObject after = p7::profile::recordsToJson(m.diff.desired);
    QJsonArray fields;
    for (const QString& name : entry.named) {
        QString group;
        for (const char* g : {"base", "port", "cloud"})
            if (p7::profile::recordFieldNames(QLatin1String(g)).contains(name))
                group = QLatin1String(g);
        const QJsonValue before = now.value(group).toObject().value(name);
        const QJsonValue to = after.value(group).toObject().value(name);
        const bool changes = m.diff.changed.contains(name);
        const bool secret = p7::profile::isSecretField(name);
        fields.append(QJsonObject{{"field", name}, {"now", before.isUndefined() ? QJsonValue() : before},
                                  {"to_be", to}, {"changes", changes}});
        if (jsonMode())
            continue;
        if (secret)
            printResult(QStringLiteral("    %1: %2").arg(name, backupCtlText(changes ? BackupCtlText::SecretChanged
                                                                             : BackupCtlText::SecretUnchanged)));
        else
            printResult(QStringLiteral("    %1: %2 → %3%4")
                            .arg(name, shownValue(before), shownValue(to),
                                 changes ? QString() : backupCtlText(BackupCtlText::Unchanged)));
    }
    if (jsonMode())
        printJson(QJsonObject{{"mac", m.found->macText()}, {"ip", m.found->ip}, {"fields", fields}});
}

struct ReplaceJob {
    p7::MacAddress oldMac, newMac;
    p7::Replacement replacement;
    bool yes = false;
    QString image, sha256;
    NetSession* session = nullptr;
    std::optional<p7::UpgradeNetwork> upgradeNetwork;  // a demo's ports and scope
};

void applyReplacement(std::shared_ptr<ReplaceJob> job)
{
    p7::FleetFile file = job->replacement.file;
    if (!job->image.isEmpty())
        file.entries.first().firmware = std::get<p7::FleetFirmware>(p7::replacementFirmware(job->replacement, job->image, job->sha256));
    auto* run = new p7::FleetRun(job->session->udp(), p7::FleetMode::Apply, std::move(file), job->session);
    run->setUnicastSearch([s = job->session](QObject* owner) { return s->startRangeSearch(owner); });
    if (job->upgradeNetwork)
        run->setUpgradeNetwork(*job->upgradeNetwork);
    run->setReplacing(job->oldMac);
    QObject::connect(run, &p7::FleetRun::finished, run, [run, job] {
        const p7::FleetModule& m = run->modules().front();
        const QString text = p7::history::replacedText(job->oldMac, job->newMac);
        if (m.failure != p7::FleetFailure::None)
            return fail(fleetExitOf(m.failure), QStringLiteral("%1: %2").arg(m.found ? m.found->macText() : QString(), m.detail));
        const p7::Module now = m.found ? *m.found : p7::Module{};
        if (!m.historyError.isEmpty())
            return fail(ExitLocalFailure, p7::fleetText(p7::FleetText::LocalHistory).arg(m.historyError));
        if (jsonMode())
            printJson(QJsonObject{{"replaced", QString::fromStdString(job->oldMac.text())},
                                  {"by", QString::fromStdString(job->newMac.text())},
                                  {"ip", now.ip}, {"result", m.state == p7::FleetState::Changed ? "changed" : "unchanged"}});
        else
            printResult(backupCtlText(BackupCtlText::Verified).arg(text, now.ip));
        finish(ExitDone);
    });
    catchInterrupts(run, [run] { run->cancel(); });
    run->start();
}

void preview(std::shared_ptr<ReplaceJob> job)
{
    auto* run = new p7::FleetRun(job->session->udp(), p7::FleetMode::Plan, job->replacement.file, job->session);
    run->setUnicastSearch([s = job->session](QObject* owner) { return s->startRangeSearch(owner); });
    QObject::connect(run, &p7::FleetRun::finished, run, [run, job] {
        const p7::FleetModule& m = run->modules().front();
        if (m.failure != p7::FleetFailure::None || !m.read)
            return fail(fleetExitOf(m.failure), QStringLiteral("%1: %2").arg(QString::fromStdString(job->newMac.text()), m.detail));
        const QString kind = job->replacement.read.kind;
        if (!kind.isEmpty() && kind != kindName(m.found->kind))
            return fail(ExitUsage,
                        backupCtlText(BackupCtlText::OtherKind).arg(kind, m.found->macText(), kindName(m.found->kind)));
        note(backupCtlText(BackupCtlText::Takes)
                 .arg(m.found->macText(), QString::fromStdString(job->oldMac.text()), terminalSafe(job->replacement.source)));
        printPreview(m, run->file().entries.first());
        const int backupVersion = job->replacement.read.version;
        if (backupVersion && backupVersion != m.found->version) {
            note(backupCtlText(BackupCtlText::OtherFirmware)
                     .arg(backupVersion)
                     .arg(m.found->macText())
                     .arg(m.found->version));
            if (job->image.isEmpty())
                note(backupCtlText(BackupCtlText::NameImage).arg(backupVersion));
        } else if (!job->image.isEmpty()) {
            job->image.clear();  // the versions agree: nothing to load
            note(backupCtlText(BackupCtlText::SameFirmware));
        }
        if (!job->yes) {
            note(backupCtlText(BackupCtlText::NothingSent));
            return finish(m.diff.empty() ? ExitDone : ExitChangesPending);
        }
        run->deleteLater();
        applyReplacement(job);
    });
    catchInterrupts(run, [run] { run->cancel(); });
    run->start();
}

void runReplace(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    auto job = std::make_shared<ReplaceJob>();
    for (int i = 0; i < 2; ++i) {
        const auto mac = p7::MacAddress::parse(args.at(i).trimmed().toStdString());
        if (!mac || mac->isNull())
            return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(args.at(i))));
        (i == 0 ? job->oldMac : job->newMac) = *mac;
    }
    if (job->oldMac == job->newMac)
        return fail(ExitUsage, backupCtlText(BackupCtlText::ReplaceItself));
    job->yes = parser.isSet(YesOption);
    job->image = parser.value(ImageOption);
    job->sha256 = parser.value(DigestOption).trimmed().toLower();
    if (!job->image.isEmpty() && job->sha256.isEmpty())
        return fail(ExitUsage, std::get<QString>(p7::replacementFirmware({}, job->image, job->sha256)));
    const auto key = secretKeyFile(options);
    QString source = parser.value(FromOption);
    if (source.isEmpty()) {
        const auto store = backupStore(options);
        const QStringList kept = store ? store->list(job->oldMac) : QStringList();
        if (kept.isEmpty())
            return fail(ExitNotFound,
                        backupCtlText(BackupCtlText::NoBackupNameOne).arg(QString::fromStdString(job->oldMac.text())));
        source = kept.first();
    }
    auto replacement = p7::replacementOf(source, job->oldMac, job->newMac, key.value_or(std::filesystem::path()));
    if (const QString* why = std::get_if<QString>(&replacement))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*why));
    job->replacement = std::get<p7::Replacement>(std::move(replacement));
    if (!job->image.isEmpty())
        if (auto firmware = p7::replacementFirmware(job->replacement, job->image, job->sha256); firmware.index() == 1)
            return fail(ExitUsage, std::get<QString>(firmware));
    job->session = newSession(options);
    if (options.demo)
        job->upgradeNetwork = p7::DemoUpgradeNetwork(*options.demo);
    // Everyone who answers is heard first: the address must be free of all but the new module.
    job->session->search(std::nullopt, [job](const QList<p7::Module>& found) {
        if (searchFailed(job->session))
            return;
        if (std::none_of(found.begin(), found.end(), [&](const p7::Module& m) { return m.mac == job->newMac; }))
            return fail(ExitNotFound, ctlText(CtlText::NotFound).arg(QString::fromStdString(job->newMac.text())));
        const QString address = job->replacement.address;
        if (const QString who = p7::othersAnsweringAt(found, address, job->newMac); !who.isEmpty())
            return fail(ExitUsage, backupCtlText(BackupCtlText::OldStillAnswers).arg(address, who));
        preview(job);
    });
}

}  // namespace

void addReplaceCommand(QList<Command>& list)
{
    list.append({"replace", "OLD_MAC NEW_MAC",
                 "Gives a new module the settings of one that failed, its address and name included, from the "
                 "failed one's last kept backup (or --from FILE). Refused while anyone else answers at that address. "
                 "Shows every field, now and to be, and stops there (exit 10 when something would change) unless --yes "
                 "is given; then writes, finds it again at its address, reads it back and records \"replaced OLD by "
                 "NEW\" in the history. A backup of another firmware version is said; --image FILE --sha256 HEX "
                 "loads it.",
                 2, 2, describeReplace, runReplace});
}

}  // namespace p7ctl
