// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: /proc/self. Windows needs GetProcessTimes, GetProcessMemoryInfo and
// GetProcessHandleCount instead.
#include "ProcessStats.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

namespace p7::exporter {

namespace {

QByteArray readSmall(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

}  // namespace

ProcessStats readProcessStats()
{
    ProcessStats s;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double page = double(sysconf(_SC_PAGESIZE));
    // The name in field 2 may hold blanks and parentheses: the fields after it start at the last ')'.
    const QByteArray stat = readSmall("/proc/self/stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close > 0 && ticks > 0) {
        const QList<QByteArray> f = stat.mid(close + 2).split(' ');  // f[0] is field 3
        if (f.size() > 21) {
            s.cpuSeconds = (f[11].toDouble() + f[12].toDouble()) / ticks;  // utime, stime
            s.virtualBytes = f[20].toDouble();
            s.residentBytes = f[21].toDouble() * page;
            double bootTime = -1;
            for (const QByteArray& line : readSmall("/proc/stat").split('\n'))
                if (line.startsWith("btime "))
                    bootTime = line.mid(6).trimmed().toDouble();
            if (bootTime > 0)
                s.startTimeSeconds = bootTime + f[19].toDouble() / ticks;
        }
    }
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (fds.exists())
        s.openFds = double(fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size()) - 1;  // less the listing's own
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        s.maxFds = double(limit.rlim_cur);
    return s;
}

}  // namespace p7::exporter
