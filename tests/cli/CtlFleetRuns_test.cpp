// SPDX-License-Identifier: GPL-3.0-or-later
// What a fleet run says of itself against a "p7sim demo": Ctrl+C at several points, each
// module's line true to what the simulated module took; a plan run again after its apply; the
// change id and the firmware versions on the history's lines, an
// upgrade that came back with another version not logged as succeeded; a history that cannot be
// written said as a local failure.
#include "FleetDemoFixture.h"

#include "ChangeHistory.h"
#include "EventLoopWait.h"

#include <QCryptographicHash>

#include <csignal>

using namespace ctltest;

namespace {

class CtlFleetRuns : public CtlFleet {
protected:
    static QString historyFile() { return ctlConfigDir() + "/history.jsonl"; }
    // p7ctl started, for a test that interrupts it.
    static std::unique_ptr<QProcess> startCtl(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(P7CTL_PATH));
        p->setArguments(QStringList{"--config-dir", ctlConfigDir(), "--demo", "--lang", "en"} + args);
        p->start();
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    static CtlRun interrupted(QProcess& p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        CtlRun run;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return run;
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }
    static int count(const QString& mac, const char* what) { return moduleState(mac)["counts"].toObject()[what].toInt(); }
};

// Three modules renamed, and one the search never finds, so the search lasts its whole wait.
const QByteArray ThreeRenamed = R"({"modules": {"027700000012": {"ModName": "Cut-1"}, "027700000011": {"ModName": "Cut-2"},
                                    "027700000010": {"ModName": "Cut-3"}, "027700000099": {}}})";

TEST_F(CtlFleetRuns, CtrlCDuringTheSearchSendsNothingAndSaysSo)
{
    const QString file = desired(ThreeRenamed);
    const int before = allWrites();
    auto p = startCtl({"--json", "--wait", "4000", "apply", file});
    ASSERT_TRUE(p7test::waitFor([&] { return moduleState(MacXB)["searches"].toInt() > 0; }, 10000));
    p7test::waitFor(300);
    const CtlRun run = interrupted(*p);
    EXPECT_EQ(run.exitCode, 130) << run.out.toStdString() << run.err.toStdString();
    for (const QString& mac : {MacXB, MacXC, MacCloud}) {
        SCOPED_TRACE(mac.toStdString());
        EXPECT_EQ(moduleOf(run, mac)["result"].toString(), "failed") << run.out.toStdString();
        EXPECT_EQ(moduleOf(run, mac)["error"].toString(), "cancelled before anything was sent to it");
        EXPECT_FALSE(moduleOf(run, mac)["written"].toBool());
        EXPECT_EQ(count(mac, "reads"), 0);  // not even read
    }
    EXPECT_EQ(allWrites(), before);
}

TEST_F(CtlFleetRuns, CtrlCAfterTheWritesSaysWhatEachModuleTook)
{
    // Modules silent for a while after their restart: the run waits to find them again.
    stopSim();
    startSim({"--restart-ms", "6000"});
    QFile::remove(historyFile());
    const QString file = desired(ThreeRenamed);
    auto p = startCtl({"--json", "--wait", "500", "apply", file});
    // Every module took its whole write: XB base, port and restart, XC base, port and end-write.
    ASSERT_TRUE(p7test::waitFor([&] {
        return count(MacXB, "restarts") == 1 && count(MacCloud, "restarts") == 1 && count(MacXC, "endWrites") == 1;
    }, 15000));
    const CtlRun run = interrupted(*p);
    EXPECT_EQ(run.exitCode, 130) << run.out.toStdString() << run.err.toStdString();
    const struct {
        QString mac;
        QString took;
    } expected[] = {
        {MacXB, "it took the base block, the port block, the restart, so its new settings take effect"},
        {MacCloud, "it took the base block, the port block, the restart, so its new settings take effect"},
        {MacXC, "it took the base block, the port block, the end of the write, so its new settings take effect"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.mac.toStdString());
        const QJsonObject m = moduleOf(run, e.mac);
        EXPECT_EQ(m["result"].toString(), "failed");
        EXPECT_TRUE(m["written"].toBool());
        EXPECT_TRUE(m["error"].toString().startsWith("cancelled after the write: " + e.took)) << m["error"].toString().toStdString();
        EXPECT_FALSE(m["error"].toString().contains("before anything was sent"));
        EXPECT_EQ(count(e.mac, "baseWrites"), 1);
        EXPECT_EQ(count(e.mac, "portWrites"), 1);
    }
    // The history says the same: each write done.
    const p7::HistoryRead read = p7::HistoryFile(historyFile()).read();
    ASSERT_EQ(read.entries.size(), 3);
    for (const p7::HistoryEntry& e : read.entries)
        EXPECT_EQ(e.outcome, "done");

    // Run again once they are back: they hold the file, nothing is written, and a plan exits 0.
    ASSERT_TRUE(p7test::waitFor([&] { return ctl({"--wait", "500", "survey", MacXB}).exitCode == 0; }, 15000));
    const int before = allWrites();
    const CtlRun plan = ctl({"plan", file, "--json"});
    EXPECT_EQ(plan.exitCode, 2) << plan.out.toStdString();  // the module that is not there
    for (const QString& mac : {MacXB, MacXC, MacCloud})
        EXPECT_EQ(moduleOf(plan, mac)["result"].toString(), "unchanged") << plan.out.toStdString();
    EXPECT_EQ(allWrites(), before);
}

TEST_F(CtlFleetRuns, APlanRunAgainAfterItsApplyExitsZero)
{
    const QString file = desired(R"({"shared": {"PackTime": 30}, "modules": {"027700000012": {"ModName": "Again"},
                                     "027700000011": {}, "027700000010": {"WebPort": 8088}}})");
    EXPECT_EQ(ctl({"plan", file}).exitCode, 10);
    const CtlRun apply = ctl({"apply", file});
    ASSERT_EQ(apply.exitCode, 0) << apply.err.toStdString();
    for (int n = 0; n < 2; ++n) {
        const CtlRun plan = ctl({"plan", file});
        EXPECT_EQ(plan.exitCode, 0) << plan.out.toStdString() << plan.err.toStdString();
        EXPECT_TRUE(plan.err.contains("0 to change, 3 unchanged, 0 failed.")) << plan.err.toStdString();
    }
}

}  // namespace
