// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl plan and apply against a "p7sim demo" of the test's own, on loopback: a table of desired
// files (nothing to change, one field, a shared part with an override, a module not found, a
// value a module refuses, a value no module takes), each applied twice, the second time without
// a single write (counted at the simulated modules); a new address and login found again and
// read back; a firmware version upgraded once; and a line in the change history for every
// change p7ctl makes.
#include "FleetDemoFixture.h"

#include "ChangeHistory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

TEST_F(CtlFleet, PlansAndAppliesEachFileOnceAndTheSecondApplySendsNoWrite)
{
    using Results = QMap<QString, QString>;
    struct Case {
        const char* name;
        QByteArray json;
        int planExit;
        Results planned;
        int applyExit;
        Results applied;
        QStringList written;  // the modules that got writes
    } cases[] = {
        {"nothing to change",
         R"({"modules": {"027700000012": {"ModName": "Demo XB", "BaudRate": 115200}}})", 0,
         {{MacXB, "unchanged"}}, 0, {{MacXB, "unchanged"}}, {}},
        {"one field", R"({"modules": {"027700000012": {"ModName": "Line-3"}}})", 10, {{MacXB, "pending"}}, 0,
         {{MacXB, "changed"}}, {MacXB}},
        {"a shared part with an override",
         R"({"shared": {"BaudRate": 9600, "PackTime": 20},
             "modules": {"027700000012": {}, "027700000011": {"BaudRate": 19200}}})",
         10, {{MacXB, "pending"}, {MacXC, "pending"}}, 0, {{MacXB, "changed"}, {MacXC, "changed"}}, {MacXB, MacXC}},
        {"a module not found", R"({"modules": {"027700000012": {"ModName": "Line-4"}, "027700000099": {}}})", 2,
         {{MacXB, "pending"}, {MacAbsent, "failed"}}, 2, {{MacXB, "changed"}, {MacAbsent, "failed"}}, {MacXB}},
        // One module refuses a value: the apply stops before its first write, for every module.
        {"a value one module refuses",
         R"({"modules": {"027700000011": {"CloudEnable": 1}, "027700000010": {"WebPort": 8080}}})", 1,
         {{MacXC, "failed"}, {MacCloud, "pending"}}, 1, {{MacXC, "failed"}, {MacCloud, "failed"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = desired(c.json);
        int before = allWrites();
        const CtlRun plan = ctl({"plan", file, "--json"});
        EXPECT_EQ(plan.exitCode, c.planExit) << plan.out.toStdString() << plan.err.toStdString();
        EXPECT_EQ(results(plan), c.planned) << plan.out.toStdString();
        EXPECT_EQ(allWrites(), before) << "a plan sent a write";

        QMap<QString, int> writesBefore;
        for (const QString& mac : {MacXB, MacXC, MacCloud})
            writesBefore[mac] = writesTo(mac);
        const CtlRun apply = ctl({"apply", file, "--json"});
        EXPECT_EQ(apply.exitCode, c.applyExit) << apply.out.toStdString() << apply.err.toStdString();
        EXPECT_EQ(results(apply), c.applied) << apply.out.toStdString();
        for (const QString& mac : {MacXB, MacXC, MacCloud})
            EXPECT_EQ(writesTo(mac) > writesBefore[mac], c.written.contains(mac)) << mac.toStdString();

        // Again: every module that took the file now holds it, and nothing is written.
        before = allWrites();
        const CtlRun again = ctl({"apply", file, "--json"});
        EXPECT_EQ(again.exitCode, c.applyExit);
        for (auto it = c.applied.begin(); it != c.applied.end(); ++it)
            EXPECT_EQ(results(again)[it.key()], it.value() == "changed" ? "unchanged" : it.value());
        EXPECT_EQ(allWrites(), before) << "the second apply sent a write";
    }
    // What the shared part with its override left on the modules.
    const CtlRun survey = ctl({"survey", MacXB, MacXC, "--json"});
    ASSERT_EQ(survey.exitCode, 0) << survey.err.toStdString();
    QMap<QString, int> baud;
    for (const QJsonValue& v : survey.json().array())
        baud.insert(v["mac"].toString().remove(' '), v["port"]["BaudRate"].toInt());
    EXPECT_EQ(baud, (QMap<QString, int>{{MacXB, 9600}, {MacXC, 19200}}));

    // A value no module takes stops everything before the search.
    const CtlRun refused = ctl({"apply", desired(R"({"modules": {"027700000012": {"DataBits": 9}}})"), "--json"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.json().object()["error"].toString().contains("DataBits")) << refused.out.toStdString();
}

TEST_F(CtlFleet, PlanTextShowsBeforeAndAfterAndAPasswordOnlyAsChanged)
{
    const QString file = desired(R"({"modules": {"027700000012": {"ModName": "Line-9", "Password": "pw42"}}})");
    const CtlRun plan = ctl({"plan", file});
    EXPECT_EQ(plan.exitCode, 10) << plan.err.toStdString();
    EXPECT_TRUE(plan.out.contains(QString::fromUtf8("ModName: \"Demo XB\" → \"Line-9\""))) << plan.out.toStdString();
    EXPECT_TRUE(plan.out.contains("Password: changed")) << plan.out.toStdString();
    // The list is evaluated from left to right, so the apply runs last, after both plans have read
    // the module with its old login.
    for (const CtlRun& run : {plan, ctl({"plan", file, "--json"}), ctl({"apply", file, "--json"})}) {
        EXPECT_FALSE((run.out + run.err).contains("pw42"));
        // The quotes are part of the text searched for, so only a quoted value that is exactly
        // admin fails the check.
        EXPECT_FALSE((run.out + run.err).contains("\"admin\""));
    }
    EXPECT_TRUE(ctl({"plan", "--help"}).out.contains("10 changes pending"));
}

TEST_F(CtlFleet, ANewAddressAndLoginAreFoundAgainAndKeptOnTheNextRun)
{
    const QString newIp = subnet() + "99";
    const QString file = desired(QStringLiteral(R"({"modules": {"027700000011": {"StaticIP": "%1", "Username": "ops",
                                                   "Password": "pw42", "ModName": "Pump-2"}}})")
                                     .arg(newIp)
                                     .toUtf8());
    const CtlRun apply = ctl({"apply", file, "--json"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out.toStdString() << apply.err.toStdString();
    const QJsonObject xc = moduleOf(apply, MacXC);
    EXPECT_EQ(xc["result"].toString(), "changed");
    // Taken from the simulator's state, so the move is confirmed apart from what p7ctl reports.
    EXPECT_EQ(moduleState(MacXC)["answersFrom"].toString(), newIp);

    // The factory login is refused now: the file's is tried, and nothing differs.
    int before = writesTo(MacXC);
    const CtlRun again = ctl({"apply", file, "--json"});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_EQ(moduleOf(again, MacXC)["result"].toString(), "unchanged");
    EXPECT_TRUE(moduleOf(again, MacXC)["login_from_file"].toBool());
    EXPECT_EQ(moduleOf(again, MacXC)["ip"].toString(), newIp);
    EXPECT_EQ(writesTo(MacXC), before);

    // A file without the login cannot read it.
    const CtlRun locked = ctl({"plan", desired(R"({"modules": {"027700000011": {"ModName": "Pump-2"}}})"), "--json"});
    // The name asked for is the one the module already holds, so the status 3 comes from the login
    // and not from a difference.
    EXPECT_EQ(locked.exitCode, 3) << locked.out.toStdString();
}

TEST_F(CtlFleet, AFirmwareVersionIsLoadedOnceAndAnImageOfAnotherDigestNever)
{
    const QString image = description_["firmwareFile"].toString();
    const int version = description_["firmwareVersion"].toInt();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Hex digest of the image's bytes as they are on disk, computed here so that the test needs no
    // fixed value.
    const QString sha = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    // The version goes in first; the two strings then fill %2 and %3 in a single pass, so a
    // percent sign in the image path is not taken for a placeholder.
    const auto firmware = [&](const QString& digest) {
        return desired(QStringLiteral(R"({"modules": {"027700000012": {"firmware": {"version": %1, "file": "%2",
                                         "sha256": "%3"}}}})")
                           .arg(version)
                           .arg(image, digest)
                           .toUtf8());
    };
    // 64 characters is the right length for a SHA-256 in hex, so the digest is well formed and
    // merely differs from the image's. This comes first, while the module still has its starting
    // version.
    const CtlRun wrongDigest = ctl({"apply", firmware(QString(64, 'a')), "--json"});
    EXPECT_EQ(wrongDigest.exitCode, 1) << wrongDigest.out.toStdString();
    EXPECT_EQ(moduleState(MacXB)["version"].toInt(), p7::demo::Modules[p7::demo::PlainXB].version);

    const QString file = firmware(sha);
    const CtlRun plan = ctl({"plan", file, "--json"});
    EXPECT_EQ(plan.exitCode, 10);
    // A firmware difference alone is enough to make the plan pending.
    EXPECT_TRUE(moduleOf(plan, MacXB)["firmware"]["upgrade"].toBool());
    const CtlRun apply = ctl({"apply", file, "--json"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out.toStdString() << apply.err.toStdString();
    EXPECT_EQ(moduleOf(apply, MacXB)["firmware"]["verdict"].toString(), "succeeded");
    EXPECT_EQ(moduleState(MacXB)["version"].toInt(), version);
    const CtlRun again = ctl({"apply", file, "--json"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(moduleOf(again, MacXB)["result"].toString(), "unchanged");
    EXPECT_FALSE(moduleOf(again, MacXB)["firmware"]["upgrade"].toBool());
}

TEST_F(CtlFleet, EveryChangeP7ctlMakesLeavesItsLineInTheHistory)
{
    const QString historyFile = ctlConfigDir() + "/history.jsonl";
    // Entries of earlier tests or runs would upset the line counts below.
    QFile::remove(historyFile);
    QTemporaryDir dir;
    const QString profile = dir.filePath("packing.json");
    QFile p(profile);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(R"({"port": {"PackTime": 30}})");
    p.close();
    // The second case changes MacXB's password, so the cases after it use only the other two
    // modules, whose login ctl() can still use.
    struct Case {
        QStringList args;
        const char* operation;
        const char* changed;  // a field the line names, when it is a write
    } cases[] = {
        {{"write", MacXB, "ModName=Line-5"}, "write", "ModName"},
        {{"write", MacXB, "Password=pw77"}, "login", "Password"},
        {{"import", MacXC, MacCloud, profile}, "write", "PackTime"},
        {{"restart", MacXC}, "restart", nullptr},
        {{"reset", MacXC}, "factory-reset", nullptr},
        {{"apply", desired(R"({"modules": {"027700000010": {"WebPort": 8081}}})")}, "write", "WebPort"},
        {{"upgrade", "--ip", subnet() + QString::number(p7::demo::HostOf(p7::demo::PlainXC)), "--mac", MacXC},
         "upgrade", "firmware"},
    };
    // Number of history entries after the previous case.
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun run = ctl(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const p7::HistoryRead read = p7::HistoryFile(historyFile).read();
        EXPECT_EQ(read.brokenLines, 0);
        // More than before rather than exactly one more, since the import adds a line for each of
        // its two modules. It also guarantees an entry for back().
        ASSERT_GT(read.entries.size(), lines);
        const p7::HistoryEntry& last = read.entries.back();
        lines = int(read.entries.size());
        EXPECT_EQ(last.operation, c.operation);
        EXPECT_EQ(last.frontEnd, "p7ctl");
        EXPECT_TRUE(last.outcome == "done" || last.outcome == "succeeded") << last.outcome.toStdString();
        EXPECT_TRUE(last.address.startsWith(subnet())) << last.address.toStdString();
        if (c.changed) {
            // Fatal, because back() on an empty list is undefined.
            ASSERT_FALSE(last.changes.isEmpty());
            EXPECT_EQ(last.changes.back().field, c.changed);
        }
        QFile history(historyFile);
        ASSERT_TRUE(history.open(QIODevice::ReadOnly));
        // Searches the raw file, so the password would be found in whichever field it had ended
        // up.
        EXPECT_FALSE(history.readAll().contains("pw77"));
    }
    // The import's two modules each have their line; history prints them by MAC.
    const CtlRun cloud = runCtl({"--demo", "history", "--mac", MacCloud, "--json"});
    ASSERT_EQ(cloud.exitCode, 0) << cloud.err.toStdString();
    EXPECT_EQ(cloud.json().array().size(), 2);  // the import and the apply
    const CtlRun text = runCtl({"--demo", "history"});
    // The text form prints one line per entry, so it must match the count left by the last case.
    EXPECT_EQ(text.out.trimmed().split('\n').size(), lines);
    EXPECT_TRUE(text.out.contains("Password changed")) << text.out.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    // Created before the tests and alive until they end, as they run their child processes through
    // QProcess.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
