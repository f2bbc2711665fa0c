// SPDX-License-Identifier: GPL-3.0-or-later
// p7config: the desktop program. Creates the engine and the windows, in the order main window,
// About box, credentials dialog, upgrade window, and runs until the main window closes. With
// --demo it first starts the simulated modules and opens the windows once they answer.
#include "ChangeHistory.h"
#include "DemoProcess.h"
#include "ProgramStyle.h"
#include "ProgramWindows.h"
#include "QtPath.h"
#include "SerialExchange.h"
#include "SignalPipe.h"
#include "SingleInstance.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"
#include "Unit_Main.h"
#include "Unit_Udp.h"
#include "Unit_Version.h"
#include "UpgradeEngine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// Without a display the toolkit would abort with a message about plugins; say what to do.
bool displayMissing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

const QCommandLineOption& demoOption()
{
    static const QCommandLineOption option(
        QStringLiteral("demo"),
        QStringLiteral("Shows the program with simulated modules (p7sim demo) on loopback addresses "
                       "of this computer: no hardware, no root. Its settings are kept apart, in "
                       "demo/ of the settings folder (or in --config-dir)."));
    return option;
}

void describeArguments(QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("p7config"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(p7::GetVersionText()));
    parser.setApplicationDescription("Finds and configures series X serial-to-Ethernet modules.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(p7::ConfigDirOption());
    parser.addOption(demoOption());
}

// --help and --version need no window: they are answered before the toolkit looks for a
// display, so they work on a terminal without one. Anything else waits for the toolkit, which
// takes its own options (-platform, -style...) out of the arguments first.
void answerHelpOrVersion(int argc, char** argv)
{
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        // With a display, --help-all waits for the toolkit, which adds its own options to the list.
        asked = a == "-h" || a == "--help" || a == "-v" || a == "--version" ||
                (a == "--help-all" && displayMissing());
    }
    if (!asked)
        return;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    describeArguments(parser);
    (void)parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();  // exits
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);  // exits
}

// The demo keeps its settings and language file apart, so it never changes the real ones.
std::optional<p7::TConfigDirs> demoFolders(p7::TConfigDirs dirs, std::string& error)
{
    const QString folder = p7::ToQtPath(dirs.Files) + QStringLiteral("/demo");
    if (!QDir().mkpath(folder)) {
        error = "cannot create the folder " + folder.toStdString();
        return std::nullopt;
    }
    dirs.Files = p7::FromQtPath(folder);
    return dirs;
}

}  // namespace

int main(int argc, char** argv)
{
    answerHelpOrVersion(argc, argv);
    if (displayMissing()) {
        std::fputs("p7config: no display to show the window on (DISPLAY is not set): run it as "
                   "\"xvfb-run -a p7config\", or use p7ctl on a machine without a desktop.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // The installed desktop entry and icon; Wayland ties the window to its entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("p7config"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("p7config")));

    QCommandLineParser parser;
    describeArguments(parser);
    parser.process(app);
    const bool demo = parser.isSet(demoOption());

    std::string error;
    auto dirs = p7::ResolveConfigDirs(parser.value(p7::ConfigDirOption()), error);
    if (dirs && demo && !parser.isSet(p7::ConfigDirOption()))
        dirs = demoFolders(*dirs, error);
    if (!dirs) {
        std::fprintf(stderr, "p7config: %s\n", error.c_str());
        return 1;
    }

    p7::SingleInstance guard(p7::InstanceKey(p7::ToQtPath(dirs->Files)));
    if (!guard.acquire()) {
        guard.notifyFirst();
        return 0;
    }

    // Every change to a module leaves its line; the demo's apart from the real modules'.
    p7::history::setUp(QStringLiteral("p7config"), p7::history::defaultPath(parser.value(p7::ConfigDirOption()), demo));
    p7::UseProgramFont();
    p7::TUdpSvr udp;
    p7::SerialExchange serial;
    p7::TCfgFile cfg = p7::TCfgFile::InFolders(*dirs);
    p7::UpgradeEngine upgrade;
    std::unique_ptr<p7::ProgramWindows> windows;
    // A session that ends (SIGTERM, SIGHUP) or Ctrl+C in the terminal closes the window as File >
    // Quit does, on the event loop, so that the settings are saved; then the program ends, also
    // when a dialog is still open or the demo's window never came. Caught before the windows
    // are made: a signal that comes meanwhile waits for the event loop.
    const bool caught = p7::CatchStopSignals(
        &app, {p7::StopSignal::Terminate, p7::StopSignal::HangUp, p7::StopSignal::Interrupt},
        [&windows](p7::StopSignal) {
            if (windows)
                windows->main().close();
            QCoreApplication::quit();
        });
    if (!caught)
        std::fputs("p7config: cannot catch the stop signals: ending the session loses the settings\n", stderr);
    auto openWindows = [&](const std::optional<p7::DemoInfo>& demoInfo) {
        windows = std::make_unique<p7::ProgramWindows>(p7::MainParts{&udp, &serial, &cfg, *dirs, demoInfo},
                                                       upgrade);
        p7::TFrm_Main* mainWindow = &windows->main();
        QObject::connect(&guard, &p7::SingleInstance::activationRequested, mainWindow,
                         [mainWindow] { p7::RaiseProgram(mainWindow); });
        mainWindow->show();
    };

    // The demo's modules first; the windows open once they answer.
    std::unique_ptr<p7::DemoProcess> demoProcess;
    if (demo) {
        demoProcess = std::make_unique<p7::DemoProcess>(p7::DemoProcess::defaultSimProgram());
        QObject::connect(demoProcess.get(), &p7::DemoProcess::ready, &app,
                         [&](const p7::DemoInfo& info) { openWindows(info); });
        QObject::connect(demoProcess.get(), &p7::DemoProcess::failed, &app, [](const QString& reason) {
            std::fprintf(stderr, "p7config: the demo could not start: %s\n", qPrintable(reason));
            QCoreApplication::exit(1);
        });
        QObject::connect(demoProcess.get(), &p7::DemoProcess::ended, &app, [](const QString& reason) {
            std::fprintf(stderr, "p7config: the demo's simulated modules are gone: %s\n", qPrintable(reason));
        });
        // From the event loop, so that a failure to start can end it.
        QTimer::singleShot(0, demoProcess.get(), &p7::DemoProcess::start);
    } else {
        openWindows(std::nullopt);
    }
    const int status = QApplication::exec();
    demoProcess.reset();
    p7::FreeAppLang();
    return status;
}
