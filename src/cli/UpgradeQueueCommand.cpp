// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade with several modules: the queue both front ends use, one result per module as it
// ends, and Ctrl+C that leaves a line for every module.
#include "UpgradeCommand.h"

#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "LocalAddresses.h"
#include "UpgradeQueue.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <vector>

namespace p7ctl {
namespace upgradecmd {

namespace {

// One module's result in a queue: the name of its verdict (scripts compare it), its line, and
// its exit status.
struct QueueResult {
    QString verdict;
    QString line;
    int exitCode = ExitDone;
};

QueueResult queueResult(const p7::UpgradeQueue& queue, int index)
{
    const p7::BatchItem& item = queue.items()[std::size_t(index)];
    const p7::UpgradeItemResult& r = queue.result(index);
    if (!r.verdict) {
        // Never woken: cancelled before its turn, or refused before anything was sent.
        if (item.skip == p7::SkipReason::Cancelled)
            return {QStringLiteral("not started"), QStringLiteral("not started"), ExitInterrupted};
        return {QStringLiteral("skipped"), QStringLiteral("skipped"), ExitLocalFailure};
    }
    const VerdictInfo& info = infoOf(*r.verdict);
    int code = info.exitCode;
    // The module's own error is the module's, not this computer's.
    if (code != ExitDone && r.reason && r.reason->kind == p7::UpgradeNote::Kind::ModuleError)
        code = ExitModuleError;
    return {QLatin1String(info.name), verdictLine(*r.verdict, r.reason, r.blocksSent, r.blockCount), code};
}

// One module's line of a queue: its verdict, and what the engine knew, as the single upgrade
// reports them.
QJsonObject queueItemJson(const p7::UpgradeQueue& queue, int index, const QueueResult& result)
{
    const p7::BatchItem& item = queue.items()[std::size_t(index)];
    const p7::UpgradeItemResult& r = queue.result(index);
    QJsonObject json{{"ip", item.target.ip}, {"mac", item.target.macText()}, {"verdict", result.verdict},
                     {"exit", result.exitCode}};
    if (queue.image() && queue.image()->image)
        json.insert("image", imageJson(*queue.image()->image));
    if (r.verdict == p7::UpgradeVerdict::Abandoned) {
        json.insert("blocksSent", r.blocksSent);
        json.insert("blocks", r.blockCount);
    }
    if (!r.notes.isEmpty()) {
        QJsonArray notes;
        for (const p7::UpgradeNote& n : r.notes)
            notes.append(p7::upgradeNoteText(n, chinese()));
        json.insert("notes", notes);
    }
    if (r.reason)
        insertAll(json, reasonJson(*r.reason));
    const QString why = queue.itemDetail(index, chinese());
    if (!why.isEmpty() && item.outcome != p7::BatchOutcome::Done)
        json.insert("why", why);
    return json;
}

}  // namespace

// Several modules, one after another on the queue both front ends use: one result per module as
// it ends (a line, or with --json one JSON object per line; Ctrl+C leaves one for every module
// too), then the highest exit status among them.
void runQueue(const QStringList& ips, const QStringList& macTexts, const QString& file, const QString& digest,
              const QString& localIp, bool localIpGiven, const GlobalOptions& options)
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
    const auto image = loadImage(file, digest);
    if (!image)
        return;
    p7::UpgradeTimings timings = p7::UpgradeTimings::defaults();
    if (options.waitGiven)
        timings.searchTimeoutMs = options.waitMs;
    auto* queue = new p7::UpgradeQueue(std::move(targets), *image, timings, QCoreApplication::instance());
    // The user named each module: no kind is known, none is skipped for it.
    queue->setSkipUnsupported(false);
    if (localIpGiven)
        queue->setLocalIP(localIp);
    if (options.demo)
        queue->setNetwork({options.demo->upgradePorts, scope});

    auto progress = std::make_shared<ProgressLine>();
    auto highest = std::make_shared<int>(ExitDone);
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
    QObject::connect(queue, &p7::BatchSource::itemFinished, queue, [queue, progress, highest](int index) {
        progress->clear();
        const p7::BatchItem& item = queue->items()[std::size_t(index)];
        const QueueResult result = queueResult(*queue, index);
        *highest = std::max(*highest, result.exitCode);
        const QJsonObject json = queueItemJson(*queue, index, result);
        if (jsonMode()) {
            // One line per module (JSON Lines): a script reads each result as it comes.
            printResult(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
            return;
        }
        printResult(QStringLiteral("%1 %2 %3").arg(item.target.ip, item.target.macText(), result.line));
        if (json.contains("why"))
            printMessage(terminalSafe(item.target.ip + QLatin1String(": ") + json.value("why").toString()));
    });
    QObject::connect(queue, &p7::BatchSource::finished, queue, [highest] { finish(*highest); });

    // Ctrl+C: the modules not begun are not started and the one being searched is given up; one
    // that receives blocks is writing its flash, and only a second Ctrl+C abandons it. Either
    // way every module gets its line before the program ends.
    auto pressed = std::make_shared<int>(0);
    catchInterrupts(queue, [queue, progress, pressed] {
        progress->clear();
        if (++*pressed == 1) {
            queue->cancel();
            if (queue->engine().running())
                printMessage(ctlText(CtlText::UpgradePressAgain));
            return;
        }
        queue->abandon();
    });
    queue->start();
}

}  // namespace upgradecmd
}  // namespace p7ctl
