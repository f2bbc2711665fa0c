// SPDX-License-Identifier: GPL-3.0-or-later
// One search against many simulated modules: how many replies the modules sent, how many
// devices TUdpSvr reported, and how long after the last reply left the last device was reported.
// Runs in the network lab's PC namespace (bench/udp/run.sh); the simulators write their state
// files, which carry "repliesSent" and "lastReplySentNs" (the same steady clock as here).
#include "EventLoopWait.h"
#include "LocalAddresses.h"
#include "SimStats.h"
#include "Unit_ProFun.h"
#include "Unit_Udp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

using benchsim::SimStats;
using benchsim::steadyNs;
using p7test::waitFor;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("UDP search benchmark (run by bench/udp/run.sh in the lab)");
    parser.addHelpOption();
    parser.addOptions({{"expect", "Number of modules answering.", "count"},
                       {"state", "State file of a p7sim udp process (repeatable).", "file"},
                       {"rounds", "Searches to run (default 5).", "count", "5"}});
    parser.process(app);
    const int expected = parser.value("expect").toInt();
    const int rounds = parser.value("rounds").toInt();
    const QStringList states = parser.values("state");
    if (expected <= 0 || rounds <= 0 || states.isEmpty()) {
        std::fprintf(stderr, "search_bench: --expect, --state and --rounds are required\n");
        return 2;
    }
    // Never broadcast anywhere but in the lab.
    const auto local = p7::GetLocalIPList();
    if (qEnvironmentVariableIsEmpty("P7_LAB_PREFIX") || !local ||
        *local != std::vector<std::string>{"10.77.1.1", "10.77.2.1"}) {
        std::fprintf(stderr, "search_bench: run it through bench/udp/run.sh (the network lab)\n");
        return 2;
    }

    p7::TUdpSvr svr;
    int devices = 0;
    std::int64_t lastFoundNs = 0;
    QObject::connect(&svr, &p7::TUdpSvr::OnDeviceFound, [&](auto&&...) {
        ++devices;
        lastFoundNs = steadyNs();
    });

    std::printf("round  replies-sent  devices  lost  last-reply-to-last-event-ms\n");
    int failures = 0;
    double worstMs = 0;
    for (int round = 1; round <= rounds; ++round) {
        const SimStats before = benchsim::readSimStats(states);
        devices = 0;
        lastFoundNs = 0;
        svr.Search();
        // Wait for every reply, then a quiet second for late or extra ones.
        for (int waited = 0; devices < expected && waited < 10000; waited += 50)
            waitFor(50);
        waitFor(1000);
        SimStats after = benchsim::readSimStats(states);
        for (int waited = 0; after.repliesSent - before.repliesSent < expected && waited < 5000; waited += 100) {
            waitFor(100);
            after = benchsim::readSimStats(states);
        }
        const std::int64_t sent = after.repliesSent - before.repliesSent;
        const double ms = static_cast<double>(lastFoundNs - after.lastReplySentNs) / 1e6;
        const std::int64_t lost = sent - devices;
        std::printf("%5d  %12lld  %7d  %4lld  %27.2f\n", round, static_cast<long long>(sent), devices,
                    static_cast<long long>(lost), ms);
        worstMs = std::max(worstMs, ms);
        if (devices != expected || sent != expected || ms > 50.0)
            ++failures;
        waitFor(500);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("worst last-reply-to-last-event: %.2f ms; peak RSS of the PC side: %ld KiB\n", worstMs,
                usage.ru_maxrss);
    std::printf("%s\n", failures ? "TARGET MISSED (nothing lost, last event within 50 ms)"
                                 : "target met: nothing lost, last event within 50 ms");
    return failures ? 1 : 0;
}
