// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded (LD_PRELOAD) into a Qt Widgets program by window_start_bench: notes the moment the
// program's first window has been painted, the CPU time and RSS then, writes them to the file
// named by P7_START_PROBE_OUT, and ends the program. The program itself stays as built.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <ctime>

namespace {

long rssKib()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (seen_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        seen_ = true;
        // A repaint paints every widget of the window in one pass and then shows it: what is
        // queued now runs once the window is on the screen.
        QTimer::singleShot(0, this, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            QFile out(qEnvironmentVariable("P7_START_PROBE_OUT"));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write("shown_ns=" +
                          QByteArray::number(static_cast<qint64>(
                              std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) +
                          " cpu_ns=" + QByteArray::number(qint64{cpu.tv_sec} * 1000000000 + cpu.tv_nsec) +
                          " rss_kib=" + QByteArray::number(static_cast<qint64>(rssKib())) + "\n");
            out.close();
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    bool seen_ = false;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
