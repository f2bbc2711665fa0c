// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop session that ends takes the program down with SIGTERM or SIGHUP (a terminal with
// Ctrl+C): the window closes as by File > Quit, so the settings are saved, and the program ends
// with status 0.
#include "UiTestSupport.h"
#include "Unit_Ini.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

using namespace p7;

TEST(ProgramEnd, StopSignalsCloseTheWindowAndKeepTheSettings)
{
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString ini = folder.filePath(QString::fromLatin1(SettingsFileName));
        {
            // English and no hover help, as chosen in an earlier run; no login kept yet.
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[System]\r\nLanguage=0\r\nRealTimeHelp=0\r\n");
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(P7CONFIG_PATH, {"--config-dir", folder.path()});
        // The language file is written while the window is made, after the signals are caught.
        ASSERT_TRUE(uitest::waitFor([&] { return QFile::exists(folder.filePath("P7Lang.txt")); }, 15000))
            << program.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.number), 0);
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

        QFile saved(ini);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // Keys the window writes only when it closes.
        for (const char* key : {"XNum=", "UserName=", "Password=", "UpgradeIP="})
            EXPECT_TRUE(text.contains(key)) << key << " not in:\n" << text.toStdString();
        const TSettings settings = TCfgFile::InFolders({folder.path().toStdString(), folder.path().toStdString()})
                                       .LoadSettings();
        EXPECT_FALSE(settings.Language);
        EXPECT_FALSE(settings.RealTimeHelp);
        EXPECT_TRUE(settings.LoginStored);
    }
}
