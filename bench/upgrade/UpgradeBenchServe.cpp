// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade_bench_serve LOCAL_IP TARGET_IP MAC IMAGE: one upgrade attempt with the engine's
// default timings. Prints "ready" once the endpoints are bound, then the verdict; the exit
// status is 0 only for success.
#include "UpgradeEngine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: upgrade_bench_serve LOCAL_IP TARGET_IP MAC IMAGE\n");
        return 2;
    }
    p7::UpgradeEngine engine;
    engine.setLocalIP(args[1]);
    QObject::connect(&engine, &p7::UpgradeEngine::detailChanged, [](const QString& text) {
        if (!text.isEmpty())
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });
    QObject::connect(&engine, &p7::UpgradeEngine::finished, [&engine](p7::UpgradeVerdict verdict) {
        const bool ok = verdict == p7::UpgradeVerdict::Succeeded;
        std::printf("%s, %d resends\n", ok ? "succeeded" : "not succeeded", engine.retryCount());
        std::fflush(stdout);
        QCoreApplication::exit(ok ? 0 : 1);
    });
    if (engine.start({args[2], args[3], args[4]}) != p7::UpgradeStart::Started) {
        std::fprintf(stderr, "upgrade_bench_serve: the attempt did not start\n");
        return 1;
    }
    if (!engine.running())
        return 1;  // failed at once; the reason is on stderr
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
