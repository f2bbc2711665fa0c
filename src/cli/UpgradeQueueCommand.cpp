// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade on the queue both front ends use: several modules in waves, each module's progress as
// it goes, one result per module as it ends, and Ctrl+C that leaves a line for every module; one
// module is a queue of one that reports its verdict alone.
#include "UpgradeCommand.h"

#include "DemoUpgrade.h"
#include "DemoModules.h"

#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"

#include "FleetTexts.h"
#include "LocalAddresses.h"
#include "RangeSearchLines.h"
#include "Terminal.h"
#include "UpgradeFindAgain.h"
#include "UpgradeQueue.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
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
        // Never woken: held back by the others' failures, cancelled before its turn, or refused
        // before anything was sent.
        if (r.heldBack != p7::HeldBack::No)
            return {QStringLiteral("not started"), QStringLiteral("not started"), ExitModuleError};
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

// A module's verdict and what the engine knew of it, for scripts.
QJsonObject verdictJson(const p7::UpgradeQueue& queue, int index, const QueueResult& result)
{
    const p7::UpgradeItemResult& r = queue.result(index);
    QJsonObject json{{"verdict", result.verdict}};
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
    return json;
}

// The version a module that took the image was found again with (null: not found again).
void insertVersionAfter(QJsonObject& json, const p7::UpgradeQueue& queue, int index)
{
    if (queue.result(index).verdict != p7::UpgradeVerdict::Succeeded)
        return;
    const int version = queue.itemVersionAfter(index);
    json.insert("version_after", version > 0 ? QJsonValue(version) : QJsonValue());
}

// Beside the verdict, on standard error: the version a module runs after its upgrade, or that
// it was not found again to say it.
void noteVersionAfter(const p7::UpgradeQueue& queue, int index)
{
    if (jsonMode() || queue.result(index).verdict != p7::UpgradeVerdict::Succeeded)
        return;
    const QString mac = queue.items()[std::size_t(index)].target.macText();
    const int version = queue.itemVersionAfter(index);
    printMessage(terminalSafe(version > 0 ? ctlText(CtlText::UpgradeNowVersion).arg(mac).arg(version)
                                          : ctlText(CtlText::UpgradeNotFoundAgain).arg(mac)));
}

// One module's line of a queue: its verdict, where it ran and why it did not succeed.
QJsonObject queueItemJson(const p7::UpgradeQueue& queue, int index, const QueueResult& result)
{
    const p7::BatchItem& item = queue.items()[std::size_t(index)];
    QJsonObject json = verdictJson(queue, index, result);
    json.insert("ip", item.target.ip);
    json.insert("mac", item.target.macText());
    json.insert("exit", result.exitCode);
    if (queue.result(index).wave >= 0)
        json.insert("wave", queue.result(index).wave + 1);
    insertVersionAfter(json, queue, index);
    if (!item.historyError.isEmpty())
        json.insert("history_error", p7::fleetText(p7::FleetText::LocalHistory).arg(item.historyError));
    const QString why = queue.itemDetail(index, chinese());
    if (!why.isEmpty() && item.outcome != p7::BatchOutcome::Done)
        json.insert("why", why);
    return json;
}

// What each module of the running wave is doing, for the one progress line of a terminal and,
// elsewhere, a line per module when its status changes or its transfer passes a quarter. One
// module alone: its status without its address, and on a terminal only.
class QueueProgress {
public:
    explicit QueueProgress(const p7::UpgradeQueue& queue) : queue_(queue), single_(queue.items().size() == 1) {}

    void status(int index, const QString& key, const QString& suffix)
    {
        const QString text = langText(key.toUtf8().constData());
        const bool newKey = lastKey_[index] != key;
        lastKey_[index] = key;
        lastStatus_[index] = text;
        texts_[index] = text.trimmed() + suffix;
        // A progress key comes with every block: a line only per quarter of the transfer.
        const bool progress = key == QLatin1String(p7::upgradekey::Progress);
        const int quarter = progress ? QString(suffix).remove(QLatin1Char('%')).toInt() / 25 : -1;
        if (newKey || (progress && quarter != lastQuarter_[index])) {
            lastQuarter_[index] = quarter;
            if (!terminal_.enabledLine() && !single_)
                note(terminalSafe(ipOf(index) + QLatin1String(": ") + texts_[index]));
        }
        redraw();
    }
    void ended(int index)
    {
        texts_.erase(index);
        redraw();
    }
    void clear() { terminal_.clear(); }
    // The last status an item reported, in words: what a failed single upgrade was doing.
    QString lastStatus(int index) const
    {
        const auto it = lastStatus_.find(index);
        return it == lastStatus_.end() ? QString() : it->second;
    }
    // Where a line about an item starts: its address, unless it is the only one.
    QString lead(int index) const { return single_ ? QString() : ipOf(index) + QLatin1String(": "); }

private:
    QString ipOf(int index) const { return queue_.items()[std::size_t(index)].target.ip; }
    void redraw()
    {
        QStringList parts;
        for (const int index : queue_.running())
            if (texts_.count(index))
                parts << lead(index) + texts_[index];
        terminal_.show(parts.join(QLatin1String(" | ")));
    }

    struct Terminal : ProgressLine {
        bool enabledLine() const { return p7::StandardStreamsAreTerminals() && !jsonMode(); }
    };
    const p7::UpgradeQueue& queue_;
    const bool single_;
    Terminal terminal_;
    std::map<int, QString> texts_, lastKey_, lastStatus_;
    std::map<int, int> lastQuarter_;
};

// The one module of a queue of one: its verdict alone on standard output, why it did not succeed
// on standard error (or in the JSON), as a single upgrade reports it.
void reportSingle(const p7::UpgradeQueue& queue, const QueueProgress& progress)
{
    const p7::BatchItem& item = queue.items().front();
    const p7::UpgradeItemResult& r = queue.result(0);
    // Refused before anything was sent: the reason is the whole answer.
    if (!r.refusal.isEmpty())
        return fail(ExitLocalFailure, terminalSafe(queue.itemDetail(0, chinese())));
    const QueueResult result = queueResult(queue, 0);
    QJsonObject json = verdictJson(queue, 0, result);
    insertVersionAfter(json, queue, 0);
    noteVersionAfter(queue, 0);
    // A change-history line that could not be written: a failure of this computer's, said beside
    // what the module did, as for several modules.
    const QString historyError =
        item.historyError.isEmpty() ? QString() : p7::fleetText(p7::FleetText::LocalHistory).arg(item.historyError);
    if (!historyError.isEmpty())
        json.insert("history_error", historyError);
    if (result.exitCode == ExitDone && historyError.isEmpty())
        return succeed(result.line, json);
    if (!jsonMode())
        printResult(result.line);
    if (result.exitCode == ExitDone)
        return fail(ExitLocalFailure, terminalSafe(historyError), json);
    const bool cancelled = r.verdict == p7::UpgradeVerdict::Cancelled || item.skip == p7::SkipReason::Cancelled;
    QString why = cancelled                                       ? ctlText(CtlText::UpgradeCancelled)
                  : r.verdict == p7::UpgradeVerdict::Abandoned   ? ctlText(CtlText::UpgradeAbandoned)
                  : r.verdict == p7::UpgradeVerdict::ServedOther ? QString()
                                                                 : progress.lastStatus(0);
    if (r.reason)
        why += QLatin1Char(' ') + terminalSafe(p7::upgradeReasonText(*r.reason, chinese()));
    if (!r.detail.isEmpty())
        why += QLatin1Char('\n') + terminalSafe(r.detail);
    if (!historyError.isEmpty())
        why += QLatin1Char('\n') + terminalSafe(historyError);
    fail(historyError.isEmpty() ? result.exitCode : std::max(result.exitCode, int(ExitLocalFailure)), why.trimmed(), json);
}

// What Ctrl+C does: before the queue exists, it starts cancelled; then the queue's own rule.
struct Interrupts {
    p7::UpgradeQueue* queue = nullptr;
    std::function<void()> onInterrupt;
    bool cancelAtStart = false;
};

// The queue on the modules found (or not) by the search before.
void startQueue(std::vector<p7::Module> targets, const p7::ImageLoad& image, const QString& file, const QString& localIp,
                bool localIpGiven, const QString& singleLocal, const p7::UpgradeWaves& waves,
                const GlobalOptions& options, NetSession& session, Interrupts& interrupts);

}  // namespace

std::optional<p7::UpgradeWaves> wavesOf(const QCommandLineParser& parser)
{
    p7::UpgradeWaves waves = p7::UpgradeWaves::defaults();
    bool ok = false;
    waves.parallel = parser.value(QStringLiteral("parallel")).trimmed().toInt(&ok);
    // More at once than a PC's endpoints and a site's switch carry well is a typing slip.
    constexpr int MostAtOnce = 64;
    if (!ok || waves.parallel < 1 || waves.parallel > MostAtOnce) {
        fail(ExitUsage, pick("--parallel takes a number of modules from 1 to 64.", "--parallel 取 1 到 64 之间的模块数。"));
        return std::nullopt;
    }
    waves.maxFailures = parser.value(QStringLiteral("max-failures")).trimmed().toInt(&ok);
    if (!ok || waves.maxFailures < 0) {
        fail(ExitUsage, pick("--max-failures takes a number of modules, 0 or more.", "--max-failures 取 0 或更大的模块数。"));
        return std::nullopt;
    }
    return waves;
}

// The modules in waves on the queue both front ends use: a canary alone, then waves of
// --parallel; one result per module as it ends (a line, or with --json one JSON object per line;
// Ctrl+C leaves one for every module too, and so does the failure budget), then the highest exit
// status among them. One module: its verdict is the program's result.
void runQueue(const QStringList& ips, const QStringList& macTexts, const QString& file, const QString& digest,
              const QString& localIp, bool localIpGiven, const p7::UpgradeWaves& waves, const GlobalOptions& options)
{
    const p7::NetScope scope = options.scope();
    const bool single = ips.size() == 1;
    QString singleLocal;
    std::vector<p7::Module> targets;
    for (int i = 0; i < ips.size(); ++i) {
        const QString mac = normaliseMac(macTexts[i]);
        const QString local = localIpGiven ? localIp
                                           : QString::fromStdString(scope.FindLocalIP(ips[i].toStdString(), p7::GetLocalNetworks));
        if (auto error = checkOptions(ips[i], macTexts[i], mac, local, localIpGiven, scope))
            return fail(ExitUsage, *error);
        // A module beyond the PC's segments (found by --range, say): its boot loader's broadcast
        // would never reach this PC, so nothing is woken and the image is not even read.
        if (single && local.isEmpty())
            return fail(ExitLocalFailure, p7::OffSegmentUpgradeText(chinese()));
        singleLocal = local;
        p7::Module target;
        target.ip = ips[i];
        target.mac = *p7::MacAddress::parse(mac.toStdString());
        targets.push_back(target);
    }
    const auto image = loadImage(file, digest);
    if (!image)
        return;
    // The version each module runs before its upgrade, from its reply to a search; the same
    // session searches for each module again after its upgrade. A search that hears nothing
    // leaves the versions unknown, and the upgrade goes on.
    NetSession* session = newSession(options);
    const std::optional<p7::MacAddress> stopAt = single ? std::optional(targets.front().mac) : std::nullopt;
    auto interrupts = std::make_shared<Interrupts>();
    auto start = std::make_shared<std::function<void(const QList<p7::Module>&)>>(
        [=, targets = std::move(targets)](const QList<p7::Module>& found) mutable {
            for (p7::Module& target : targets)
                for (const p7::Module& m : found)
                    if (m.mac == target.mac && m.ip == target.ip)
                        target.version = m.version;
            startQueue(std::move(targets), *image, file, localIp, localIpGiven, singleLocal, waves, options, *session,
                       *interrupts);
        });
    // Ctrl+C during the search before: the upgrade starts and is cancelled at once, so that each
    // module gets its line as when it comes during the upgrade's own search.
    catchInterrupts(session, [interrupts, start] {
        if (interrupts->queue)
            return interrupts->onInterrupt();
        interrupts->cancelAtStart = true;
        if (const auto go = std::exchange(*start, {}))
            go({});
    });
    session->search(stopAt, [start](const QList<p7::Module>& found) {
        if (const auto go = std::exchange(*start, {}))
            go(found);
    });
}

namespace {

void startQueue(std::vector<p7::Module> targets, const p7::ImageLoad& image, const QString& file, const QString& localIp,
                bool localIpGiven, const QString& singleLocal, const p7::UpgradeWaves& waves,
                const GlobalOptions& options, NetSession& session, Interrupts& interrupts)
{
    const bool single = targets.size() == 1;
    p7::UpgradeTimings timings = p7::UpgradeTimings::defaults();
    if (options.waitGiven)
        timings.searchTimeoutMs = options.waitMs;
    // An image that cannot be served goes by its name: each attempt reports it as the failed
    // verdict, naming the file and why.
    auto* queue = image.image ? new p7::UpgradeQueue(std::move(targets), image, timings, QCoreApplication::instance())
                               : new p7::UpgradeQueue(std::move(targets), file, timings, QCoreApplication::instance());
    // The user named each module: no kind is known, none is skipped for it.
    queue->setSkipUnsupported(false);
    queue->setWaves(waves);
    if (localIpGiven || single)
        queue->setLocalIP(single ? singleLocal : localIp);
    if (options.demo)
        queue->setNetwork(p7::DemoUpgradeNetwork(*options.demo));

    // Each module that took the image is searched for again once it has restarted: its line
    // waits for the version it runs now, or for the end of the wait.
    auto* findAgain = new p7::UpgradeFindAgain(*queue, session.udp(), options.demo ? p7::demo::RestartMs : p7::UpgradeRestartMs,
                                               p7::SearchAfterUpgradeWaitMs, queue);
    auto progress = std::make_shared<QueueProgress>(*queue);
    auto highest = std::make_shared<int>(ExitDone);
    QObject::connect(queue, &p7::UpgradeQueue::itemStatus, queue,
                     [progress](int index, const QString& key, const QString& suffix) { progress->status(index, key, suffix); });
    QObject::connect(queue, &p7::UpgradeQueue::waveStarted, queue, [queue, progress](int wave, const std::vector<int>& items) {
        QStringList ips;
        for (const int i : items)
            ips << queue->items()[std::size_t(i)].target.ip;
        progress->clear();
        if (queue->items().size() > 1)
            note(terminalSafe(pick("Wave %1: %2", "第 %1 批：%2").arg(wave + 1).arg(ips.join(QLatin1String(", ")))));
    });
    QObject::connect(queue, &p7::UpgradeQueue::itemNoted, queue, [progress](int index, const p7::UpgradeNote& n) {
        progress->clear();
        note(terminalSafe(progress->lead(index) + p7::upgradeNoteText(n, chinese())));
    });
    QObject::connect(queue, &p7::BatchSource::itemFinished, queue, [progress](int index) {
        progress->ended(index);
        progress->clear();
    });
    // Once every module has its line: the highest exit status among them.
    auto ended = std::make_shared<bool>(false);
    auto finishIfDone = [queue, findAgain, highest, ended] {
        if (*ended || !queue->isFinished() || findAgain->searching())
            return;
        *ended = true;
        finish(*highest);
    };
    QObject::connect(findAgain, &p7::UpgradeFindAgain::settled, queue, [queue, progress, highest, single, finishIfDone](int index) {
        if (single)
            return reportSingle(*queue, *progress);
        const p7::BatchItem& item = queue->items()[std::size_t(index)];
        const QueueResult result = queueResult(*queue, index);
        *highest = std::max(*highest, result.exitCode);
        // A change-history line that could not be written: a failure of this computer's, beside
        // what the module did.
        if (!item.historyError.isEmpty())
            *highest = std::max(*highest, int(ExitLocalFailure));
        const QJsonObject json = queueItemJson(*queue, index, result);
        if (jsonMode()) {
            // One line per module (JSON Lines): a script reads each result as it comes.
            printResult(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
            return finishIfDone();
        }
        printResult(QStringLiteral("%1 %2 %3").arg(item.target.ip, item.target.macText(), result.line));
        if (json.contains("why"))
            printMessage(terminalSafe(item.target.ip + QLatin1String(": ") + json.value("why").toString()));
        if (json.contains("history_error"))
            printMessage(terminalSafe(item.target.ip + QLatin1String(": ") + json.value("history_error").toString()));
        noteVersionAfter(*queue, index);
        finishIfDone();
    });
    if (!single)
        QObject::connect(queue, &p7::BatchSource::finished, queue, finishIfDone);

    // Ctrl+C: the modules not begun are not started and the one being searched is given up; one
    // that receives blocks is writing its flash, and only a second Ctrl+C abandons it. Either
    // way every module gets its line before the program ends.
    auto pressed = std::make_shared<int>(0);
    interrupts.onInterrupt = [queue, findAgain, progress, pressed] {
        progress->clear();
        // Only the search after is left: the modules not found yet are not waited for.
        if (queue->isFinished())
            return findAgain->giveUpAll();
        if (++*pressed == 1) {
            queue->cancel();
            if (!queue->running().empty())
                printMessage(ctlText(CtlText::UpgradePressAgain));
            return;
        }
        queue->abandon();
    };
    interrupts.queue = queue;
    if (interrupts.cancelAtStart) {
        // At once, inside the call: the first attempt begins, and is given up before it sends anything.
        queue->startNow();
        queue->cancel();
        return;
    }
    queue->start();
}

}  // namespace

}  // namespace upgradecmd
}  // namespace p7ctl
