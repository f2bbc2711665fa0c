// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade_parallel_bench LOCAL_IP FIRST_HOST COUNT IMAGE OUT_DIR PARALLEL...: COUNT modules
// (10.77.1.FIRST_HOST up, MAC 02 00 4C 00 02 nn, each played by its own p7sim boot loader that
// writes OUT_DIR/received-nn.bin) upgraded by one UpgradeQueue, once per parallelism given: a
// canary, then waves of N. For each run: the wall time, this process's CPU time, the waves, one
// module's transfer (the canary's), and whether every module got the image byte for byte. Exit
// status 0 only when every module of every run did.
#include "UpgradeQueue.h"

#include "TestModules.h"
#include "Unit_Public.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

QString macOf(int n)
{
    return QStringLiteral("02 00 4C 00 02 %1").arg(n, 2, 16, QChar('0')).toUpper();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Bench {
    QString local;
    int firstHost = 0;
    int count = 0;
    QString image, outDir;
    QList<int> parallels;
    QByteArray firmware;
    bool allExact = true;

    QString out(int n) const { return QDir(outDir).filePath(QStringLiteral("received-%1.bin").arg(n, 2, 10, QChar('0'))); }

    void runNext()
    {
        if (parallels.isEmpty()) {
            QCoreApplication::exit(allExact ? 0 : 1);
            return;
        }
        const int parallel = parallels.takeFirst();
        for (int n = 1; n <= count; ++n)
            QFile::remove(out(n));
        std::vector<p7::Module> targets;
        for (int n = 1; n <= count; ++n)
            targets.push_back(p7test::moduleAt(QStringLiteral("10.77.1.%1").arg(firstHost + n - 1), macOf(n), p7::KindXB, local));
        auto* queue = new p7::UpgradeQueue(std::move(targets), image);
        queue->setLocalIP(local);
        p7::UpgradeWaves waves = p7::UpgradeWaves::defaults();
        waves.parallel = parallel;
        queue->setWaves(waves);
        auto wall = std::make_shared<QElapsedTimer>();
        auto canary = std::make_shared<qint64>(0);
        auto waveCount = std::make_shared<int>(0);
        const std::clock_t cpu = std::clock();
        QObject::connect(queue, &p7::UpgradeQueue::waveStarted, queue, [waveCount](int, const std::vector<int>&) { ++*waveCount; });
        QObject::connect(queue, &p7::BatchSource::itemFinished, queue, [wall, canary](int index) {
            if (index == 0)
                *canary = wall->elapsed();
        });
        QObject::connect(queue, &p7::BatchSource::finished, queue, [this, queue, wall, canary, waveCount, cpu, parallel] {
            const qint64 ms = wall->elapsed();
            const double cpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC;
            int done = 0, exact = 0;
            for (int n = 1; n <= count; ++n) {
                done += queue->items()[std::size_t(n - 1)].outcome == p7::BatchOutcome::Done;
                exact += readAll(out(n)) == firmware;
            }
            allExact = allExact && exact == count;
            std::printf("parallel %d: %d modules in %lld ms, CPU %.0f ms, %d waves, canary %lld ms, "
                        "%d succeeded, %d images byte-exact\n",
                        parallel, count, static_cast<long long>(ms), cpuMs, *waveCount, static_cast<long long>(*canary),
                        done, exact);
            std::fflush(stdout);
            queue->deleteLater();
            // The boot loaders linger after a transfer before they take the next wake.
            QTimer::singleShot(1500, [this] { runNext(); });
        });
        wall->start();
        queue->start();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 7) {
        std::fprintf(stderr, "usage: upgrade_parallel_bench LOCAL_IP FIRST_HOST COUNT IMAGE OUT_DIR PARALLEL...\n");
        return 2;
    }
    Bench bench;
    bench.local = args[1];
    bench.firstHost = args[2].toInt();
    bench.count = args[3].toInt();
    bench.image = args[4];
    bench.outDir = args[5];
    for (int i = 6; i < args.size(); ++i)
        bench.parallels << args[i].toInt();
    bench.firmware = readAll(bench.image).mid(4);
    if (bench.count < 1 || bench.count > 99 || bench.firmware.isEmpty()) {
        std::fprintf(stderr, "upgrade_parallel_bench: 1 to 99 modules and a readable image\n");
        return 2;
    }
    QTimer::singleShot(0, [&bench] { bench.runNext(); });
    return QCoreApplication::exec();
}
