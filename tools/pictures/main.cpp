// SPDX-License-Identifier: GPL-3.0-or-later
// p7pictures: pictures of every window of p7config in English and in Chinese, taken on the
// demo's simulated modules, as PNG files in a folder. Every picture waits for the state it
// shows; a state not reached in time ends the program with the reason and status 1.
#include "PictureTour.h"

#include "DemoProcess.h"
#include "ProgramStyle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("p7pictures"));
    // The tour closes its windows and opens new ones on the way.
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Takes pictures of every window of p7config, in English and in Chinese, on "
                       "simulated modules (p7sim demo on loopback addresses, an XA module on a pty)."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"),
                                       QStringLiteral("The p7sim program (default: beside this one, "
                                                      "else on the PATH)."),
                                       QStringLiteral("path"));
    parser.addOption(simOption);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the PNG files go."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("p7pictures: name one folder for the pictures (see --help)\n", stderr);
        return 1;
    }
    const QString folder = parser.positionalArguments().first();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "p7pictures: cannot create the folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString sim = parser.isSet(simOption) ? parser.value(simOption) : p7::DemoProcess::defaultSimProgram();
    if (sim.isEmpty()) {
        std::fputs("p7pictures: p7sim was not found beside the program or on the PATH (give --sim)\n", stderr);
        return 1;
    }

    p7::UseProgramFont();
    pictures::PictureTour tour(sim, QDir(folder));
    bool over = false;
    QObject::connect(&tour, &pictures::PictureTour::finished, &app, [&](bool ok, const QString& error) {
        over = true;
        for (const QString& file : tour.written())
            std::printf("%s\n", qPrintable(file));
        if (!ok)
            std::fprintf(stderr, "p7pictures: %s\n", qPrintable(error));
        QCoreApplication::exit(ok ? 0 : 1);
    });
    QTimer::singleShot(0, &tour, &pictures::PictureTour::start);
    const int status = QApplication::exec();
    if (!over) {
        std::fputs("p7pictures: the event loop ended before the last picture\n", stderr);
        return 1;
    }
    return status;
}
