// SPDX-License-Identifier: GPL-3.0-or-later
// One copy per user and settings folder: a second start raises the first and ends with status 0;
// a lock left by a killed copy does not stop the next start.
#include "SingleInstance.h"
#include "UiTestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace p7;

namespace {

QString guardFile(const QString& key, const char* suffix)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(key + suffix);
}

}  // namespace

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEndsWithStatusZero)
{
    QTemporaryDir folder;
    SingleInstance first(InstanceKey(folder.path()));
    ASSERT_TRUE(first.acquire());
    QMainWindow window;
    window.show();
    window.showMinimized();
    QObject::connect(&first, &SingleInstance::activationRequested, &window,
                     [&window] { RaiseProgram(&window); });
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    // The real program, started for the same settings folder.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(P7CONFIG_PATH, {"--config-dir", folder.path()});
    ASSERT_TRUE(uitest::waitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(uitest::waitFor([&] { return raised.count() == 1; }));
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());

    // Another settings folder is another program.
    QTemporaryDir other;
    SingleInstance elsewhere(InstanceKey(other.path()));
    EXPECT_TRUE(elsewhere.acquire());
}

TEST(SingleInstance, ALockLeftByAKilledCopyIsTakenOver)
{
    QTemporaryDir folder;
    const QString key = InstanceKey(folder.path());
    // A running copy, killed without a chance to clean up: its lock file and socket stay.
    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    killed.setProcessEnvironment(env);
    killed.start(P7CONFIG_PATH, {"--config-dir", folder.path()});
    ASSERT_TRUE(uitest::waitFor([&] { return QFile::exists(guardFile(key, ".sock")); }, 15000));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished());
    ASSERT_TRUE(QFile::exists(guardFile(key, ".lock")));

    SingleInstance next(key);
    EXPECT_TRUE(next.acquire());
    SingleInstance another(key);
    EXPECT_FALSE(another.acquire());
}
