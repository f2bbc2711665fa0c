// SPDX-License-Identifier: GPL-3.0-or-later
// "p7ctl upgrade" meeting a module's error, an image that is no regular file, and Ctrl+C before
// and after the first block, against p7sim's boot loader in the network lab.
#include "CtlBootLoader.h"
#include "CtlProcess.h"
#include "LabFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace ctltest;

namespace {

class CtlUpgradeLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath("fw.bin");
        QFile file(image);
        QByteArray bytes("\x12\x34\x56\x78", 4);
        bytes.append(QByteArray(5000, '\x3C'));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    static CtlRun upgrade(const QStringList& before, const QString& file, const QString& mac = BootLoader::BootMac)
    {
        return runCtl(QStringList{"--lang", "en"} + before +
                      QStringList{"upgrade", "--ip", "10.77.1.10", "--mac", mac, "--file", file});
    }
    // p7ctl upgrade running on its own, for the test to interrupt.
    void start(QProcess& ctl, const QString& mac, const QStringList& before = {})
    {
        ctl.start(P7CTL_PATH, QStringList{"--config-dir", ctlConfigDir(), "--lang", "en"} + before +
                                  QStringList{"upgrade", "--ip", "10.77.1.10", "--mac", mac, "--file", image});
        ASSERT_TRUE(ctl.waitForStarted(5000));
    }
    static void interrupt(QProcess& ctl) { ::kill(static_cast<pid_t>(ctl.processId()), SIGINT); }

    QTemporaryDir dir;
    QString image;
};

}  // namespace

// The module's ERROR ends the upgrade at once: the failed verdict with the module's code and
// text, on standard error and in the JSON; no block goes out after it.
TEST_F(CtlUpgradeLab, TheModulesErrorEndsTheUpgradeWithItsCodeAndText)
{
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        BootLoader module(image, dir.filePath("received.bin"), {"--fault", "error=3"});
        ASSERT_TRUE(module.ready());
        const CtlRun run = upgrade(json ? QStringList{"--json"} : QStringList{}, image);
        EXPECT_EQ(run.exitCode, 5) << run.err.toStdString();
        if (json) {
            const QJsonObject o = run.json().object();
            EXPECT_EQ(o.value("verdict").toString(), "failed");
            EXPECT_EQ(o.value("exit").toInt(), 5);
            EXPECT_EQ(o.value("moduleError").toObject(), (QJsonObject{{"code", 3}, {"message", "Disk full"}}));
            EXPECT_TRUE(o.value("error").toString().contains("Module error 3: Disk full"));
        } else {
            EXPECT_EQ(run.out.trimmed(), "failed");
            EXPECT_TRUE(run.err.contains("The module reported error 3: Disk full")) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("Upgrade failed! Module error 3: Disk full")) << run.err.toStdString();
        }
        ASSERT_TRUE(module.waitForOutput("sent-error 3", 2000));
        labtest::settle(300);
        module.waitForOutput("", 0);
        EXPECT_EQ(module.seen().count("data 3 "), 1) << module.seen().toStdString();
        EXPECT_FALSE(module.seen().contains("data 4 "));
    }
}

// A named pipe as the image is refused with its path before any module is woken; p7ctl does not
// wait for a writer.
TEST_F(CtlUpgradeLab, AnImageThatIsNoRegularFileIsRefusedBeforeTheWake)
{
    const QString pipe = dir.filePath("pipe.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    BootLoader module(image, dir.filePath("received.bin"), {});
    ASSERT_TRUE(module.ready());
    const CtlRun run = upgrade({}, pipe);
    EXPECT_EQ(run.exitCode, 6) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "failed");
    EXPECT_TRUE(run.err.contains(QStringLiteral("The image \"%1\" is a named pipe, not a regular file").arg(pipe)))
        << run.err.toStdString();
    const CtlRun json = upgrade({"--json"}, pipe);
    EXPECT_TRUE(json.json().object().value("reason").toString().contains(pipe)) << json.out.toStdString();
    EXPECT_FALSE(module.waitForOutput("wake", 300));
}

// Before the first block Ctrl+C gives up at once (exit 130); after it, only a second Ctrl+C
// leaves the module mid-transfer.
TEST_F(CtlUpgradeLab, CtrlCCancelsBeforeTheFirstBlockAndAsksAgainAfterIt)
{
    {
        QProcess ctl;
        start(ctl, "02 00 4C 00 00 99");  // no module asks: the search would wait 10 s
        labtest::settle(500);
        QElapsedTimer clock;
        clock.start();
        interrupt(ctl);
        ASSERT_TRUE(ctl.waitForFinished(3000));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(ctl.exitCode(), 130);
        EXPECT_EQ(QString::fromUtf8(ctl.readAllStandardOutput()).trimmed(), "cancelled");
        EXPECT_TRUE(QString::fromUtf8(ctl.readAllStandardError()).contains("Upgrade cancelled"));
    }
    BootLoader module(image, dir.filePath("received.bin"), {"--fault", "no-ack"});
    ASSERT_TRUE(module.ready());
    QProcess ctl;
    start(ctl, BootLoader::BootMac);
    ASSERT_TRUE(module.waitForOutput("data 1 ", 10000));
    interrupt(ctl);
    EXPECT_FALSE(ctl.waitForFinished(700));
    EXPECT_TRUE(QString::fromUtf8(ctl.readAllStandardError()).contains("press Ctrl+C again"));
    interrupt(ctl);
    ASSERT_TRUE(ctl.waitForFinished(3000));
    EXPECT_EQ(ctl.exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(ctl.readAllStandardError()).contains("abandoned mid-transfer"));
}
