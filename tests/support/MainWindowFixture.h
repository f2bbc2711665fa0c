// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows on their own engine objects and their own settings folder, for the
// window tests, the window benchmarks and p7pictures (free of the test framework for them).
#pragma once

#include "DeviceMenu.h"
#include "LogPane.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "SerialTab.h"
#include "ProgramWindows.h"
#include "SerialExchange.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"
#include "Unit_Main.h"
#include "Unit_Udp.h"
#include "UpgradeEngine.h"
#include "WindowParts.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace uitest {

class MainWindowFixture {
public:
    // settingsText: the P7Cfg.ini to start from; English unless it says otherwise. With demo the
    // windows work against that demo's simulated modules.
    explicit MainWindowFixture(const QByteArray& settingsText = "[System]\r\nLanguage=0\r\n",
                               const std::optional<p7::DemoInfo>& demo = std::nullopt)
    {
        dirs.Files = dir.path().toStdString();
        dirs.KeyFolder = dir.path().toStdString();
        QFile ini(dir.filePath("P7Cfg.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(settingsText);
        ini.close();
        cfg = std::make_unique<p7::TCfgFile>(p7::TCfgFile::InFolders(dirs));
        windows = std::make_unique<p7::ProgramWindows>(p7::MainParts{&udp, &serial, cfg.get(), dirs, demo},
                                                       upgrade);
        window = &windows->main();
    }

    ~MainWindowFixture()
    {
        windows.reset();
        p7::FreeAppLang();
    }

    // The three parameter pages, built as when each is first shown, for a test that reaches a
    // page's controls before any read filled it.
    void buildPages()
    {
        paramPane(*window)->xaPage();
        paramPane(*window)->xbPage();
        paramPane(*window)->xcPage();
    }

    // Every operation-log line, after the queued ones were written.
    QStringList opLines() const { return linesOf(logs(*window)->operationLog()); }
    QStringList hexLines() const { return linesOf(logs(*window)->dataStreamLog()); }

    static QStringList linesOf(p7::LogView* view)
    {
        view->flush();
        QStringList lines;
        for (int i = 0; i < view->lineCount(); ++i)
            lines << view->lineText(i);
        return lines;
    }

    QTemporaryDir dir;
    p7::TConfigDirs dirs;
    p7::TUdpSvr udp;
    p7::SerialExchange serial;
    std::unique_ptr<p7::TCfgFile> cfg;
    p7::UpgradeEngine upgrade;
    std::unique_ptr<p7::ProgramWindows> windows;
    p7::TFrm_Main* window = nullptr;
};

}  // namespace uitest
