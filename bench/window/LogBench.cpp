// SPDX-License-Identifier: GPL-3.0-or-later
// The data-stream log under a flood: N received datagrams (36-byte search replies and 130-byte
// parameter replies in turn, four log lines each) go through the main window's own
// UdpRawReceived into its log, and the same lines, as plain text, into a bare QPlainTextEdit
// (appendPlainText per line). Each widget runs in a child process of its own, offscreen, rounds
// alternating, so neither inherits the other's heap. Both are fed at the same pace: one batch of
// datagrams per turn of the event loop. Reported: wall and CPU time until every line is in the
// document, RSS growth, and the event loop's longest stall (BenchMeasure.h).
#include "EventLoopWait.h"
#include "BenchMeasure.h"
#include "EngineLog.h"
#include "MainWindowFixture.h"
#include "UdpModule.h"

#include "DataStreamLines.h"
#include "LogView.h"
#include "ProgramStyle.h"
#include "UdpDatagrams.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using benchwin::steadyNs;

// One datagram of the pool together with the sender the log will show for it. The receiving end is
// the same for every datagram, so it is kept apart in LocalIP and LocalPort.
struct Datagram {
    p7::Bytes bytes;
    QString peerIP;
    quint16 peerPort;
};

const QString LocalIP = "10.77.1.1";
constexpr quint16 LocalPort = 50000;
// Ten minutes, the limit a child sets itself for one run. spawnChild waits a minute longer, so a
// slow child can still report before it is killed.
constexpr int TimeoutMs = 600000;

// What modules send back: each simulated module's search reply and its reply to a read,
// in turn, from as many modules as the pool holds.
std::vector<Datagram> datagramPool(int modules)
{
    std::vector<Datagram> pool;
    for (int i = 0; i < modules; ++i) {
        p7sim::UdpModuleConfig config;
        // The last part of the address is 100 + i, so 64 modules end at 10.77.1.163. Past i = 155
        // it would exceed 255 and no longer be an address.
        config.ip = "10.77.1." + std::to_string(100 + i);
        // The last two bytes hold i, high byte first: i = 63 gives 02 00 00 01 00 3F. The text
        // built for the read command below spells out the same address, so the two must change
        // together.
        config.mac = {0x02, 0x00, 0x00, 0x01, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        config.name = "module-" + std::to_string(i);
        config.user = p7::FactoryLoginUser();
        config.password = p7::FactoryLoginPassword();
        config.kind = i % 2 ? p7::KindXC : p7::KindXB;
        p7sim::UdpModule module(config);
        const QString ip = QString::fromStdString(config.ip);
        const quint16 port = module.answerPort();
        // Every reply the module returns goes into the pool. The search and parameter replies
        // alternate only as long as each request brings exactly one reply; runChild checks the
        // totals.
        for (const p7sim::UdpReply& reply : module.handle(p7::udp::BuildSearchRequest(), p7::SearchPort, 0))
            pool.push_back({reply.bytes, ip, port});
        char mac[13];
        // Twelve hex digits and the terminating null fill the 13 characters exactly. The masks
        // keep each %02X at two digits, so i = 63 gives 02000001003F.
        std::snprintf(mac, sizeof mac, "02000001%02X%02X", (i >> 8) & 0xFF, i & 0xFF);
        const auto read = p7::udp::BuildCommand(p7::CmdReadParam, mac, config.user, config.password);
        // If no command could be built, the module adds no parameter reply, and the counts in
        // runChild then stop the run.
        if (read)
            for (const p7sim::UdpReply& reply : module.handle(*read, port, 0))
                pool.push_back({reply.bytes, ip, port});
    }
    return pool;
}

using p7test::waitFor;

// The figures of one run. The child fills them from its own measurements and prints them as the
// RESULT line; the parent rebuilds them from that line in spawnChild.
struct ChildResult {
    double wallMs = 0;
    double cpuMs = 0;
    long rssGrowthKib = 0;
    // Growth of the process's high-water mark. It stays 0 when startup had already reached a
    // higher peak than the run does.
    long peakGrowthKib = 0;
    // The longest stall by the wall clock; busyMs is the same on the main thread's CPU clock,
    // which leaves out time the thread was not running.
    double stallMs = 0;
    double busyMs = 0;
    int lines = 0;
    bool complete = false;
};

// One widget, one run: feeds every datagram and waits until the document holds every line.
int runChild(const QString& widget, int datagrams, int batch, int intervalMs)
{
    p7::UseProgramFont();
    const std::vector<Datagram> pool = datagramPool(64);
    const auto paramReplies = std::count_if(pool.begin(), pool.end(), [](const Datagram& d) {
        return d.bytes.size() == static_cast<std::size_t>(p7::ParamReplyLen);
    });
    if (paramReplies != 64 || pool.size() != 128) {
        std::fprintf(stderr, "window_log_bench: the simulated modules did not give a search and a parameter reply each\n");
        return 2;
    }

    std::unique_ptr<uitest::MainWindowFixture> window;
    std::unique_ptr<QPlainTextEdit> bare;
    QPlainTextEdit* view = nullptr;
    std::function<void(const Datagram&)> deliver;
    // appendPlainText into an empty document keeps the first (empty) line in the first block.
    int expectedBlocks = 4 * datagrams;
    if (widget == "window") {
        window = std::make_unique<uitest::MainWindowFixture>();
        p7::TFrm_Main* w = window->window;
        w->show();
        // The data-stream tab in front, as for a technician watching the traffic.
        uitest::logs(*w)->setCurrentWidget(uitest::logs(*w)->dataStreamTab());
        view = uitest::logs(*w)->dataStreamLog();
        deliver = [w](const Datagram& d) { w->findChild<p7::EngineLog*>()->UdpRawReceived(d.bytes, d.peerIP, LocalIP, d.peerPort, LocalPort); };
    } else {
        // Set up as any log would be: read-only, no undo, no wrapping, the log's size.
        bare = std::make_unique<QPlainTextEdit>();
        bare->setReadOnly(true);
        bare->setUndoRedoEnabled(false);
        bare->setLineWrapMode(QPlainTextEdit::NoWrap);
        bare->resize(385, 162);
        bare->show();
        view = bare.get();
        deliver = [view](const Datagram& d) {
            for (const p7::DataStreamLine& line :
                 p7::DatagramLogLines(d.bytes, LocalIP.toStdString(), LocalPort, d.peerIP.toStdString(),
                                      d.peerPort, p7::StreamDirection::Received))
                view->appendPlainText(QString::fromStdString(line.text));
        };
        expectedBlocks -= 1;
    }
    waitFor(300);  // shown and painted before the clock starts

    const long rssBefore = benchwin::rssKib();
    const long peakBefore = benchwin::procStatusKib("VmHWM");
    benchwin::StallWatch stalls;
    stalls.start();
    const std::int64_t t0 = steadyNs();
    const double cpu0 = benchwin::cpuMs();
    ChildResult result;

    int fed = 0;
    QTimer feed;
    feed.setInterval(intervalMs);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (int i = 0; i < batch && fed < datagrams; ++i, ++fed)
            deliver(pool[static_cast<std::size_t>(fed) % pool.size()]);
        if (fed == datagrams)
            feed.stop();
    });
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        const bool done = fed == datagrams && view->document()->blockCount() >= expectedBlocks;
        if (!done && steadyNs() - t0 < TimeoutMs * 1000000LL)
            return;
        result.wallMs = static_cast<double>(steadyNs() - t0) / 1e6;
        result.cpuMs = benchwin::cpuMs() - cpu0;
        result.complete = done;
        QCoreApplication::quit();
    });
    feed.start();
    check.start();
    QApplication::exec();
    stalls.stop();
    result.stallMs = stalls.worstMs();
    result.busyMs = stalls.worstCpuMs();
    result.rssGrowthKib = benchwin::rssKib() - rssBefore;
    result.peakGrowthKib = benchwin::procStatusKib("VmHWM") - peakBefore;
    result.lines = view->document()->blockCount();

    // The last line in the document must be the last datagram's hex line.
    const Datagram& last = pool[static_cast<std::size_t>(datagrams - 1) % pool.size()];
    const std::string lastHex = p7::DatagramLogLines(last.bytes, LocalIP.toStdString(), LocalPort,
                                                     last.peerIP.toStdString(), last.peerPort,
                                                     p7::StreamDirection::Received)
                                    .back()
                                    .text;
    const bool lastOk = view->document()->lastBlock().text() == QString::fromStdString(lastHex);
    std::printf("RESULT complete=%d wall_ms=%.1f cpu_ms=%.1f rss_growth_kib=%ld peak_growth_kib=%ld "
                "stall_ms=%.1f busy_ms=%.1f lines=%d last_line_ok=%d\n",
                result.complete ? 1 : 0, result.wallMs, result.cpuMs, result.rssGrowthKib,
                result.peakGrowthKib, result.stallMs, result.busyMs, result.lines, lastOk ? 1 : 0);
    return result.complete && lastOk ? 0 : 1;
}

// Runs this same program again for one widget and waits for it. The result is empty when the child
// overran its time, exited with an error or reported no figures.
std::optional<ChildResult> spawnChild(const QString& widget, const QStringList& passOn)
{
    QProcess child;
    // The child's error messages go straight to the terminal, while its standard output is kept
    // for parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child", widget} + passOn);
    if (!child.waitForFinished(TimeoutMs + 60000)) {
        child.kill();
        // Waits for the killed process to end, so that none is still running when the QProcess is
        // destroyed or the next run starts.
        child.waitForFinished();
        return std::nullopt;
    }
    std::map<QString, double> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        // The 7 skips the prefix with its space, leaving pairs such as wall_ms=512.3.
        for (const QByteArray& pair : line.mid(7).split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                values[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    // A child that timed out or ended on the wrong last line has printed figures too, but its exit
    // status is 1 and they are dropped here.
    if (child.exitCode() != 0 || !values.count("wall_ms"))
        return std::nullopt;
    ChildResult r;
    r.wallMs = values["wall_ms"];
    r.cpuMs = values["cpu_ms"];
    r.rssGrowthKib = static_cast<long>(values["rss_growth_kib"]);
    r.peakGrowthKib = static_cast<long>(values["peak_growth_kib"]);
    r.stallMs = values["stall_ms"];
    r.busyMs = values["busy_ms"];
    r.lines = static_cast<int>(values["lines"]);
    r.complete = values["complete"] != 0;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // Always offscreen: the figures must not depend on a desktop being there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    // The arguments are collected by hand because no application object exists yet: which kind to
    // create depends on the --child option among them.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription("Data-stream log benchmark: the main window's log against a bare "
                                     "QPlainTextEdit (see bench/README.md)");
    parser.addHelpOption();
    parser.addOptions({{"datagrams", "Datagrams to append (default 100000).", "count", "100000"},
                       {"rounds", "Runs of each widget (default 3).", "count", "3"},
                       {"batch", "Datagrams per turn of the event loop (default 100).", "count", "100"},
                       {"interval-ms", "Interval of the feeding timer (default 0).", "ms", "0"},
                       {"child", "Run one widget in this process: window or bare.", "widget"}});
    // parse() only records what it finds, unlike process(), which needs an application object and
    // exits by itself. Help and unknown options are therefore handled here.
    parser.parse(args);
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    const int datagrams = parser.value("datagrams").toInt();
    const int rounds = parser.value("rounds").toInt();
    const int batch = parser.value("batch").toInt();
    const int intervalMs = parser.value("interval-ms").toInt();
    if (datagrams <= 0 || rounds <= 0 || batch <= 0 || intervalMs < 0 || !parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "window_log_bench: bad arguments (see --help)\n");
        return 2;
    }

    if (parser.isSet("child")) {
        const QString widget = parser.value("child");
        if (widget != "window" && widget != "bare") {
            std::fprintf(stderr, "window_log_bench: --child is window or bare\n");
            return 2;
        }
        // Only the child needs widgets. The parent makes do with a QCoreApplication, as it just
        // starts processes and prints.
        QApplication app(argc, argv);
        return runChild(widget, datagrams, batch, intervalMs);
    }

    QCoreApplication app(argc, argv);
    // The number of rounds is left out, since a child does a single run; spawnChild puts the
    // widget's name in front.
    const QStringList passOn{"--datagrams", QString::number(datagrams), "--batch", QString::number(batch),
                             "--interval-ms", QString::number(intervalMs)};
    std::printf("%d datagrams (%d lines), %d per turn of the event loop, offscreen\n", datagrams,
                4 * datagrams, batch);
    std::printf("round  widget  wall-ms  us/datagram  cpu-ms  us-cpu/datagram  rss-growth-MiB  stall-ms  busy-ms\n");
    std::map<QString, std::vector<double>> wall, cpu, rss, stall, busy;
    bool failed = false;
    for (int round = 1; round <= rounds; ++round) {
        // Odd rounds start with the bare widget and even ones with the window, so a drift in the
        // machine's speed does not always favour the same one.
        const QStringList order = round % 2 ? QStringList{"bare", "window"} : QStringList{"window", "bare"};
        for (const QString& widget : order) {
            const auto r = spawnChild(widget, passOn);
            if (!r) {
                std::printf("%5d  %6s  failed (not every line reached the document)\n", round, qPrintable(widget));
                // One failed run decides the verdict, but the remaining runs still go ahead so
                // that their figures are printed.
                failed = true;
                continue;
            }
            std::printf("%5d  %6s  %7.0f  %11.2f  %6.0f  %15.2f  %14.1f  %8.1f  %7.1f\n", round,
                        qPrintable(widget), r->wallMs, r->wallMs * 1000 / datagrams, r->cpuMs,
                        r->cpuMs * 1000 / datagrams, r->rssGrowthKib / 1024.0, r->stallMs, r->busyMs);
            std::fflush(stdout);
            wall[widget].push_back(r->wallMs);
            cpu[widget].push_back(r->cpuMs);
            rss[widget].push_back(static_cast<double>(r->rssGrowthKib));
            stall[widget].push_back(r->stallMs);
            busy[widget].push_back(r->busyMs);
        }
    }
    // This must come before the summary: worst() dereferences the largest element, which an empty
    // list does not have, and the ratios divide by the bare widget's medians.
    if (failed || wall["window"].empty() || wall["bare"].empty()) {
        std::printf("TARGET MISSED: a run did not complete\n");
        return 1;
    }
    auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    for (const QString& widget : {QString("bare"), QString("window")})
        std::printf("median %-6s: %.2f us/datagram (CPU %.2f), RSS growth %.1f MiB; worst stall %.1f ms "
                    "(busy %.1f ms)\n",
                    qPrintable(widget), benchwin::median(wall[widget]) * 1000 / datagrams,
                    benchwin::median(cpu[widget]) * 1000 / datagrams, benchwin::median(rss[widget]) / 1024,
                    worst(stall[widget]), worst(busy[widget]));
    // Medians keep one slow run from deciding: 400, 410 and 900 ms count as 410. Against that, a
    // window median of 574 ms gives 1.40 and passes.
    const double wallRatio = benchwin::median(wall["window"]) / benchwin::median(wall["bare"]);
    const double cpuRatio = benchwin::median(cpu["window"]) / benchwin::median(cpu["bare"]);
    // The stall target is judged on CPU time and on the worst of all rounds, so a single run over
    // 100 ms misses it however good the others are.
    const double worstBusy = worst(busy["window"]);
    const bool met = wallRatio <= 1.5 && cpuRatio <= 1.5 && worstBusy <= 100.0;
    std::printf("window / bare: wall time %.2f, CPU time %.2f; window's event loop busy at most %.1f ms at a "
                "stretch\n",
                wallRatio, cpuRatio, worstBusy);
    std::printf("%s\n", met ? "target met: at most 1.5 times the bare widget's time, no stall over 100 ms"
                            : "TARGET MISSED (at most 1.5 times the bare widget's time, no stall over 100 ms)");
    return met ? 0 : 1;
}
