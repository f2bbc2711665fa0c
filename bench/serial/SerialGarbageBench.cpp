// SPDX-License-Identifier: GPL-3.0-or-later
// Serial reads while the line sends garbage: random bytes, bursts of up to 4 KiB, partial frames
// (the start of an XA or XB reply), whole replies in the middle of noise and nothing at all, over
// a pty. Every read must end cleanly (finished, port closed, the next read can start), an XA
// reply may only be shown for a 32-byte chunk that passes its header and checksum test, and the
// event loop must not stall. Prints per read what came and what the exchange made of it.
//
//   serial_garbage_bench [ROUNDS]   (default 20 reads, XB and XA in turn)
#include "SerialExchange.h"
#include "SerialFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>

namespace {

using namespace p7;

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class GarbageLine : public QObject {
public:
    explicit GarbageLine(int master, std::uint32_t seed) : master_(master), random_(seed)
    {
        // Whatever the PC sends is read and dropped, as a module would.
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            char buf[512];
            while (::read(master_, buf, sizeof buf) > 0) {
            }
        });
        connect(&timer_, &QTimer::timeout, this, &GarbageLine::emitSome);
        timer_.setSingleShot(true);
    }
    void start() { emitSome(); }
    void stop() { timer_.stop(); }
    std::size_t bytesSent() const { return sent_; }

private:
    Bytes randomBytes(std::size_t n)
    {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(random_());
        return b;
    }

    Bytes validXaReply()
    {
        Bytes r = {SerLead, SerReadXA};
        const Bytes body = randomBytes(29);
        r.insert(r.end(), body.begin(), body.end());
        r.push_back(CheckSum(ByteView(r).subspan(2, 29)));
        return r;
    }

    void emitSome()
    {
        Bytes out;
        switch (random_() % 6) {
        case 0:  // a burst
            out = randomBytes(1 + random_() % 4096);
            break;
        case 1:  // the start of a reply, never finished
            out = random_() % 2 ? validXaReply() : randomBytes(XbReplyLen);
            out.resize(1 + random_() % (out.size() - 1));
            out[0] = SerLead;
            break;
        case 2:  // a whole XA reply alone
            out = validXaReply();
            break;
        case 3:  // a whole XB reply alone
            out = randomBytes(XbReplyLen);
            break;
        case 4:  // one byte, sometimes the acknowledgement
            out = {static_cast<std::uint8_t>(random_() % 2 ? SerAck : random_())};
            break;
        default:  // a few bytes
            out = randomBytes(1 + random_() % 40);
        }
        const ssize_t n = ::write(master_, out.data(), out.size());
        if (n > 0)
            sent_ += static_cast<std::size_t>(n);
        // Gaps shorter and longer than the 60 ms that ends a chunk.
        timer_.start(static_cast<int>(random_() % 120));
    }

    int master_;
    std::mt19937 random_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer timer_;
    std::size_t sent_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || !::ptsname(master)) {
        std::perror("serial_garbage_bench: pty");
        return 2;
    }
    const QString slave = QString::fromLocal8Bit(::ptsname(master));

    SerialExchange exchange;
    exchange.port().setPortName(slave);
    int chunks = 0, xa = 0, xaBad = 0, xb = 0, acks = 0, headerErrors = 0;
    std::size_t chunkBytes = 0;
    QByteArray lastChunk;
    QObject::connect(&exchange, &SerialExchange::chunkReceived, [&](const QByteArray& c) {
        ++chunks;
        chunkBytes += static_cast<std::size_t>(c.size());
        lastChunk = c;
    });
    QObject::connect(&exchange, &SerialExchange::xaReply, [&](const XaPageValues&) {
        ++xa;
        const ByteView v(reinterpret_cast<const std::uint8_t*>(lastChunk.constData()),
                         static_cast<std::size_t>(lastChunk.size()));
        if (!CheckXaReply(v))
            ++xaBad;
    });
    QObject::connect(&exchange, &SerialExchange::xbParams, [&](auto&&...) { ++xb; });
    QObject::connect(&exchange, &SerialExchange::acknowledged, [&] { ++acks; });
    QObject::connect(&exchange, &SerialExchange::logLine, [&](const SerialLogLine& line) {
        if (line.keys.contains("lang_DataHeadOrChkErr"))
            ++headerErrors;
    });

    // The event loop's longest pause, measured by a 5 ms timer: the wall time between two ticks
    // (which includes waiting for a core on a busy machine) and the CPU time this thread spent
    // between them (the work that kept the loop from its timers).
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, lastCpu = 0, worstStallNs = 0, worstBusyNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (lastTick) {
            worstStallNs = std::max(worstStallNs, now - lastTick - 5000000);
            worstBusyNs = std::max(worstBusyNs, cpu - lastCpu);
        }
        lastTick = now;
        lastCpu = cpu;
    });
    tick.start(5);

    GarbageLine line(master, 7);
    int unclean = 0;
    std::printf("read  model  wall-ms  chunks  bytes  xa-shown  xb-shown  acks  header-errors  port\n");
    for (int round = 1; round <= rounds; ++round) {
        chunks = xa = xb = acks = headerErrors = 0;
        chunkBytes = 0;
        const DevKind model = round % 2 ? KindXB : KindXA;
        QEventLoop loop;
        QObject::connect(&exchange, &SerialExchange::finished, &loop, &QEventLoop::quit);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        line.start();
        const bool started = exchange.read(model);
        guard.start(10000);
        if (started)
            loop.exec();
        line.stop();
        const bool closed = !exchange.port().ComOpened() && !exchange.busy();
        const bool clean = started && guard.isActive() && closed;
        if (!clean)
            ++unclean;
        std::printf("%4d  %5s  %7lld  %6d  %5zu  %8d  %8d  %4d  %13d  %s\n", round,
                    model == KindXB ? "XB" : "XA", static_cast<long long>(wall.elapsed()), chunks,
                    chunkBytes, xa, xb, acks, headerErrors, closed ? "closed" : "OPEN");
        QObject::disconnect(&exchange, &SerialExchange::finished, &loop, &QEventLoop::quit);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("garbage sent %zu bytes; XA replies shown from chunks that fail the check: %d\n",
                line.bytesSent(), xaBad);
    std::printf("longest event-loop stall %.1f ms wall, of which at most %.1f ms of work on this "
                "thread; peak RSS %.1f MiB\n",
                static_cast<double>(worstStallNs) / 1e6, static_cast<double>(worstBusyNs) / 1e6,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    const bool ok = unclean == 0 && xaBad == 0 && worstBusyNs <= 100000000;
    std::printf("%s\n", ok ? "every read ended cleanly with the port closed" : "TARGET MISSED");
    ::close(master);
    return ok ? 0 : 1;
}
