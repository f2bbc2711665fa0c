// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade_window_bench_serve [--engine-only] LOCAL_IP TARGET_IP MAC IMAGE: one upgrade attempt
// with the engine's default timings, started from the upgrade window's Program button with the
// window shown (offscreen unless QT_QPA_PLATFORM says otherwise) and its status line and progress
// bar painted as they change; with --engine-only the same process starts the engine directly and
// shows nothing. Prints "ready" once the endpoints are bound, then the verdict, the CPU time this
// process used from "ready" to the verdict and what the window showed; the exit status is 0 only
// for success.
#include "ProgramStyle.h"
#include "Unit_AppLang.h"
#include "UpgradeEngine.h"
#include "frmUpgrade.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// Counts the paints of a widget, to show that the window was drawn during the transfer.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// User and system CPU time of this process so far, in milliseconds.
struct Cpu {
    double user = 0;
    double system = 0;
    static Cpu now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        return {ms(usage.ru_utime), ms(usage.ru_stime)};
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool engineOnly = args.removeAll(QStringLiteral("--engine-only")) > 0;
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: upgrade_window_bench_serve [--engine-only] LOCAL_IP TARGET_IP MAC IMAGE\n");
        return 2;
    }
    p7::UseProgramFont();
    p7::InitBuiltInAppLang();
    QTemporaryDir dir;  // no settings file: empty fields, then the target from the command line
    const p7::TCfgFile settings(dir.filePath("P7Cfg.ini").toStdString(), dir.filePath("key").toStdString());

    p7::UpgradeEngine engine;
    std::unique_ptr<p7::Tfrm_Upgrade> window;
    QLabel* status = nullptr;
    PaintCounter statusPaints, progressPaints;
    int highest = 0;
    if (!engineOnly) {
        window = std::make_unique<p7::Tfrm_Upgrade>(engine, settings);
        window->setLocalIP(args[1]);
        window->setTarget(args[2], args[3]);
        window->findChild<QLineEdit*>("edt_BinFileName")->setText(args[4]);
        status = window->findChild<QLabel*>("lbl_Info");
        auto* progress = window->findChild<QProgressBar*>("pb1");
        status->installEventFilter(&statusPaints);
        progress->installEventFilter(&progressPaints);
        QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) { highest = std::max(highest, value); });
    }
    QObject::connect(&engine, &p7::UpgradeEngine::detailChanged, [](const QString& text) {
        if (!text.isEmpty())
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });
    Cpu atReady;
    QObject::connect(&engine, &p7::UpgradeEngine::finished, [&](p7::UpgradeVerdict verdict) {
        const Cpu end = Cpu::now();
        const bool succeeded = verdict == p7::UpgradeVerdict::Succeeded;
        // Most of the system time is the kernel moving datagrams, the same with or without the
        // window; the user time is where the window's work shows.
        std::printf("%s, %d resends, CPU user %.0f ms system %.0f ms", succeeded ? "succeeded" : "not succeeded",
                    engine.retryCount(), end.user - atReady.user, end.system - atReady.system);
        if (window)
            std::printf(", progress reached %d, %d status and %d progress paints, status \"%s\"", highest,
                        statusPaints.paints, progressPaints.paints, status->text().trimmed().toUtf8().constData());
        std::printf("\n");
        std::fflush(stdout);
        QCoreApplication::exit(succeeded && (!window || highest == 100) ? 0 : 1);
    });

    // As a user would: the window is on screen, painted once, before Program is pressed.
    const auto startAttempt = [&] {
        if (window) {
            window->findChild<QPushButton*>("btn_Program")->click();
        } else {
            engine.setLocalIP(args[1]);
            engine.start({args[2], args[3], args[4]});
        }
        if (!engine.running()) {
            std::fprintf(stderr, "upgrade_window_bench_serve: the attempt did not start\n");
            QCoreApplication::exit(1);
            return;
        }
        atReady = Cpu::now();
        std::printf("ready\n");
        std::fflush(stdout);
    };
    PaintCounter windowPaints;
    QTimer painted;
    if (window) {
        window->installEventFilter(&windowPaints);
        window->showModal();
        QObject::connect(&painted, &QTimer::timeout, [&] {
            if (windowPaints.paints > 0 && statusPaints.paints > 0 && progressPaints.paints > 0) {
                painted.stop();
                statusPaints.paints = progressPaints.paints = 0;
                startAttempt();
            }
        });
        painted.start(5);
    } else {
        QTimer::singleShot(0, startAttempt);
    }
    return QCoreApplication::exec();
}
