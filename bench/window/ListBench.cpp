// SPDX-License-Identifier: GPL-3.0-or-later
// The device list under one search that many simulated modules answer: a real main window
// (offscreen) clicks its btn_Search in the network lab's PC namespace (bench/window/run.sh), and
// this measures how long after the last reply left a simulator the last row reached the list's
// model (rowsFlushed), whether every reply became a row, and the event loop's longest stall.
// The simulators' state files carry "repliesSent" and "lastReplySentNs" on the steady clock,
// which every namespace shares.
#include "BenchMeasure.h"
#include "EventLoopWait.h"
#include "LocalAddresses.h"
#include "MainWindowFixture.h"

#include "DeviceListView.h"
#include "ProgramStyle.h"
#include "Unit_Udp.h"
#include "Unit_ProFun.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <cstdio>

namespace {

using benchsim::SimStats;
using benchwin::steadyNs;
using p7test::waitFor;

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Device list benchmark (run by bench/window/run.sh in the lab)");
    parser.addHelpOption();
    parser.addOptions({{"expect", "Number of modules answering.", "count"},
                       {"state", "State file of a p7sim udp process (repeatable).", "file"},
                       {"rounds", "Searches to run (default 3).", "count", "3"}});
    parser.process(app);
    const int expected = parser.value("expect").toInt();
    const int rounds = parser.value("rounds").toInt();
    const QStringList states = parser.values("state");
    if (expected <= 0 || rounds <= 0 || states.isEmpty()) {
        std::fprintf(stderr, "window_list_bench: --expect, --state and --rounds are required\n");
        return 2;
    }
    // The window broadcasts its search: never anywhere but in the lab.
    const auto local = p7::GetLocalIPList();
    if (qEnvironmentVariableIsEmpty("P7_LAB_PREFIX") || !local ||
        *local != std::vector<std::string>{"10.77.1.1", "10.77.2.1"}) {
        std::fprintf(stderr, "window_list_bench: run it through bench/window/run.sh list (the network lab)\n");
        return 2;
    }

    p7::UseProgramFont();
    uitest::MainWindowFixture f;
    p7::TFrm_Main& w = *f.window;
    w.show();
    waitFor(300);
    auto* search = w.findChild<QPushButton*>("btn_Search");
    p7::DeviceListModel* model = uitest::deviceList(w)->deviceModel();
    p7::LogView* hex = uitest::logs(w)->dataStreamLog();
    if (!search) {
        std::fprintf(stderr, "window_list_bench: the window has no btn_Search\n");
        return 2;
    }

    std::int64_t lastRowNs = 0;
    std::int64_t lastCpuNs = 0;  // the main thread's CPU clock at the last row
    int flushes = 0;
    QObject::connect(model, &p7::DeviceListModel::rowsFlushed, [&](int) {
        lastRowNs = steadyNs();
        lastCpuNs = benchwin::threadCpuNs();
        ++flushes;
    });
    // The engine alone on the same machine at the same time, as bench/udp measures it: what
    // the window's figures are to be read against.
    p7::TUdpSvr engine;
    int engineDevices = 0;
    std::int64_t lastDeviceNs = 0;
    QObject::connect(&engine, &p7::TUdpSvr::OnDeviceFound, [&](auto&&...) {
        ++engineDevices;
        lastDeviceNs = steadyNs();
        lastCpuNs = benchwin::threadCpuNs();
    });

    std::printf("round  search  replies-sent  found  lost  inserts  last-reply-to-last-row-ms  cpu-ms  stall-ms  "
                "busy-ms  log-lines\n");
    int failures = 0;
    double worstMs = 0;
    double worstStall = 0;
    double worstBusy = 0;
    double worstRatio = 0;
    std::vector<double> engineMs;
    std::vector<double> unsortedMs;
    std::vector<double> sortedMs;
    benchwin::StallWatch stalls;
    // Each round: the window's list unsorted, the same sorted by address while the replies
    // arrive, and the engine alone, in turns so that none is always first.
    enum class Run { Unsorted, Sorted, Engine };
    const Run turns[3][3] = {{Run::Unsorted, Run::Sorted, Run::Engine},
                             {Run::Engine, Run::Unsorted, Run::Sorted},
                             {Run::Sorted, Run::Engine, Run::Unsorted}};
    auto* head = uitest::deviceList(w)->header();
    for (int round = 1; round <= rounds; ++round) {
        double roundEngineMs = 0;
        std::vector<double> roundWindowMs;
        for (const Run run : turns[(round - 1) % 3]) {
            const bool window = run != Run::Engine;
            if (run == Run::Sorted)
                head->setSortIndicator(p7::DeviceListModel::ColIP, Qt::AscendingOrder);
            else if (run == Run::Unsorted) {
                head->setSortIndicator(-1, Qt::AscendingOrder);
                model->sort(-1);
            }
            const SimStats before = benchsim::readSimStats(states);
            lastRowNs = lastDeviceNs = 0;
            flushes = engineDevices = 0;
            stalls.start();
            const std::int64_t startCpuNs = benchwin::threadCpuNs();
            if (window)
                search->click();
            else
                engine.Search();
            auto found = [&] { return window ? model->rowCount() + model->queuedCount() : engineDevices; };
            p7test::waitFor([&] { return window ? model->rowCount() >= expected : engineDevices >= expected; }, 20000);
            // A quiet second for late or extra replies, then the simulators' last word.
            waitFor(1000);
            stalls.stop();
            SimStats after = benchsim::readSimStats(states);
            p7test::waitFor(
                [&] {
                    after = benchsim::readSimStats(states);
                    return after.repliesSent - before.repliesSent >= expected;
                },
                5000);
            const std::int64_t sent = after.repliesSent - before.repliesSent;
            const double ms = static_cast<double>((window ? lastRowNs : lastDeviceNs) - after.lastReplySentNs) / 1e6;
            // Work of the main thread from the search to the last row: what the load of a shared
            // machine does not change.
            const double cpuMs = static_cast<double>(lastCpuNs - startCpuNs) / 1e6;
            // Every datagram, the two search requests included, is four lines of the data-stream log.
            const int logLines = hex->lineCount();
            const int expectedLines = 4 * (f.udp.bindingCount() + static_cast<int>(sent));
            const char* name = run == Run::Engine ? "engine" : run == Run::Sorted ? "sorted" : "window";
            std::printf("%5d  %6s  %12lld  %5d  %4lld  %7s  %25.1f  %6.1f  %8.1f  %7.1f  %9s\n", round,
                        name, static_cast<long long>(sent), found(),
                        static_cast<long long>(sent - found()), window ? qPrintable(QString::number(flushes)) : "-",
                        ms, cpuMs, stalls.worstMs(), stalls.worstCpuMs(),
                        window ? qPrintable(QString::number(logLines)) : "-");
            std::fflush(stdout);
            if (!window) {
                engineMs.push_back(ms);
                roundEngineMs = ms;
                waitFor(500);
                continue;
            }
            roundWindowMs.push_back(ms);
            (run == Run::Sorted ? sortedMs : unsortedMs).push_back(ms);
            if (run == Run::Sorted) {
                // The rows must have stayed in address order.
                const auto& rows = model->rows();
                for (std::size_t i = 1; i < rows.size(); ++i)
                    if (rows[i - 1].ipKey > rows[i].ipKey) {
                        std::printf("  rows out of address order at %zu\n", i);
                        ++failures;
                        break;
                    }
            }
            worstMs = std::max(worstMs, ms);
            worstStall = std::max(worstStall, stalls.worstMs());
            worstBusy = std::max(worstBusy, stalls.worstCpuMs());
            if (found() != expected || sent != expected || stalls.worstCpuMs() > 100.0 || logLines != expectedLines)
                ++failures;
            waitFor(500);
        }
        for (const double ms : roundWindowMs)
            worstRatio = std::max(worstRatio, ms / roundEngineMs);
    }
    // Judged on the medians of the run: a single search of the engine alone ranges over twice
    // its median even on a quiet machine, so one round against another measures that noise.
    const double engineMedian = benchwin::median(engineMs);
    const double unsortedRatio = benchwin::median(unsortedMs) / engineMedian;
    const double sortedRatio = benchwin::median(sortedMs) / engineMedian;
    if (unsortedRatio > 1.3 || sortedRatio > 1.3)
        ++failures;
    std::printf("window: worst last-reply-to-last-row %.1f ms, worst stall %.1f ms (event loop busy %.1f ms), "
                "peak RSS %.1f MiB; engine alone: median %.1f ms; window / engine (medians): unsorted %.2f, "
                "sorted %.2f; worst window / engine of a round %.2f\n",
                worstMs, worstStall, worstBusy, benchwin::procStatusKib("VmHWM") / 1024.0, engineMedian,
                unsortedRatio, sortedRatio, worstRatio);
    std::printf("%s\n", failures ? "TARGET MISSED (every reply a row and four log lines, sorted rows in order, "
                                   "median last row within 1.3 times the engine's median, no stall over 100 ms)"
                                 : "target met: every reply a row and four log lines, sorted rows in order, median "
                                   "last row within 1.3 times the engine's median, no stall over 100 ms");
    return failures ? 1 : 0;
}
