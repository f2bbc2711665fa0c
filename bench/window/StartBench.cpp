// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the real p7config next to a minimal Qt Widgets window: each program is started
// (offscreen) with the first-paint probe preloaded; the time from just before the exec to the
// first window painted, and the RSS then, are taken over several rounds, programs in turn, one
// warm-up round of each not counted. p7config keeps one settings folder over the rounds, as a
// technician's copy does.
#include "BenchMeasure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <optional>

// Starts two programs in turn, each with a preloaded probe that reports its first painted window,
// and compares their median readings. main sets up the scratch folders and the environment, then
// calls startOnce for each program in each round. startOnce builds the child's environment, spawns
// it, waits for it to exit and reads the one-line file the probe left. The starts run strictly one
// after another, because they share that file. Counted readings gather in maps keyed by program
// name, and the medians decide the exit code.
extern char** environ;

namespace {

struct Start {
    double shownMs = 0;
    double cpuMs = 0;
    long rssKib = 0;
};

// The name is also the key of the result maps, and the ratio in main looks up "p7config" and
// "minimal" literally, so the names must change together.
struct Program {
    QString name;
    QString path;
    QStringList args;
};

// Runs the program to its first painted window (the probe ends it there).
std::optional<Start> startOnce(const Program& program, const QString& probe, const QString& outFile)
{
    // Without this, a program that exits with 0 but never paints would be credited with the
    // previous start's numbers.
    QFile::remove(outFile);
    QStringList env;
    // Inherited values of the three variables set below are dropped, so each appears once in the
    // child's environment.
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!entry.startsWith("LD_PRELOAD=") && !entry.startsWith("QT_QPA_PLATFORM=") &&
            !entry.startsWith("P7_START_PROBE_OUT="))
            env << entry;
    }
    env << "LD_PRELOAD=" + probe << "QT_QPA_PLATFORM=offscreen" << "P7_START_PROBE_OUT=" + outFile;
    // These arrays own the text that envp and argv merely point into, so they must live until the
    // spawn has returned.
    std::vector<QByteArray> envBytes, argBytes;
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    argBytes.push_back(program.path.toLocal8Bit());
    for (const QString& a : program.args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> envp, argv;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Read after all the string building, so that the bench's own preparation is not timed.
    const std::int64_t t0 = benchwin::steadyNs();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return std::nullopt;
    int status = 0;
    // The probe ends the program through exit(0), so a signal or any other exit code counts as no
    // result.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;

    QFile out(outFile);
    if (!out.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::map<QByteArray, qint64> values;
    // For example, "shown_ns=5000 cpu_ns=300 rss_kib=40960" gives three pairs; a piece without
    // exactly one "=" is skipped.
    for (const QByteArray& pair : out.readAll().trimmed().split(' ')) {
        const QList<QByteArray> kv = pair.split('=');
        if (kv.size() == 2)
            values[kv[0]] = kv[1].toLongLong();
    }
    if (!values.count("shown_ns") || !values.count("cpu_ns") || !values.count("rss_kib"))
        return std::nullopt;
    // Only shown_ns is a point in time: with t0 at 1000000000 and shown_ns at 1085000000 the
    // result is 85.0 ms. The CPU time already counts from the child's own start.
    return Start{static_cast<double>(values["shown_ns"] - t0) / 1e6, static_cast<double>(values["cpu_ns"]) / 1e6,
                 static_cast<long>(values["rss_kib"])};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QCommandLineParser parser;
    parser.setApplicationDescription("Start-up benchmark: p7config against a minimal Qt Widgets window "
                                     "(see bench/README.md)");
    parser.addHelpOption();
    parser.addOptions({{"rounds", "Counted starts of each program (default 9).", "count", "9"},
                       {"p7config", "The p7config to start.", "path", bin + "/p7config"},
                       {"minimal", "The minimal window program.", "path", bin + "/minimal_qt_window"},
                       {"probe", "The first-paint probe library.", "path", bin + "/window_start_probe.so"}});
    parser.process(app);
    const int rounds = parser.value("rounds").toInt();
    // toInt gives 0 for text that is no number, so that is refused here too.
    if (rounds <= 0) {
        std::fprintf(stderr, "window_start_bench: --rounds must be above 0\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "window_start_bench: no temporary folder\n");
        return 2;
    }
    const QString probe = parser.value("probe");
    const Program programs[] = {
        {"minimal", parser.value("minimal"), {}},
        {"p7config", parser.value("p7config"), {"--config-dir", work.filePath("p7config")}},
    };
    const QString outFile = work.filePath("probe.out");
    // A desktop session keeps the runtime folder (the single-instance lock and socket) in
    // memory; without one, Qt falls back to a folder on disk, whose lock-file sync would be
    // timed instead of the program.
    QTemporaryDir runtime(QDir("/dev/shm").exists() ? "/dev/shm/p7bench-XXXXXX" : QString());
    // Must come before the first startOnce, which copies this process's environment for the child.
    // A runtime folder that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }

    std::printf("offscreen; from exec to the first window painted: wall time, CPU time, RSS then\n");
    std::printf("round  program   shown-ms  cpu-ms  RSS-MiB\n");
    std::map<QString, std::vector<double>> times, cpu, rss;
    // Round 0 is the warm-up, so 9 counted rounds make 10 passes.
    for (int round = 0; round <= rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            // Even rounds start minimal first, odd rounds p7config first, so neither program
            // always runs in the other's wake.
            const Program& program = programs[round % 2 ? 1 - i : i];
            const auto start = startOnce(program, probe, outFile);
            if (!start) {
                std::printf("TARGET MISSED: %s did not show its window (%s)\n", qPrintable(program.name),
                            qPrintable(program.path));
                return 1;
            }
            if (round == 0)
                continue;  // warm-up: libraries and fonts into the page cache
            std::printf("%5d  %-8s  %8.1f  %6.1f  %7.1f\n", round, qPrintable(program.name), start->shownMs,
                        start->cpuMs, start->rssKib / 1024.0);
            // Shows each row as it is measured, even when the output goes to a pipe.
            std::fflush(stdout);
            times[program.name].push_back(start->shownMs);
            cpu[program.name].push_back(start->cpuMs);
            rss[program.name].push_back(static_cast<double>(start->rssKib));
        }
    }
    for (const Program& p : programs)
        std::printf("median %-8s: %.1f ms, CPU %.1f ms, %.1f MiB\n", qPrintable(p.name),
                    benchwin::median(times[p.name]), benchwin::median(cpu[p.name]),
                    benchwin::median(rss[p.name]) / 1024);
    // Neither list is empty here: at least one round is counted, and a failed start has already
    // returned.
    auto ratio = [](std::map<QString, std::vector<double>>& m) {
        return benchwin::median(m["p7config"]) / benchwin::median(m["minimal"]);
    };
    const double timeRatio = ratio(times);
    const double cpuRatio = ratio(cpu);
    const double rssRatio = ratio(rss);
    std::printf("p7config / minimal: time %.2f, CPU %.2f, RSS %.2f\n", timeRatio, cpuRatio, rssRatio);
    // The CPU ratio is printed but does not decide: time 1.25 with RSS 1.35 misses, while CPU 1.5
    // alone would not.
    const bool met = timeRatio <= 1.3 && rssRatio <= 1.3;
    std::printf("%s\n", met ? "target met: at most 1.3 times the minimal window, time and RSS"
                            : "TARGET MISSED (at most 1.3 times the minimal window, time and RSS)");
    return met ? 0 : 1;
}
