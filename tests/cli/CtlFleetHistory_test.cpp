// SPDX-License-Identifier: GPL-3.0-or-later
// An apply whose change history cannot be written, against a "p7sim demo": a failed upgrade
// whose line is refused says both, the module's failure and the local one; a history that takes
// lines again part way through the run (as a disk that was full for a moment) gets every line,
// in order, and the run ends as a success with every module changed; one that never does leaves
// each module said as it is, and the next apply reports their real state.
#include "FleetDemoFixture.h"

#include "ChangeHistory.h"
#include "EventLoopWait.h"

#include <QDir>

using namespace ctltest;

namespace {

class CtlFleetHistory : public CtlFleet {
protected:
    // A settings folder whose history file is a folder: p7ctl cannot append to it, root or not,
    // until the test removes it.
    void SetUp() override
    {
        CtlFleet::SetUp();
        ASSERT_TRUE(config_.isValid());
        ASSERT_TRUE(QDir().mkpath(historyPath()));
    }
    QString historyPath() const { return config_.filePath("history.jsonl"); }
    QStringList common() const { return {"--config-dir", config_.path(), "--demo", "--wait", "500", "--lang", "en"}; }
    CtlRun apply(const QString& file) const
    {
        return runProgram(QStringLiteral(P7CTL_PATH), common() + QStringList{"--json", "apply", "--parallel", "1", file});
    }
    // The three modules fresh from the factory, each given its own address and the demo's firmware.
    QString freshBox() const
    {
        QStringList entries;
        for (int i = 0; i < 3; ++i)
            entries << QStringLiteral(R"("%1": {"AddrType": 1, "StaticIP": "%2", "firmware": {"version": %3, "file": "%4"}})")
                           .arg(compactMac(p7::demo::Fresh1 + i), subnet() + QString::number(71 + i))
                           .arg(description_["firmwareVersion"].toInt())
                           .arg(description_["firmwareFile"].toString());
        return desired(("{\"modules\": {" + entries.join(", ") + "}}").toUtf8());
    }
    static QStringList freshMacs()
    {
        return {compactMac(p7::demo::Fresh1), compactMac(p7::demo::Fresh2), compactMac(p7::demo::Fresh3)};
    }

    QTemporaryDir config_;
};

TEST_F(CtlFleetHistory, AFailedUpgradeWhoseLineIsRefusedSaysBothFailures)
{
    // An image under another hardware tag: the boot loader refuses it.
    QFile in(description_["firmwareFile"].toString());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes.replace(0, 4, QByteArray::fromHex("deadbeef"));
    const QString image = scratch().filePath("refused-tag.bin");
    QFile out(image);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const int before = moduleState(MacXB)["version"].toInt();
    const CtlRun run = apply(desired(QStringLiteral(R"({"modules": {"%1": {"firmware": {"version": %2, "file": "%3"}}}})")
                                         .arg(MacXB)
                                         .arg(before + 1)
                                         .arg(image)
                                         .toUtf8()));
    // The highest status: this computer's failure (6) above the module's (5).
    EXPECT_EQ(run.exitCode, 6) << run.out.toStdString() << run.err.toStdString();
    const QJsonObject m = moduleOf(run, MacXB);
    EXPECT_EQ(m["result"].toString(), "failed");
    EXPECT_TRUE(m["error"].toString().contains("the upgrade failed")) << run.out.toStdString();
    EXPECT_TRUE(m["history_error"].toString().startsWith("the change history could not be written: " + historyPath() + ": "))
        << run.out.toStdString();
    EXPECT_EQ(moduleState(MacXB)["version"].toInt(), before);
}

TEST_F(CtlFleetHistory, AHistoryThatTakesLinesAgainGetsThemAllAndTheRunSucceeds)
{
    QProcess p;
    p.setProgram(QStringLiteral(P7CTL_PATH));
    p.setArguments(common() + QStringList{"--json", "apply", "--parallel", "1", freshBox()});
    p.start();
    ASSERT_TRUE(p.waitForStarted(5000));
    // Once the first module has been written (its line refused) the history takes lines again;
    // the other two and the three upgrades are still to come.
    QString err;
    ASSERT_TRUE(p7test::waitFor([&] {
        err += QString::fromUtf8(p.readAllStandardError());
        return err.contains("written and read back");
    }, 30000)) << err.toStdString();
    const QDateTime freed = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(QDir(historyPath()).removeRecursively());
    ASSERT_TRUE(p.waitForFinished(60000));
    err += QString::fromUtf8(p.readAllStandardError());
    CtlRun run;
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << err.toStdString();
    for (const QString& mac : freshMacs()) {
        EXPECT_EQ(results(run)[mac], "changed") << mac.toStdString();
        EXPECT_FALSE(moduleOf(run, mac).contains("history_error")) << run.out.toStdString();
    }
    const p7::HistoryRead read = p7::HistoryFile(historyPath()).read();
    // Each module's write and upgrade; the first write from before the file took lines again.
    ASSERT_EQ(read.entries.size(), 6) << err.toStdString();
    EXPECT_LT(read.entries[0].time, freed);
    EXPECT_EQ(read.entries[0].mac, p7::demo::MacOf(p7::demo::Fresh1));
    for (int i = 1; i < read.entries.size(); ++i)
        EXPECT_LE(read.entries[i - 1].time, read.entries[i].time);
    int upgrades = 0;
    for (const p7::HistoryEntry& e : read.entries)
        upgrades += e.operation == p7::historyop::Upgrade && e.outcome == "succeeded";
    EXPECT_EQ(upgrades, 3);
}

TEST_F(CtlFleetHistory, AHistoryThatNeverTakesLinesLeavesEveryModuleSaidAsItIs)
{
    const QString file = freshBox();
    const CtlRun run = apply(file);
    EXPECT_EQ(run.exitCode, 6) << run.out.toStdString() << run.err.toStdString();
    for (const QString& mac : freshMacs()) {
        SCOPED_TRACE(mac.toStdString());
        const QJsonObject m = moduleOf(run, mac);
        EXPECT_EQ(m["result"].toString(), "changed");  // written, read back and upgraded: what it is
        EXPECT_TRUE(m["history_error"].toString().contains(historyPath())) << run.out.toStdString();
        EXPECT_EQ(moduleState(mac)["version"].toInt(), description_["firmwareVersion"].toInt());
    }
    // The next apply finds each as the file says, and writes nothing.
    ASSERT_TRUE(QDir(historyPath()).removeRecursively());
    int writes = 0;
    for (const QString& mac : freshMacs())
        writes += writesTo(mac);
    const CtlRun again = apply(file);
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    for (const QString& mac : freshMacs())
        EXPECT_EQ(results(again)[mac], "unchanged");
    int after = 0;
    for (const QString& mac : freshMacs())
        after += writesTo(mac);
    EXPECT_EQ(after, writes);
}

// One module's upgrade that its history line cannot follow: the upgrade is said as it went, the
// line's failure beside it as this computer's (6), in text and JSON alike.
TEST_F(CtlFleetHistory, AOneModuleUpgradeWhoseLineIsRefusedSaysItWasDoneAndTheLocalFailure)
{
    const QString ip = subnet() + QString::number(p7::demo::HostOf(p7::demo::PlainXB));
    const QStringList upgrade{"upgrade", "--ip", ip, "--mac", MacXB};
    const CtlRun text = runProgram(QStringLiteral(P7CTL_PATH), common() + upgrade);
    EXPECT_EQ(text.exitCode, 6) << text.out.toStdString() << text.err.toStdString();
    EXPECT_EQ(text.out.trimmed(), "succeeded");
    EXPECT_TRUE(text.err.contains("the change history could not be written: " + historyPath())) << text.err.toStdString();

    const CtlRun json = runProgram(QStringLiteral(P7CTL_PATH), common() + QStringList{"--json"} + upgrade);
    EXPECT_EQ(json.exitCode, 6) << json.out.toStdString() << json.err.toStdString();
    EXPECT_TRUE(json.out.contains("\"history_error\"")) << json.out.toStdString();
    EXPECT_EQ(moduleState(MacXB)["version"].toInt(), description_["firmwareVersion"].toInt());
}

}  // namespace
