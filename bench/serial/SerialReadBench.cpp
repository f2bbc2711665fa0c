// SPDX-License-Identifier: GPL-3.0-or-later
// serial_read_bench [ROUNDS]: runs serial read commands (XB and XA in turn) against p7sim on a
// pty it creates, and prints for each the wall time and this process's CPU time from the start
// of the command to the closed port. Exits 1 when a command got no reply or the CPU share of
// all rounds reaches 2 %.
#include "SerialExchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr double CpuShareTarget = 0.02;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A child's CPU time so far, from /proc: the simulated module must not spin either.
double childCpuSeconds(const QProcess& child)
{
    QFile stat(QString("/proc/%1/stat").arg(child.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses: utime and stime are 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool startSim(QProcess& sim, const QString& model, QString& device)
{
    sim.start(P7SIM_PATH, {"serial", "--pty", "--model", model});
    if (!sim.waitForStarted(10000))
        return false;
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    return !device.isEmpty();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    QTextStream out(stdout);

    QProcess simXB;
    QProcess simXA;
    QString deviceXB;
    QString deviceXA;
    if (!startSim(simXB, "xb", deviceXB) || !startSim(simXA, "xa", deviceXA)) {
        out << "cannot start p7sim serial\n";
        return 1;
    }

    p7::SerialExchange exchange;
    int replies = 0;
    QObject::connect(&exchange, &p7::SerialExchange::xbParams, [&] { ++replies; });
    QObject::connect(&exchange, &p7::SerialExchange::xaReply, [&] { ++replies; });

    int round = 0;
    double totalWall = 0;
    double totalCpu = 0;
    QElapsedTimer wall;
    double cpuAtStart = 0;
    auto next = [&] {
        const bool xb = round % 2 == 0;
        exchange.port().setPortName(xb ? deviceXB : deviceXA);
        cpuAtStart = cpuSeconds();
        wall.start();
        exchange.read(xb ? p7::KindXB : p7::KindXA);
    };
    QObject::connect(&exchange, &p7::SerialExchange::finished, [&] {
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuAtStart;
        totalWall += seconds;
        totalCpu += cpu;
        out << QString::asprintf("read %s  wall %.3f s  cpu %.2f ms  share %.3f %%\n",
                                 round % 2 == 0 ? "XB" : "XA", seconds, cpu * 1e3,
                                 100.0 * cpu / seconds);
        out.flush();
        if (++round < rounds)
            next();
        else
            app.quit();
    });
    next();
    app.exec();

    const double simCpu = childCpuSeconds(simXB) + childCpuSeconds(simXA);
    simXB.terminate();
    simXA.terminate();
    simXB.waitForFinished(5000);
    simXA.waitForFinished(5000);
    const double share = totalCpu / totalWall;
    out << QString::asprintf("%d reads, %d replies: wall %.3f s, cpu %.2f ms, share %.3f %% "
                             "(target < %.0f %%)\n",
                             rounds, replies, totalWall, totalCpu * 1e3, 100.0 * share,
                             100.0 * CpuShareTarget);
    out << QString::asprintf("the two p7sim processes used %.0f ms of CPU in all\n", simCpu * 1e3);
    return replies == rounds && share < CpuShareTarget ? 0 : 1;
}
