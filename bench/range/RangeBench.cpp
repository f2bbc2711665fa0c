// SPDX-License-Identifier: GPL-3.0-or-later
// range_search_bench [ROUNDS] [RATE]: the unicast search of a /22 (1022 addresses) holding 50
// simulated modules, at RATE requests a second (100, the default pace, unless given; up to 1000)
// and with the default answer wait, as Search
// addresses… and p7ctl --range run it. On loopback addresses of its own: the PC at 127.A.B.1, the
// /22 at 127.A.(B+4).0, p7sim udp playing the modules, each answering from its own address.
// Nothing leaves the machine, no lab is needed. Prints the figures of each round; exit status 1
// when a module was not found, the search took more than 1.1 times the pacing's floor (10.24 s
// at 100 a second: the addresses at the spacing the rate gives) plus the answer wait, or the event loop was kept from a 5 ms timer for more than 100 ms.
#include "RangeSearch.h"
#include "Unit_Udp.h"

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using namespace p7;

constexpr int Modules = 50;
constexpr int Addresses = 1024;  // of the /22, the floor's count
constexpr double Allowed = 1.1;
constexpr double BusyLimitMs = 100.0;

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const int rate = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1, MaxRangeRequestsPerSecond)
                              : DefaultRangeRequestsPerSecond;
    const double FloorMs = double(RangeSearchMs(Addresses, rate, 0));
    auto* rng = QRandomGenerator::global();
    // 127.A.B.0/24 for the PC, 127.A.(B+4).0/22 for the modules.
    const int a = 200 + rng->bounded(50);
    const int b = 4 * rng->bounded(60);
    const QString pc = QStringLiteral("127.%1.%2.1").arg(a).arg(b);
    const QString broadcast = QStringLiteral("127.%1.%2.255").arg(a).arg(b);
    const QString range = QStringLiteral("127.%1.%2.0/22").arg(a).arg(b + 4);

    // 50 distinct host addresses spread over the /22.
    QSet<int> hosts;
    while (hosts.size() < Modules)
        hosts.insert(1 + rng->bounded(1022));
    QJsonArray modules;
    int n = 0;
    for (int host : hosts) {
        const int third = b + 4 + host / 256;
        modules.append(QJsonObject{{"ip", QStringLiteral("127.%1.%2.%3").arg(a).arg(third).arg(host % 256)},
                                   {"mac", QStringLiteral("02 22 00 00 %1 %2").arg(n / 256, 2, 16, QLatin1Char('0'))
                                               .arg(n % 256, 2, 16, QLatin1Char('0')).toUpper()},
                                   // XB: a simulated XC module at its own address listens
                                   // on its command port only, not on the search port.
                                   {"kind", "XB"}});
        ++n;
    }
    QTemporaryDir dir;
    QFile config(dir.filePath("modules.json"));
    if (!config.open(QIODevice::WriteOnly) || config.write(QJsonDocument(QJsonObject{{"modules", modules}}).toJson()) < 0) {
        std::fprintf(stderr, "cannot write the modules' file\n");
        return 2;
    }
    config.close();
    const QString state = dir.filePath("state.json");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The shared sockets on an address of the PC's /24 that nothing sends to; every module has
    // its own socket on its own address.
    sim.start(QStringLiteral(P7SIM_PATH), {"udp", "--config", config.fileName(), "--state", state, "--own-addresses",
                                           "--bind", QStringLiteral("127.%1.%2.254").arg(a).arg(b)});
    if (!p7test::waitFor([&] { return QFile::exists(state) || sim.state() == QProcess::NotRunning; }, 10000) ||
        !QFile::exists(state)) {
        std::fprintf(stderr, "p7sim udp did not start\n");
        return 2;
    }

    TUdpSvr udp(LoopbackScope(pc.toStdString(), broadcast.toStdString()));
    std::printf("range %s, %d modules, %d a second, answer wait %d ms\n", qPrintable(range), Modules,
                rate, udp.answerWaitMs());
    std::printf("round\tsent\tfound\ttotal ms\t(total - wait) / floor\trequests a second\tbusy at most ms\n");
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) {
        QSet<QString> found;
        const auto connection = QObject::connect(&udp, &TUdpSvr::OnDeviceFound, [&](const Module& m) {
            if (m.reachedByUnicast())
                found.insert(m.macText());
        });
        RangeSearch search(udp);
        search.setRequestsPerSecond(rate);
        std::optional<RangeSummary> summary;
        QObject::connect(&search, &RangeSearch::finished, [&](const RangeSummary& s) { summary = s; });
        BusyProbe probe;
        QElapsedTimer took;
        took.start();
        search.start(PlanRangeSearch({{range, {}}}, {{Ipv4Subnet::withPrefix(*Ipv4Address::parse(pc.toStdString()), 24)}, true}));
        p7test::waitFor([&] { return summary.has_value(); }, 60000);
        const double totalMs = double(took.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        const double limitMs = Allowed * FloorMs + udp.answerWaitMs();
        // The time the pace took, against its floor.
        const double ratio = (totalMs - udp.answerWaitMs()) / FloorMs;
        const double sent = summary ? double(summary->sent) : 0.0;
        std::printf("%d\t%.0f\t%lld\t%.0f\t%.3f\t%.0f\t%.1f\n", round, sent, (long long)found.size(), totalMs, ratio,
                    sent * 1000.0 / std::max(1.0, totalMs - udp.answerWaitMs()), probe.worstMs());
        if (!summary || found.size() != Modules || totalMs > limitMs || probe.worstMs() > BusyLimitMs) {
            ok = false;
            std::printf("  missed: %s%s%s\n", found.size() != Modules ? "modules not found; " : "",
                        totalMs > limitMs ? "slower than 1.1 x floor + wait; " : "",
                        probe.worstMs() > BusyLimitMs ? "event loop busy over 100 ms" : "");
        }
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return ok ? 0 : 1;
}
