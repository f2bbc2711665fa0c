// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade_image_bench [ROUNDS]: reads and hashes the largest image an attempt takes (32 MiB,
// random bytes) ROUNDS times, as Program and the upgrade window's image line do on the event
// loop. Prints the wall time of each round, their median and the process's peak memory; exit
// status 1 when the median passes the target (a click that freezes the window for longer is
// noticed) or the memory grows beyond two copies of the image.
#include "UpgradeImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 TargetMedianMs = 1000;

long peakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    QTemporaryDir dir;
    const QString path = dir.filePath("image.bin");
    {
        // In pieces, so that writing it does not count in the peak memory of reading it; 1 KiB
        // short of 32 MiB, the most blocks a 16-bit number reaches.
        QFile file(path);
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        bool written = file.open(QIODevice::WriteOnly);
        for (qint64 left = p7::MaxImageBytes - 1024; written && left > 0; left -= piece.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(piece.data()), piece.size() / 4);
            written = file.write(piece.constData(), std::min<qint64>(left, piece.size())) > 0;
        }
        if (!written) {
            std::fprintf(stderr, "upgrade_image_bench: cannot write %s\n", qPrintable(path));
            return 2;
        }
    }
    const long before = peakKiB();
    std::vector<qint64> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const p7::ImageLoad load = p7::loadUpgradeImage(path);
        times.push_back(clock.elapsed());
        if (!load.ok()) {
            std::fprintf(stderr, "upgrade_image_bench: %s\n", qPrintable(load.error));
            return 2;
        }
        std::printf("round %d: %lld ms, %s\n", i + 1, static_cast<long long>(times.back()),
                    qPrintable(p7::imageIdentityText(*load.image, false)));
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times[times.size() / 2];
    const long grown = peakKiB() - before;
    std::printf("median %lld ms (%lld-%lld), peak memory +%ld KiB\n", static_cast<long long>(median),
                static_cast<long long>(times.front()), static_cast<long long>(times.back()), grown);
    return median <= TargetMedianMs && grown <= 2 * p7::MaxImageBytes / 1024 ? 0 : 1;
}
