// SPDX-License-Identifier: GPL-3.0-or-later
// Searches during a flood: lab hosts send junk datagrams (p7sim junk) to the PC's two bindings
// while 1000 simulated modules answer repeated searches. Each search must report every module;
// the event loop must never stall past 100 ms; memory must stay bounded. Every received datagram
// is also turned into its data-stream log lines and every name decoded from GBK, as the window
// does, so their cost is part of the figures. Runs in the lab's PC namespace (bench/flood/run.sh).
#include "EventLoopWait.h"
#include "LocalAddresses.h"
#include "DataStreamLines.h"
#include "GbkCodec.h"
#include "QtBytes.h"
#include "Unit_ProFun.h"
#include "Unit_Udp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

namespace {

using p7test::waitFor;

// Datagrams the kernel dropped because a receive buffer was full, in this namespace.
long long receiveBufferDrops()
{
    // The kernel writes two lines per protocol, the field names and then the values, so the figure
    // is found by its column. A result of -1 means that no figure could be read.
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The colon and space in the prefix keep the UdpLite pair out, which would otherwise match
        // on its first three letters.
        if (!lines[i].startsWith("Udp: ") || !lines[i + 1].startsWith("Udp: "))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        // Both lines begin with the word "Udp:" at index 0, so name k and value k belong together
        // without a shift.
        for (qsizetype k = 0; k < names.size() && k < values.size(); ++k)
            if (names[k] == "RcvbufErrors")
                return values[k].toLongLong();
    }
    return -1;
}

// Linux gives ru_maxrss in KiB and as the highest value of the process's life, so one call at the
// end covers the whole run.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// This clock stands still while the thread sleeps or waits for a core, which is what separates
// real work from a busy machine. The seconds are widened before the multiplication so that it is
// done in 64 bits.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The longest gap between two ticks of a 5 ms timer, less the 5 ms (wall time, which includes
// waiting for a core on a busy machine), and the most CPU time this thread spent between two
// ticks (the work that kept the event loop from its timers).
class StallMeter : public QObject {
public:
    StallMeter()
    {
        clock_.start();
        connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            // The first tick has nothing to compare with and only sets the two starting points; 0
            // in last_ marks that state.
            if (last_) {
                // A gap of 12 ms counts as a stall of 7 ms. A tick that comes early gives a
                // negative number, which the maximum with the starting 0 discards.
                worstNs_ = std::max(worstNs_, now - last_ - TickNs);
                // No 5 ms is taken off here, as idle waiting between ticks uses no CPU time.
                worstBusyNs_ = std::max(worstBusyNs_, cpu - lastCpu_);
            }
            last_ = now;
            lastCpu_ = cpu;
        });
        // Asks Qt for millisecond accuracy, so that the slack of a coarser timer is not taken for
        // a stall.
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.start(TickMs);
    }
    double worstMs() const { return static_cast<double>(worstNs_) / 1e6; }
    double worstBusyMs() const { return static_cast<double>(worstBusyNs_) / 1e6; }

private:
    static constexpr int TickMs = 5;
    static constexpr qint64 TickNs = TickMs * 1000000LL;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    qint64 worstNs_ = 0;
    qint64 worstBusyNs_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Searches during a datagram flood (run by bench/flood/run.sh in the lab)");
    parser.addHelpOption();
    parser.addOptions({{"expect", "Modules answering each search.", "count", "1000"},
                       {"junk", "Junk datagrams in all, shared by the junk hosts.", "count", "200000"},
                       {"rate", "Junk datagrams per second per host.", "rate", "5000"},
                       {"p7sim", "Path of p7sim.", "path"},
                       {"no-log", "Do not make the data-stream log lines of each datagram."}});
    parser.process(app);
    const int expected = parser.value("expect").toInt();
    const qint64 junk = parser.value("junk").toLongLong();
    const QString p7sim = parser.value("p7sim");
    const bool logLines = !parser.isSet("no-log");
    // Used twice: as a sign that the lab is set up, and below to form the names of the network
    // namespaces the junk hosts run in.
    const QString prefix = qEnvironmentVariable("P7_LAB_PREFIX");
    // The whole list must match, in this order: one more interface, or a failed query, stops the
    // run before a socket is made. The order matters again below, where binding 0 is paired with
    // the first address and binding 1 with the second.
    const auto local = p7::GetLocalIPList();
    // Never flood anything but the lab.
    if (prefix.isEmpty() || !local || *local != std::vector<std::string>{"10.77.1.1", "10.77.2.1"}
        || p7sim.isEmpty()) {
        std::fprintf(stderr, "flood_bench: run it through bench/flood/run.sh (the network lab)\n");
        return 2;
    }

    p7::TUdpSvr svr;
    // A set, so a module that answers twice in a round counts once.
    std::set<QString> found;
    qint64 datagrams = 0;
    qint64 deviceEvents = 0;
    std::size_t logBytes = 0;
    QObject::connect(&svr, &p7::TUdpSvr::OnRawReceived,
                     [&](const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                         quint16 peerPort, quint16 localPort) {
                         // Counted before the log switch is looked at, so the figure per datagram
                         // has the same divisor with and without --no-log.
                         ++datagrams;
                         if (!logLines)
                             return;
                         // The lines are made and thrown away, only their length being kept. Their
                         // cost falls between the timer ticks, while memory does not grow with the
                         // flood.
                         for (const auto& line : p7::DatagramLogLines(bytes, localIP.toStdString(), localPort,
                                                                      peerIP.toStdString(), peerPort,
                                                                      p7::StreamDirection::Received))
                             logBytes += line.text.size();
                     });
    QObject::connect(&svr, &p7::TUdpSvr::OnDeviceFound,
                     [&](const p7::Module& m) {
                         ++deviceEvents;
                         logBytes += m.nameText().toUtf8().size();
                         const QString mac = m.macText();
                         // Only the simulated modules count; junk that happens to parse does not.
                         if (mac.startsWith("02 00 00 01") || mac.startsWith("02 00 00 02"))
                             found.insert(mac);
                     });

    svr.Search();  // builds the bindings; their ports are where the junk goes
    waitFor(1500);
    // The four junk hosts aim at both subnets, so the run makes no sense with another number of
    // bindings.
    if (svr.bindingCount() != 2) {
        std::fprintf(stderr, "flood_bench: expected two bindings\n");
        return 1;
    }
    const QString to1 = QStringLiteral("10.77.1.1:%1").arg(svr.bindingPort(0));
    const QString to2 = QStringLiteral("10.77.2.1:%1").arg(svr.bindingPort(1));
    std::printf("bindings %s and %s; baseline search found %zu modules\n", qPrintable(to1),
                qPrintable(to2), found.size());

    // Four junk hosts: one on each subnet, one configured for another subnet, one on both.
    struct Host {
        const char* name;
        QStringList targets;
    };
    const Host hosts[] = {{"m1", {to1}}, {"m2", {to2}}, {"m3", {to1}}, {"m12", {to1, to2}}};
    std::vector<std::unique_ptr<QProcess>> senders;
    // With the defaults, 200000 / 4 gives 50000 for each host, about 10 s of junk at 5000 a
    // second. A remainder is dropped: 10 would become 2 each.
    qint64 share = junk / 4;
    int seed = 1;
    for (const Host& h : hosts) {
        // Runs p7sim inside the host's namespace by way of "ip netns exec". The seeds 1 to 4
        // differ between hosts but are the same in each run.
        QStringList args = {"netns", "exec", prefix + "-" + h.name, p7sim, "junk",
                            "--count", QString::number(share), "--rate", parser.value("rate"),
                            "--shape", "random,random,random,known", "--seed", QString::number(seed++)};
        for (const QString& t : h.targets)
            args << "--to" << t;
        auto p = std::make_unique<QProcess>();
        // Only the error output goes to the terminal; standard output stays captured, as the
        // report read after the rounds arrives there.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start("ip", args);
        senders.push_back(std::move(p));
    }

    // Made after the baseline search, so building the bindings does not count as a stall.
    StallMeter stall;
    QElapsedTimer clock;
    clock.start();
    const qint64 datagramsBefore = datagrams;
    // The kernel's counter runs on from before this point, so only the difference of two readings
    // belongs to the flood.
    const long long dropsBefore = receiveBufferDrops();
    int rounds = 0, incomplete = 0;
    std::size_t fewest = static_cast<std::size_t>(expected);
    auto junkRunning = [&] {
        for (const auto& p : senders)
            if (p->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    std::printf("round  modules-reported  ms-to-all\n");
    // Goes on until the last sender has ended, and for at least three rounds when the senders end
    // early. QProcess notices an exit through the event loop, which the waits in the loop keep
    // running.
    while (junkRunning() || rounds < 3) {
        found.clear();
        QElapsedTimer roundClock;
        roundClock.start();
        svr.Search();
        // Gives up after 500 waits of 10 ms. The sum counts the waits asked for, not the time
        // passed, so a round can last longer than 5 s under load; the printed time comes from the
        // round's own clock.
        for (int waited = 0; found.size() < static_cast<std::size_t>(expected) && waited < 5000; waited += 10)
            waitFor(10);
        ++rounds;
        std::printf("%5d  %16zu  %9lld\n", rounds, found.size(), static_cast<long long>(roundClock.elapsed()));
        fewest = std::min(fewest, found.size());
        if (found.size() < static_cast<std::size_t>(expected))
            ++incomplete;
        // Replies still under way land in the old set here, before the next round clears it.
        waitFor(300);
    }
    qint64 junkSent = 0, junkNotSent = 0;
    for (const auto& p : senders) {
        p->waitForFinished(1000);
        // A sender that printed no readable JSON gives an empty object, whose missing fields count
        // as 0.
        const QJsonObject o = QJsonDocument::fromJson(p->readAllStandardOutput().trimmed()).object();
        junkSent += static_cast<qint64>(o.value("sent").toDouble());
        junkNotSent += static_cast<qint64>(o.value("notSent").toDouble());
    }
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("junk sent %lld (not sent %lld) in %.1f s; datagrams received by the PC %lld; "
                "device events %lld\n",
                static_cast<long long>(junkSent), static_cast<long long>(junkNotSent), seconds,
                static_cast<long long>(datagrams - datagramsBefore), static_cast<long long>(deviceEvents));
    // Covers the whole process since its start, baseline search included, and is therefore divided
    // by all datagrams received, not only those since the flood began. For example, 2 s over
    // 400000 datagrams is 5 us each.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                              + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("dropped by the kernel, receive buffers full: %lld; CPU time of this process %.2f s "
                "(%.1f us per datagram received)\n",
                receiveBufferDrops() - dropsBefore, cpuSeconds,
                1e6 * cpuSeconds / static_cast<double>(std::max<qint64>(1, datagrams)));
    std::printf("searches %d, incomplete %d, fewest modules in a search %zu of %d\n", rounds, incomplete,
                fewest, expected);
    std::printf("longest event-loop stall %.1f ms wall, of which at most %.1f ms of work on this "
                "thread; peak RSS %.1f MiB (log text made: %zu bytes)\n",
                stall.worstMs(), stall.worstBusyMs(), static_cast<double>(peakRssKiB()) / 1024.0,
                logBytes);
    // Only the thread's own work is held against the 100 ms, since the wall figure also grows when
    // other processes take the core. Kernel drops are printed but not judged. Requiring some junk
    // sent keeps a run whose senders failed from passing.
    const bool ok = incomplete == 0 && stall.worstBusyMs() <= 100.0 && junkSent > 0;
    std::printf("%s\n", ok ? "target met: every module in every search, no stall over 100 ms"
                           : "TARGET MISSED");
    return ok ? 0 : 1;
}
