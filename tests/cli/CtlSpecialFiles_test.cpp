// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl named a file that is no file (a named pipe without a writer, a link to /dev/zero, a
// folder) as its plan, fleet file or profile, against a "p7sim demo" of the test's own on
// loopback: each is refused with what it is, at once, before a single datagram (counted at the
// simulated modules). A pipe that blocked would end the run by its time-out.
#include "CtlProcess.h"
#include "DemoModules.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace ctltest;

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString statePath()
{
    return scratch().filePath("state.json");
}

// Every search the simulated modules answered and every command that reached them.
int heard()
{
    QFile file(statePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    for (const QJsonValue& m : QJsonDocument::fromJson(file.readAll()).object()["modules"].toArray()) {
        n += m["searches"].toInt();
        for (const QJsonValue& count : m["counts"].toObject())
            n += count.toInt();
    }
    return n;
}

class CtlSpecialFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("P7_DEMO_FILE", scratch().filePath("demo.json").toLocal8Bit());
        sim_ = new QProcess;
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(QStringLiteral(P7SIM_PATH), {"demo", "--restart-ms", "0", "--state", statePath()});
        ASSERT_TRUE(sim_->waitForReadyRead(20000)) << "p7sim demo did not start";
        sim_->readLine();
    }
    static void TearDownTestSuite()
    {
        sim_->terminate();
        sim_->waitForFinished(5000);
        delete sim_;
        sim_ = nullptr;
        qunsetenv("P7_DEMO_FILE");
    }
    static inline QProcess* sim_ = nullptr;
};

TEST_F(CtlSpecialFiles, APlanFleetFileOrProfileThatIsNoFileIsRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(scratch().isValid());
    const std::filesystem::path dir(scratch().path().toStdString());
    const QString fifo = scratch().filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString zero = scratch().filePath("zero");
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    const QString folder = scratch().filePath("folder");
    std::filesystem::create_directory(dir / "folder");
    const QString mac = p7::demo::MacOf(p7::demo::PlainXB).remove(' ');

    const struct {
        QString path;
        const char* reason;
    } files[] = {{fifo, "a named pipe, not a file"}, {zero, "a device, not a file"}, {folder, "a folder, not a file"}};
    const struct {
        const char* what;
        QStringList args;  // "%1" stands for the file
    } commands[] = {
        {"plan", {"plan", "%1"}},
        {"apply", {"apply", "%1"}},
        {"assign --plan", {"assign", "--plan", "%1"}},
        {"import", {"import", mac, "%1"}},
    };
    // The count moves when something is sent: a search first.
    const int start = heard();
    ASSERT_EQ(runCtl({"--demo", "--wait", "300", "search"}).exitCode, 0);
    ASSERT_TRUE(p7test::waitFor([&] { return heard() > start; }, 3000));
    for (const auto& c : commands) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(c.what) + " " + f.path.toStdString());
            QStringList args{"--demo", "--lang", "en", "--wait", "300"};
            for (const QString& a : c.args)
                args << (a == "%1" ? f.path : a);
            p7test::waitFor(50);
            const int before = heard();
            CtlSetup setup;
            setup.timeoutMs = 15000;
            const CtlRun run = runCtl(args, setup);
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.exitCode, -1) << "it did not end";
            EXPECT_TRUE(run.err.contains(f.reason)) << run.err.toStdString();
            p7test::waitFor(100);
            EXPECT_EQ(heard(), before) << "datagrams went out";
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
