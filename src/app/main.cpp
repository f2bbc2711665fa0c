// p7config: the desktop program. Creates the engine and the windows, in the order main window,
// About box, credentials dialog, upgrade window, and runs until the main window closes.
#include "ProgramStyle.h"
#include "ProgramWindows.h"
#include "QtPath.h"
#include "SerialExchange.h"
#include "SingleInstance.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"
#include "Unit_Main.h"
#include "Unit_Udp.h"
#include "UpgradeEngine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>

namespace {

// Without a display the toolkit would abort with a message about plugins; say what to do.
bool displayMissing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    if (displayMissing()) {
        std::fputs("p7config: no display to show the window on (DISPLAY is not set): run it as "
                   "\"xvfb-run -a p7config\", or use p7ctl on a machine without a desktop.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("p7config");
    // The installed desktop entry and icon; Wayland ties the window to its entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("p7config"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("p7config")));

    QCommandLineParser parser;
    parser.setApplicationDescription("Finds and configures series X serial-to-Ethernet modules.");
    parser.addHelpOption();
    parser.addOption(p7::ConfigDirOption());
    parser.process(app);

    std::string error;
    const auto dirs = p7::ResolveConfigDirs(parser.value(p7::ConfigDirOption()), error);
    if (!dirs) {
        std::fprintf(stderr, "p7config: %s\n", error.c_str());
        return 1;
    }

    p7::SingleInstance guard(p7::InstanceKey(p7::ToQtPath(dirs->Files)));
    if (!guard.acquire()) {
        guard.notifyFirst();
        return 0;
    }

    p7::UseProgramFont();
    p7::TUdpSvr udp;
    p7::SerialExchange serial;
    p7::TCfgFile cfg = p7::TCfgFile::InFolders(*dirs);
    p7::UpgradeEngine upgrade;
    p7::ProgramWindows windows({&udp, &serial, &cfg, *dirs}, upgrade);
    p7::TFrm_Main& mainWindow = windows.main();
    QObject::connect(&guard, &p7::SingleInstance::activationRequested, &mainWindow,
                     [&mainWindow] { p7::RaiseProgram(&mainWindow); });
    mainWindow.show();
    const int status = QApplication::exec();
    p7::FreeAppLang();
    return status;
}
