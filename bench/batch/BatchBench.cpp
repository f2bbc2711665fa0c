// SPDX-License-Identifier: GPL-3.0-or-later
// batch_bench restart N [--window] | profile N [--window] | upgrade IMAGE IP=MAC...: the many-module commands as the
// window runs them, in the network lab. restart and profile search first, then run a ModuleBatch
// on the first N modules found (a restart each; a read, then base and port blocks built on the
// module's own reply), with --window under the results window; upgrade runs an UpgradeQueue on one module, then on all named. Prints the
// figures; exit status 1 when a target is missed.
#include "BatchResults.h"
#include "ModuleBatch.h"
#include "Unit_Udp.h"
#include "UpgradeQueue.h"

#include "EventLoopWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace p7;

// The longest the event loop was kept from a 5 ms timer, while it runs.
class BusyProbe {
public:
    BusyProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                worst_ = std::max(worst_, now - last_ - 5'000'000);
            last_ = now;
        });
        clock_.start();
        timer_.start(5);
    }
    double worstMs() const { return double(worst_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

std::vector<Module> search(TUdpSvr& udp, int wanted)
{
    std::vector<Module> found;
    QObject::connect(&udp, &TUdpSvr::OnDeviceFound, [&](const Module& m) { found.push_back(m); });
    udp.Search();
    p7test::waitFor([&] { return int(found.size()) >= wanted; }, 10000);
    QObject::disconnect(&udp, &TUdpSvr::OnDeviceFound, nullptr, nullptr);
    // Let the last replies land before the commands begin.
    p7test::waitFor([] { return false; }, 300);
    if (int(found.size()) > wanted)
        found.resize(std::size_t(wanted));
    return found;
}

int countDone(const BatchSource& batch)
{
    return int(std::count_if(batch.items().begin(), batch.items().end(),
                             [](const BatchItem& i) { return i.outcome == BatchOutcome::Done; }));
}

int runBatch(const char* what, int n, bool profile, bool window)
{
    TUdpSvr udp;
    std::vector<Module> targets = search(udp, n);
    if (int(targets.size()) != n) {
        std::fprintf(stderr, "batch_bench: %zu of %d modules found\n", targets.size(), n);
        return 1;
    }
    int datagrams = 0;
    QElapsedTimer clock;
    std::vector<qint64> sentAt;
    QObject::connect(&udp, &TUdpSvr::OnRawSent, [&] {
        ++datagrams;
        sentAt.push_back(clock.nsecsElapsed());
    });
    ModuleBatch batch(udp, targets);
    // The results window the menu opens, painted as its rows fill (offscreen).
    std::unique_ptr<BatchResultsWindow> results;
    if (window) {
        results = std::make_unique<BatchResultsWindow>(batch, QStringList(), ResultsCommand(WindowText::CommandRestart));
        results->show();
    }
    BusyProbe probe;
    clock.start();
    if (profile) {
        batch.runReadThenWrite(
            [](const Module&, const ParamReply& reply) -> std::variant<BatchBlocks, QString> {
                Bytes base(reply.bytes.begin(), reply.bytes.begin() + BaseBlockLen);
                Bytes port(reply.bytes.begin() + BaseBlockLen, reply.bytes.begin() + BaseBlockLen + PortBlockLen);
                return BatchBlocks{base, port, std::nullopt};
            });
    } else {
        batch.runCommand(CmdRestart);
    }
    if (!p7test::waitFor([&] { return batch.isFinished(); }, 120000)) {
        std::fprintf(stderr, "batch_bench: the batch did not finish\n");
        return 1;
    }
    const double totalMs = double(clock.nsecsElapsed()) / 1e6;
    const int done = countDone(batch);
    int verdicts = 0;
    for (const BatchItem& i : batch.items())
        verdicts += int(i.verdicts.size());
    const double floorMs = double(datagrams) * SendSpacingMs;
    const double ratio = totalMs / floorMs;
    std::printf("%s%s %d modules: %d done, %d verdicts, %d datagrams, %.0f ms (floor %.0f ms, ratio %.3f), "
                "event loop busy at most %.1f ms\n",
                what, window ? " (results window shown)" : "", n, done, verdicts, datagrams, totalMs, floorMs, ratio, probe.worstMs());
    // Where the time went: the spacing of the sends, and the wait for the last verdict after them.
    qint64 shortest = INT64_MAX, longest = 0;
    for (std::size_t i = 1; i < sentAt.size(); ++i) {
        shortest = std::min(shortest, sentAt[i] - sentAt[i - 1]);
        longest = std::max(longest, sentAt[i] - sentAt[i - 1]);
    }
    if (sentAt.size() > 1)
        std::printf("  sends: first at %.1f ms, last at %.1f ms, gaps %.2f to %.2f ms (mean %.3f); last verdict %.1f ms after\n",
                    double(sentAt.front()) / 1e6, double(sentAt.back()) / 1e6, double(shortest) / 1e6,
                    double(longest) / 1e6, double(sentAt.back() - sentAt.front()) / 1e6 / double(sentAt.size() - 1),
                    totalMs - double(sentAt.back()) / 1e6);
    const bool ok = done == n && ratio <= 1.2 && (profile || probe.worstMs() <= 100.0);
    return ok ? 0 : 1;
}

double upgradeAll(const std::vector<Module>& targets, const QString& image, int* done)
{
    UpgradeQueue queue(targets, image);
    QElapsedTimer clock;
    clock.start();
    QStringList spans;
    qint64 begun = 0;
    QObject::connect(&queue, &UpgradeQueue::itemStarted, [&] { begun = clock.elapsed(); });
    QObject::connect(&queue, &BatchSource::itemFinished, [&] {
        spans << QStringLiteral("%1-%2").arg(begun).arg(clock.elapsed());
    });
    queue.start();
    p7test::waitFor([&] { return queue.isFinished(); }, 600000);
    *done = countDone(queue);
    std::printf("  attempts (ms from the start): %s\n", qPrintable(spans.join(' ')));
    for (int i = 0; i < int(targets.size()); ++i)
        if (queue.items()[std::size_t(i)].outcome != BatchOutcome::Done)
            std::fprintf(stderr, "batch_bench: %s: %s\n", qPrintable(targets[std::size_t(i)].ip),
                         qPrintable(queue.itemDetail(i, false)));
    return double(clock.nsecsElapsed()) / 1e6;
}

int runUpgrade(const QStringList& args)
{
    const QString image = args.value(0);
    std::vector<Module> targets;
    for (const QString& pair : args.mid(1))
    {
        Module m;
        m.ip = pair.section('=', 0, 0);
        m.sender = m.ip;
        m.mac = MacAddress::parse(pair.section('=', 1).toStdString()).value_or(MacAddress());
        m.kind = KindXB;
        targets.push_back(m);
    }
    if (image.isEmpty() || targets.empty())
        return 2;
    // One module's upgrade: the median of three, as single rounds on a busy machine vary.
    int oneDone = 0, allDone = 0;
    std::vector<double> ones;
    for (int round = 0; round < 3; ++round) {
        int done = 0;
        ones.push_back(upgradeAll({targets.front()}, image, &done));
        oneDone += done;
    }
    std::sort(ones.begin(), ones.end());
    const double one = ones[1];
    oneDone = oneDone == 3 ? 1 : 0;
    const double all = upgradeAll(targets, image, &allDone);
    const double ratio = all / one;
    std::printf("upgrade: one module %.0f ms (median of 3, %d done), %zu modules %.0f ms (%d done), ratio %.2f (target <= %.1f)\n",
                one, oneDone, targets.size(), all, allDone, ratio, 1.1 * double(targets.size()));
    return oneDone == 1 && allDone == int(targets.size()) && ratio <= 1.1 * double(targets.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // --window: a widgets application, the results window shown over the batch.
    const bool window = argc > 3 && QByteArray(argv[3]) == "--window";
    std::unique_ptr<QCoreApplication> app = window ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == "restart" || mode == "profile")
        return runBatch(qPrintable(mode), args.value(1).toInt(), mode == "profile", window);
    if (mode == "upgrade")
        return runUpgrade(args.mid(1));
    std::fprintf(stderr, "usage: batch_bench restart N [--window] | profile N [--window] | upgrade IMAGE IP=MAC...\n");
    return 2;
}
