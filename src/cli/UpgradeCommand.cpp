// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: loads a firmware image into one module by BOOTP and TFTP.
#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "Unit_AppLang.h"
#include "LocalAddresses.h"
#include "Unit_ProFun.h"
#include "UpgradeEngine.h"
#include "UpgradeQueue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <vector>

namespace p7ctl {

namespace {

struct VerdictInfo {
    p7::UpgradeVerdict verdict;
    const char* name;
    int exitCode;
};

constexpr VerdictInfo Verdicts[] = {
    {p7::UpgradeVerdict::Succeeded, "succeeded", ExitDone},
    {p7::UpgradeVerdict::Failed, "failed", ExitLocalFailure},
    {p7::UpgradeVerdict::Mismatch, "mismatch", ExitModuleError},
    {p7::UpgradeVerdict::TimedOut, "timed out", ExitNoAnswer},
    {p7::UpgradeVerdict::Cancelled, "cancelled", ExitInterrupted},
};

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

// What the engine knows of a verdict beyond its name, for scripts.
QJsonObject reasonJson(const p7::UpgradeNote& reason)
{
    QJsonObject o{{"reason", p7::upgradeNoteText(reason, chinese())}};
    if (reason.kind == p7::UpgradeNote::Kind::ModuleError)
        o.insert("moduleError", QJsonObject{{"code", reason.code}, {"message", reason.text}});
    return o;
}

void describeUpgrade(CommandSyntax& parser)
{
    parser.addOption({QStringLiteral("ip"),
                      QStringLiteral("The address the module is given. Several modules: repeat it, or a "
                                     "comma-separated list, in the order of --mac."),
                      QStringLiteral("IP")});
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("The module's MAC address. Several modules: repeat it, or a "
                                     "comma-separated list; they are upgraded one after another."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("file"),
                      QStringLiteral("The firmware image: its 4-byte hardware tag, then the firmware."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("local-ip"),
                      QStringLiteral("This computer's address on the module's segment (default: found "
                                     "from --ip)."),
                      QStringLiteral("IP")});
}

// The options checked before the engine is started: a mistake here wakes no module.
std::optional<QString> checkOptions(const QString& ip, const QString& macText, const QString& mac,
                                    const QString& localIp, bool localIpGiven, const p7::NetScope& scope)
{
    if (mac.isEmpty())
        return ctlText(CtlText::BadUpgradeMac).arg(terminalSafe(macText));
    if (!fourPartAddress(ip))
        return ctlText(CtlText::BadUpgradeIp).arg(terminalSafe(ip));
    if (!localIpGiven)
        return std::nullopt;
    const auto local = scope.LocalIPList(p7::GetLocalNetworks);
    const std::string address = localIp.trimmed().toStdString();
    if (!local || std::find(local->begin(), local->end(), address) == local->end())
        return ctlText(CtlText::LocalIpNotLocal).arg(terminalSafe(localIp));
    // The engine would quietly take another address for a target on another segment.
    const auto networks = scope.LocalNetworks(p7::GetLocalNetworks).value_or(std::vector<p7::Ipv4Subnet>{});
    if (!p7::OnSegmentOf(ip.toStdString(), address, networks))
        return ctlText(CtlText::LocalIpOtherSegment).arg(terminalSafe(localIp), terminalSafe(ip));
    return std::nullopt;
}

// The values of a repeatable option, each of which may be a comma-separated list.
QStringList listValues(const QCommandLineParser& parser, const QString& name)
{
    QStringList out;
    for (const QString& value : parser.values(name))
        for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << part.trimmed();
    return out;
}

// One module's line of a queue: its verdict, and what the engine knew, as the single upgrade
// reports them.
QJsonObject queueItemJson(const p7::UpgradeQueue& queue, int index, const char* verdict)
{
    const p7::BatchItem& item = queue.items()[std::size_t(index)];
    const p7::UpgradeItemResult& r = queue.result(index);
    QJsonObject json{{"ip", item.target.ip}, {"mac", item.target.macText()},
                     {"verdict", QLatin1String(verdict)}};
    if (!r.notes.isEmpty()) {
        QJsonArray notes;
        for (const p7::UpgradeNote& n : r.notes)
            notes.append(p7::upgradeNoteText(n, chinese()));
        json.insert("notes", notes);
    }
    if (r.reason) {
        const QJsonObject extra = reasonJson(*r.reason);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
    }
    const QString why = queue.itemDetail(index, chinese());
    if (!why.isEmpty() && item.outcome != p7::BatchOutcome::Done)
        json.insert("why", why);
    return json;
}

// Several modules, one after another on the queue both front ends use: one result per module as
// it ends (a line, or with --json one JSON object per line), then the exit code of the first that
// did not succeed.
void runQueue(const QStringList& ips, const QStringList& macTexts, const QString& file, const QString& localIp,
              bool localIpGiven, const GlobalOptions& options)
{
    const p7::NetScope scope = options.scope();
    std::vector<p7::Module> targets;
    for (int i = 0; i < ips.size(); ++i) {
        const QString mac = normaliseMac(macTexts[i]);
        const QString local = localIpGiven ? localIp
                                           : QString::fromStdString(scope.FindLocalIP(ips[i].toStdString(), p7::GetLocalNetworks));
        if (auto error = checkOptions(ips[i], macTexts[i], mac, local, localIpGiven, scope))
            return fail(ExitUsage, *error);
        p7::Module target;
        target.ip = ips[i];
        target.mac = *p7::MacAddress::parse(mac.toStdString());
        targets.push_back(target);
    }
    p7::UpgradeTimings timings = p7::UpgradeTimings::defaults();
    if (options.waitGiven)
        timings.searchTimeoutMs = options.waitMs;
    auto* queue = new p7::UpgradeQueue(std::move(targets), file, timings, QCoreApplication::instance());
    // The user named each module: no kind is known, none is skipped for it.
    queue->setSkipUnsupported(false);
    if (localIpGiven)
        queue->setLocalIP(localIp);
    if (options.demo)
        queue->setNetwork({options.demo->upgradePorts, scope});

    auto progress = std::make_shared<ProgressLine>();
    auto firstFailure = std::make_shared<int>(ExitDone);
    p7::UpgradeEngine& engine = queue->engine();
    QObject::connect(&engine, &p7::UpgradeEngine::statusChanged, queue,
                     [queue, progress](const QString& key, const QString& suffix) {
                         const int i = queue->current();
                         const QString who = i >= 0 ? queue->items()[std::size_t(i)].target.ip + QLatin1String(": ") : QString();
                         progress->show(who + langText(key.toUtf8().constData()) + suffix);
                     });
    QObject::connect(&engine, &p7::UpgradeEngine::noted, queue, [progress](const p7::UpgradeNote& n) {
        progress->clear();
        note(terminalSafe(p7::upgradeNoteText(n, chinese())));
    });
    QObject::connect(queue, &p7::BatchSource::itemFinished, queue, [queue, progress, firstFailure](int index) {
        progress->clear();
        const p7::BatchItem& item = queue->items()[std::size_t(index)];
        const auto verdict = queue->result(index).verdict;
        const char* name = "skipped";
        int code = item.skip == p7::SkipReason::Cancelled ? ExitInterrupted : ExitLocalFailure;
        if (verdict && *verdict != p7::UpgradeVerdict::Cancelled) {
            for (const VerdictInfo& v : Verdicts)
                if (v.verdict == *verdict) {
                    name = v.name;
                    code = v.exitCode;
                }
            const auto reason = queue->result(index).reason;
            if (code != ExitDone && reason && reason->kind == p7::UpgradeNote::Kind::ModuleError)
                code = ExitModuleError;
        }
        if (code != ExitDone && *firstFailure == ExitDone)
            *firstFailure = code;
        QJsonObject json = queueItemJson(*queue, index, name);
        json.insert("exit", code);
        if (jsonMode()) {
            // One line per module (JSON Lines): a script reads each result as it comes.
            printResult(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
            return;
        }
        printResult(QStringLiteral("%1 %2 %3").arg(item.target.ip, item.target.macText(), QLatin1String(name)));
        if (json.contains("why"))
            printMessage(terminalSafe(item.target.ip + QLatin1String(": ") + json.value("why").toString()));
    });
    QObject::connect(queue, &p7::BatchSource::finished, queue, [firstFailure] { finish(*firstFailure); });

    // Ctrl+C: the modules not begun are skipped and the one being searched is given up; one that
    // receives blocks is writing its flash, and only a second Ctrl+C leaves it mid-transfer.
    auto pressed = std::make_shared<int>(0);
    catchInterrupts(queue, [queue, progress, pressed] {
        progress->clear();
        if (++*pressed == 1) {
            queue->cancel();
            if (queue->engine().running())
                printMessage(ctlText(CtlText::UpgradePressAgain));
            return;
        }
        queue->engine().exit();
        fail(ExitInterrupted, ctlText(CtlText::UpgradeAbandoned),
             QJsonObject{{"verdict", QStringLiteral("abandoned")}});
    });
    queue->start();
}

void runUpgrade(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    const QString ip = parser.value(QStringLiteral("ip")).trimmed();
    const QString macText = parser.value(QStringLiteral("mac"));
    // A demo's boot loader takes the demo's image.
    const QString file = parser.isSet(QStringLiteral("file")) || !options.demo
                             ? parser.value(QStringLiteral("file"))
                             : options.demo->firmwareFile;
    if (ip.isEmpty() || file.isEmpty() || macText.isEmpty())
        return fail(ExitUsage, ctlText(CtlText::UpgradeNeeds));
    const QStringList ips = listValues(parser, QStringLiteral("ip"));
    const QStringList macs = listValues(parser, QStringLiteral("mac"));
    if (macs.size() > 1 || ips.size() > 1) {
        if (ips.size() != macs.size())
            return fail(ExitUsage, ctlText(CtlText::UpgradePairs));
        const bool given = parser.isSet(QStringLiteral("local-ip"));
        return runQueue(ips, macs, file, parser.value(QStringLiteral("local-ip")).trimmed(), given, options);
    }
    const QString mac = normaliseMac(macText);
    const p7::NetScope scope = options.scope();
    const bool localIpGiven = parser.isSet(QStringLiteral("local-ip"));
    const QString localIp = localIpGiven ? parser.value(QStringLiteral("local-ip")).trimmed()
                                         : QString::fromStdString(scope.FindLocalIP(ip.toStdString(), p7::GetLocalNetworks));
    if (auto error = checkOptions(ip, macText, mac, localIp, localIpGiven, scope))
        return fail(ExitUsage, *error);

    // --wait sets how long the module may take to ask for its image after the wake.
    p7::UpgradeTimings timings = p7::UpgradeTimings::defaults();
    if (options.waitGiven)
        timings.searchTimeoutMs = options.waitMs;
    auto* engine = new p7::UpgradeEngine(timings, QCoreApplication::instance());
    engine->setLocalIP(localIp);
    if (options.demo)
        engine->setNetwork({options.demo->upgradePorts, scope});

    // The status and the progress share one line on a terminal; scripts get only the verdict.
    auto progress = std::make_shared<ProgressLine>();
    auto detail = std::make_shared<QString>();
    auto status = std::make_shared<QString>();
    auto notes = std::make_shared<QJsonArray>();
    QObject::connect(engine, &p7::UpgradeEngine::statusChanged, engine,
                     [progress, status](const QString& key, const QString& suffix) {
                         *status = langText(key.toUtf8().constData());
                         progress->show(*status + suffix);
                     });
    QObject::connect(engine, &p7::UpgradeEngine::detailChanged, engine,
                     [detail](const QString& text) { *detail = text; });
    // What the engine notices goes to standard error when it happens (a terminal sees why an
    // attempt is slow), and into the JSON of the verdict.
    QObject::connect(engine, &p7::UpgradeEngine::noted, engine, [progress, notes](const p7::UpgradeNote& n) {
        const QString line = p7::upgradeNoteText(n, chinese());
        notes->append(line);
        progress->clear();
        note(terminalSafe(line));
    });
    QObject::connect(engine, &p7::UpgradeEngine::messageRequested, engine, [progress](const QString& key) {
        progress->clear();
        fail(ExitLocalFailure, langText(key.toUtf8().constData()));
    });
    QObject::connect(engine, &p7::UpgradeEngine::finished, engine,
                     [engine, progress, detail, status, notes](p7::UpgradeVerdict verdict) {
                         progress->clear();
                         const auto reason = engine->verdictReason();
                         engine->exit();
                         for (const VerdictInfo& v : Verdicts) {
                             if (v.verdict != verdict)
                                 continue;
                             QJsonObject json{{"verdict", QLatin1String(v.name)}};
                             if (!notes->isEmpty())
                                 json.insert("notes", *notes);
                             if (reason) {
                                 const QJsonObject extra = reasonJson(*reason);
                                 for (auto it = extra.begin(); it != extra.end(); ++it)
                                     json.insert(it.key(), it.value());
                             }
                             if (v.exitCode == ExitDone)
                                 return succeed(QLatin1String(v.name), json);
                             // The verdict on standard output, as for a success; why on
                             // standard error (or in the JSON).
                             if (!jsonMode())
                                 printResult(QLatin1String(v.name));
                             QString why = verdict == p7::UpgradeVerdict::Cancelled
                                               ? ctlText(CtlText::UpgradeCancelled)
                                               : *status;
                             if (reason)
                                 why += QLatin1Char(' ') + terminalSafe(p7::upgradeReasonText(*reason, chinese()));
                             if (!detail->isEmpty())
                                 why += QLatin1Char('\n') + terminalSafe(*detail);
                             // The module's own error is the module's, not this computer's.
                             const bool moduleSaidNo = reason && reason->kind == p7::UpgradeNote::Kind::ModuleError;
                             return fail(moduleSaidNo ? ExitModuleError : v.exitCode, why, json);
                         }
                     });

    // Ctrl+C gives up at once while the module has received nothing; once blocks flow it is
    // writing its flash, and only a second Ctrl+C leaves it mid-transfer.
    auto warned = std::make_shared<bool>(false);
    catchInterrupts(engine, [engine, progress, warned] {
        if (!engine->running() || engine->cancel())
            return;  // the Cancelled verdict has ended the program
        progress->clear();
        if (!*warned) {
            *warned = true;
            printMessage(ctlText(CtlText::UpgradePressAgain));
            return;
        }
        engine->exit();  // closes the ports; exit() reports no verdict
        fail(ExitInterrupted, ctlText(CtlText::UpgradeAbandoned),
             QJsonObject{{"verdict", QStringLiteral("abandoned")}});
    });

    switch (engine->start({ip, mac, file})) {
    case p7::UpgradeStart::Started:
        break;
    case p7::UpgradeStart::NoClient:
    case p7::UpgradeStart::NoFileName:
        return fail(ExitUsage, ctlText(CtlText::UpgradeNeeds));
    case p7::UpgradeStart::NoSameNetwork:
        break;  // messageRequested has ended the program
    }
}

}  // namespace

void addUpgradeCommand(QList<Command>& list)
{
    list.append({"upgrade", "--ip IP --mac MAC [--ip IP --mac MAC...] --file FILE [--local-ip IP]",
                 "Loads new firmware into the module; prints the verdict (a progress line on a terminal), "
                 "and on standard error what the module reports. Ctrl+C gives up at once until the first "
                 "block, then only when pressed again. Several modules are upgraded one after another, each "
                 "with its own result (a line, or with --json one JSON object per line); the exit status is the first "
                 "failure's.",
                 0, 0, describeUpgrade, runUpgrade});
}

}  // namespace p7ctl
