// SPDX-License-Identifier: GPL-3.0-or-later
// "p7ctl upgrade" meeting a module's error, an image that is no regular file or not the one
// expected, a request from another hardware address, and Ctrl+C before and after the first
// block, of one module or of a queue, against p7sim's boot loader in the network lab.
#include "CtlBootLoader.h"
#include "CtlProcess.h"
#include "LabFixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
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
    // The image's digest as sha256sum prints it.
    QString digest() const
    {
        QFile file(image);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                   : QString();
    }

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
        labtest::waitFor(300);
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
        labtest::waitFor(500);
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

// Why a module does not take the image, and which hardware address asked: told on standard
// error when it happens, the first also as the reason of the time-out and in the JSON.
TEST_F(CtlUpgradeLab, SaysWhyAModuleDoesNotTakeTheImageAndWhoAsked)
{
    struct Case {
        const char* name;
        QStringList moduleOptions;
        int exitCode;
        const char* verdict;
        const char* told;    // on standard error
        const char* reason;  // after the verdict, or empty
    };
    const Case cases[] = {
        {"another tag", {"--tag", "58423032"}, 4, "timed out",
         "Module 02 00 4C 00 00 01 asks with hardware tag XB02, the image is for 12 34 56 78: not answered.",
         "Upgrade time out! Module tag XB02, image tag 12 34 56 78."},
        {"another hardware address", {"--request-mac", "02004C0000AA"}, 5,
         "served to MAC 02 00 4C 00 00 AA, not the target",
         "Answered a request from hardware address 02 00 4C 00 00 AA (not the target's MAC).",
         "Image served to MAC 02 00 4C 00 00 AA, not the target."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootLoader module(image, dir.filePath("received.bin"), c.moduleOptions);
        ASSERT_TRUE(module.ready());
        const CtlRun run = upgrade({"--wait", "1500"}, image);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), c.verdict);
        EXPECT_EQ(run.err.count(QLatin1String(c.told)), 1) << run.err.toStdString();
        if (*c.reason) {
            EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
        }
    }
    BootLoader module(image, dir.filePath("received.bin"), {"--tag", "58423032"});
    ASSERT_TRUE(module.ready());
    const QJsonObject json = upgrade({"--json", "--wait", "1500"}, image).json().object();
    EXPECT_EQ(json.value("verdict").toString(), "timed out");
    EXPECT_TRUE(json.value("reason").toString().contains("hardware tag XB02"));
    EXPECT_EQ(json.value("notes").toArray().size(), 1);
}

// Before anything is sent the image is shown (size, hardware tag, SHA-256); --sha256 refuses
// another image, or a value that is no digest, with no module woken; the right digest, in any
// case and with colons, lets the upgrade go.
TEST_F(CtlUpgradeLab, ShowsTheImageAndRefusesAnotherDigestBeforeTheWake)
{
    const QString sha = digest();
    QString colons;
    for (int i = 0; i < sha.size(); i += 2)
        colons += (i ? ":" : "") + sha.mid(i, 2).toUpper();
    const QString other = QString(sha).replace(0, 1, sha[0] == '0' ? "1" : "0");
    struct Case {
        const char* name;
        QString given;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"another image's digest", other, 1, "no module was woken"},
        {"no digest", "12ab", 1, "is not a SHA-256 digest"},
        {"the image's, upper case with colons", colons, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootLoader module(image, dir.filePath("received.bin"), {});
        ASSERT_TRUE(module.ready());
        const CtlRun run = runCtl({"--lang", "en", "upgrade", "--ip", "10.77.1.10", "--mac", BootLoader::BootMac,
                                   "--file", image, "--sha256", c.given});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(run.out.trimmed(), "succeeded");
            EXPECT_TRUE(run.err.contains("Image " + image + ": 5004 bytes, hardware tag 12 34 56 78, SHA-256 " + sha))
                << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
            EXPECT_FALSE(module.waitForOutput("wake", 300));
        }
    }
    BootLoader module(image, dir.filePath("received.bin"), {});
    ASSERT_TRUE(module.ready());
    const CtlRun json = upgrade({"--json"}, image);
    EXPECT_EQ(json.exitCode, 0) << json.out.toStdString();
    EXPECT_EQ(json.json().object().value("image").toObject(),
              (QJsonObject{{"size", 5004}, {"tag", "12 34 56 78"}, {"sha256", sha}}));
}

// Ctrl+C during a queue leaves a result for every module, as a line or a JSON line: the one
// woken and given up is "cancelled", the one abandoned mid-transfer says how far it got, those
// not begun are "not started"; the exit status is the highest, an interrupt's.
TEST_F(CtlUpgradeLab, CtrlCDuringAQueueLeavesALineForEveryModule)
{
    const QString nobody = "02 00 4C 00 00 99", second = "02 00 4C 00 00 02", third = "02 00 4C 00 00 03";
    struct Case {
        const char* name;
        QStringList moduleOptions;
        QStringList modules;  // IP, MAC, ...
        const char* before;   // what the module prints before the first Ctrl+C; empty: a pause
        int presses;
        QStringList lines;    // "verdict" of each module, in order
        QStringList jsonVerdicts;
    };
    const Case cases[] = {
        {"while the first is searched", {}, {"10.77.1.20", nobody, "10.77.1.10", BootLoader::BootMac, "10.77.1.11", second},
         "", 1, {"cancelled", "not started", "not started"}, {"cancelled", "not started", "not started"}},
        {"mid-transfer", {"--fault", "no-ack"}, {"10.77.1.10", BootLoader::BootMac, "10.77.1.11", second, "10.77.1.12", third},
         "data 1 ", 2, {"abandoned after 1 of 10 blocks", "not started", "not started"},
         {"abandoned", "not started", "not started"}},
    };
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (json ? ", json" : ", text"));
            BootLoader module(image, dir.filePath("received.bin"), c.moduleOptions);
            ASSERT_TRUE(module.ready());
            QStringList args{"--config-dir", ctlConfigDir(), "--lang", "en", "upgrade", "--file", image};
            if (json)
                args << "--json";
            for (int i = 0; i < c.modules.size(); i += 2)
                args << "--ip" << c.modules[i] << "--mac" << c.modules[i + 1];
            QProcess ctl;
            ctl.start(P7CTL_PATH, args);
            ASSERT_TRUE(ctl.waitForStarted(5000));
            if (*c.before)
                ASSERT_TRUE(module.waitForOutput(c.before, 10000));
            else
                labtest::waitFor(500);
            for (int i = 0; i < c.presses; ++i) {
                interrupt(ctl);
                if (i + 1 < c.presses) {
                    EXPECT_FALSE(ctl.waitForFinished(500));
                }
            }
            ASSERT_TRUE(ctl.waitForFinished(5000));
            EXPECT_EQ(ctl.exitCode(), 130);
            const QStringList out = QString::fromUtf8(ctl.readAllStandardOutput()).trimmed().split('\n');
            ASSERT_EQ(out.size(), c.lines.size()) << out.join('\n').toStdString();
            for (int i = 0; i < out.size(); ++i) {
                const QString ip = c.modules[2 * i], mac = c.modules[2 * i + 1];
                if (!json) {
                    EXPECT_EQ(out[i], ip + " " + mac + " " + c.lines[i]);
                    continue;
                }
                const QJsonObject o = QJsonDocument::fromJson(out[i].toUtf8()).object();
                EXPECT_EQ(o.value("ip").toString(), ip);
                EXPECT_EQ(o.value("verdict").toString(), c.jsonVerdicts[i]) << out[i].toStdString();
                EXPECT_EQ(o.value("exit").toInt(), 130);
                EXPECT_EQ(o.value("image").toObject().value("size").toInt(), 5004);
                if (c.jsonVerdicts[i] == QLatin1String("abandoned")) {
                    EXPECT_EQ(o.value("blocksSent").toInt(), 1);
                    EXPECT_EQ(o.value("blocks").toInt(), 10);
                }
            }
        }
    }
}
