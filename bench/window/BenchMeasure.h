// SPDX-License-Identifier: GPL-3.0-or-later
// What the window benchmarks measure: the steady clock (shared by every process and network
// namespace of the machine), this process's memory and CPU time, and the event loop's longest
// stall as a 10 ms repeating timer sees it.
#pragma once

#include "SimStats.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace benchwin {

using benchsim::steadyNs;

// A "Vm...:" figure of /proc/self/status in KiB (VmRSS now, VmHWM the peak); 0 when unreadable.
inline long procStatusKib(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline long rssKib() { return procStatusKib("VmRSS"); }

// CPU time (user + system) this process has used.
inline double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

inline std::int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// A 10 ms repeating timer: its worst lateness is the longest the event loop was held up. On a
// shared machine part of that is time the process was not running at all, so the lateness is
// also taken on the main thread's CPU clock: the longest the event loop itself was busy.
class StallWatch : public QObject {
public:
    static constexpr int PeriodMs = 10;

    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(PeriodMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const std::int64_t now = steadyNs();
            const std::int64_t cpu = threadCpuNs();
            constexpr std::int64_t period = std::int64_t{PeriodMs} * 1000000;
            worstNs_ = std::max(worstNs_, now - last_ - period);
            worstCpuNs_ = std::max(worstCpuNs_, cpu - lastCpu_ - period);
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start()
    {
        worstNs_ = worstCpuNs_ = 0;
        last_ = steadyNs();
        lastCpu_ = threadCpuNs();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // Wall-clock lateness, and the same on the CPU clock.
    double worstMs() const { return static_cast<double>(worstNs_) / 1e6; }
    double worstCpuMs() const { return static_cast<double>(worstCpuNs_) / 1e6; }

private:
    QTimer timer_;
    std::int64_t last_ = 0;
    std::int64_t lastCpu_ = 0;
    std::int64_t worstNs_ = 0;
    std::int64_t worstCpuNs_ = 0;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace benchwin
