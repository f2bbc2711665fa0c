// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded (LD_PRELOAD) into p7ctl by bench/fleet/run.sh: a timer every 10 ms on the program's
// event loop notes how late each tick comes, which is how long the loop was busy with something
// else. At the end it writes the longest and how many ticks came over 100 ms late to the file
// named by P7_LOOP_LAG_OUT. The program itself stays as built.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds Tick{10};
constexpr std::chrono::milliseconds Busy{100};

struct Lag {
    Clock::time_point last{};
    Clock::duration longest{};
    long over = 0;
    long ticks = 0;
    bool written = false;
};

Lag& lag()
{
    static Lag l;
    return l;
}

void writeLag()
{
    Lag& l = lag();
    if (l.written)
        return;
    l.written = true;
    QFile out(qEnvironmentVariable("P7_LOOP_LAG_OUT"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(l.longest).count() / 1000.0;
    out.write("longest_ms=" + QByteArray::number(ms, 'f', 1) + " over_100ms=" + QByteArray::number(qint64{l.over}) +
              " ticks=" + QByteArray::number(qint64{l.ticks}) + "\n");
}

void installProbe()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(Tick);
    lag().last = Clock::now();
    QObject::connect(timer, &QTimer::timeout, [] {
        Lag& l = lag();
        const auto now = Clock::now();
        const auto late = now - l.last - Tick;
        l.longest = std::max(l.longest, late);
        l.over += late > Busy;
        ++l.ticks;
        l.last = now;
    });
    timer->start();
    // p7ctl ends by returning from its event loop or by exit(): either way the figures are written.
    qAddPostRoutine(writeLag);
    std::atexit(writeLag);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
