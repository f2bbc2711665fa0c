// SPDX-License-Identifier: GPL-3.0-or-later
// What a fleet run says of itself against a "p7sim demo": every check before its first datagram
// (a table of files one module cannot take, nothing sent to any, counted at the simulator); Ctrl+C at several points, each
// module's line true to what the simulated module took; a plan run again after its apply; the
// change id and the firmware versions on the history's lines, an
// upgrade that came back with another version not logged as succeeded; a history that cannot be
// written said as a local failure; every bad value of a file named at once.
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

TEST_F(CtlFleetRuns, EveryCheckComesBeforeTheFirstDatagramOfAnApply)
{
    const QString image = description_["firmwareFile"].toString();
    const struct {
        const char* name;
        QString json;
        int exitCode;
        QStringList says;  // in the refused module's error, every one
    } cases[] = {
        {"a limit of one kind, for an XB and an XC",
         R"({"shared": {"Options": 8}, "modules": {"027700000012": {}, "027700000011": {}}})", 1, {"Options: "}},
        {"every bad value named",
         R"({"modules": {"027700000011": {"Options": 9, "CloudEnable": 1, "ModName": "x"}, "027700000012": {"ModName": "y"}}})",
         1, {"Options: ", "CloudEnable"}},
        {"a wrong image digest and a field",
         QStringLiteral(R"({"modules": {"027700000012": {"ModName": "z", "firmware": {"version": 2007, "file": "%1",
                         "sha256": "%2"}}, "027700000010": {"ModName": "w"}}})")
             .arg(image, QString(64, 'a')),
         1, {"SHA-256"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = allWrites();
        const CtlRun run = ctl({"apply", desired(c.json.toUtf8()), "--json"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(allWrites(), before) << "something was written: " << run.out.toStdString();
        int refused = 0;
        for (const QJsonValue& v : run.json().object()["modules"].toArray()) {
            const QJsonObject m = v.toObject();
            EXPECT_EQ(m["result"].toString(), "failed") << m["mac"].toString().toStdString();
            EXPECT_FALSE(m["written"].toBool());
            EXPECT_TRUE(m["error"].toString().contains("nothing was sent")) << m["error"].toString().toStdString();
            if (m["error"].toString().contains("the apply stops before its first write"))
                continue;
            ++refused;
            for (const QString& word : c.says)
                EXPECT_TRUE(m["error"].toString().contains(word)) << m["error"].toString().toStdString();
        }
        EXPECT_GE(refused, 1) << run.out.toStdString();
    }
}

TEST_F(CtlFleetRuns, AWriteKilledBeforeItsRestartIsSeenAndTheNextApplyCommitsIt)
{
    const QString newIp = subnet() + "98";
    const struct {
        QString mac;
        const char* closing;  // the step a kill before it leaves for later
    } cases[] = {{MacXB, "restarts"}, {MacXC, "endWrites"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac.toStdString());
        const QString file = desired(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2", "ModName": "Moved"}}})")
                                         .arg(c.mac, newIp)
                                         .toUtf8());
        const QString oldIp = moduleState(c.mac)["answersFrom"].toString();
        auto p = startCtl({"--wait", "500", "apply", file});
        // Killed once it took the blocks: the closing step is still 500 ms away.
        ASSERT_TRUE(p7test::waitFor([&] { return count(c.mac, "portWrites") == 1; }, 10000));
        p->kill();
        p->waitForFinished(5000);
        ASSERT_EQ(count(c.mac, c.closing), 0);
        ASSERT_EQ(moduleState(c.mac)["answersFrom"].toString(), oldIp);

        // survey and plan say it is written, not in effect; the plan has something to do.
        const CtlRun survey = ctl({"survey", c.mac.toLower(), "--json"});
        ASSERT_EQ(survey.exitCode, 0) << survey.out.toStdString();
        EXPECT_EQ(survey.json().array()[0].toObject()["pending_address"].toString(), newIp);
        const CtlRun plan = ctl({"plan", file});
        EXPECT_EQ(plan.exitCode, 10) << plan.out.toStdString() << plan.err.toStdString();
        EXPECT_TRUE(plan.out.contains("written, not yet in effect: it answers from " + oldIp + " while its settings name " + newIp))
            << plan.out.toStdString();

        // The apply completes it with the closing step alone, and finds it at its new address.
        const int blocks = count(c.mac, "baseWrites");
        const CtlRun apply = ctl({"apply", file, "--json"});
        ASSERT_EQ(apply.exitCode, 0) << apply.out.toStdString() << apply.err.toStdString();
        EXPECT_EQ(moduleOf(apply, c.mac)["result"].toString(), "changed");
        EXPECT_TRUE(moduleOf(apply, c.mac)["committed"].toBool());
        EXPECT_EQ(moduleOf(apply, c.mac)["ip"].toString(), newIp);
        EXPECT_EQ(count(c.mac, c.closing), 1);
        EXPECT_EQ(count(c.mac, "baseWrites"), blocks);
        EXPECT_EQ(moduleState(c.mac)["answersFrom"].toString(), newIp);
        const CtlRun again = ctl({"plan", file});
        EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
        // The next case takes the address again: this module leaves it.
        ASSERT_EQ(ctl({"write", c.mac, "StaticIP=" + oldIp}).exitCode, 0);
        ASSERT_TRUE(p7test::waitFor([&] { return moduleState(c.mac)["answersFrom"].toString() == oldIp; }, 5000));
    }
}

// A module whose reply names its new address while it answers from the old one: the apply does
// not count it changed there, and search marks it as written, not yet in effect.
TEST_F(CtlFleetRuns, AModuleThatNamesItsNewAddressButAnswersFromTheOldIsNotThere)
{
    stopSim();
    startSim({"--restart-ms", "0", "--stale-sender", MacXB});
    const QString oldIp = moduleState(MacXB)["answersFrom"].toString();
    const QString newIp = subnet() + "97";
    const QString file = desired(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2"}}})").arg(MacXB, newIp).toUtf8());

    const CtlRun apply = ctl({"apply", file, "--json"});
    EXPECT_NE(apply.exitCode, 0) << apply.out.toStdString();
    const QJsonObject xb = moduleOf(apply, MacXB);
    EXPECT_EQ(xb["result"].toString(), "failed") << apply.out.toStdString();
    EXPECT_TRUE(xb["error"].toString().contains("it answers from " + oldIp + ", not from " + newIp))
        << apply.out.toStdString();

    const QString pending = "written, not yet in effect: it answers from " + oldIp + " while its settings name " + newIp;
    const CtlRun json = ctl({"search", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    int seen = 0;
    for (const QJsonValue& v : json.json().array()) {
        const bool stale = v["mac"].toString().remove(' ') == MacXB;
        seen += stale;
        EXPECT_EQ(v["pending_address"].toString(), stale ? newIp : QString()) << v["mac"].toString().toStdString();
        EXPECT_EQ(v["not_in_effect"].toString().startsWith(pending), stale) << v["not_in_effect"].toString().toStdString();
    }
    EXPECT_EQ(seen, 1);

    const CtlRun text = ctl({"search"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    int marked = 0;
    for (const QString& line : text.out.split('\n', Qt::SkipEmptyParts)) {
        const bool stale = line.contains(p7::demo::MacOf(p7::demo::PlainXB));
        marked += stale;
        EXPECT_EQ(line.section('\t', 7, 7).split(',').contains("not-in-effect"), stale) << line.toStdString();
    }
    EXPECT_EQ(marked, 1) << text.out.toStdString();
    EXPECT_TRUE(text.err.contains(pending)) << text.err.toStdString();
}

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

TEST_F(CtlFleetRuns, HistoryLinesCarryTheChangeIdAndAFirmwareItsVersions)
{
    QFile::remove(historyFile());
    const QString image = description_["firmwareFile"].toString();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sha = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    const int version = description_["firmwareVersion"].toInt();
    const int before = p7::demo::Modules[p7::demo::PlainXB].version;
    const auto firmware = [&](int asked) {
        return desired(QStringLiteral(R"({"modules": {"%1": {"firmware": {"version": %2, "file": "%3"}}}})")
                           .arg(MacXB)
                           .arg(asked)
                           .arg(image)
                           .toUtf8());
    };
    // By option, and from the environment, for an apply and a write alike.
    const QString id = QString::fromUtf8("site.yml by ops — run 7");
    ASSERT_EQ(ctl({"apply", firmware(version), "--change-id", id}).exitCode, 0);
    ASSERT_EQ(ctl({"write", MacXC, "ModName=Tied"}, {{}, {"P7_CHANGE_ID=ticket-19"}}).exitCode, 0);
    ASSERT_EQ(ctl({"write", MacCloud, "ModName=Untied"}).exitCode, 0);
    const p7::HistoryRead read = p7::HistoryFile(historyFile()).read();
    ASSERT_EQ(read.entries.size(), 3);
    const p7::HistoryEntry& upgrade = read.entries[0];
    EXPECT_EQ(upgrade.operation, "upgrade");
    EXPECT_EQ(upgrade.outcome, "succeeded");
    EXPECT_EQ(upgrade.changeId, id);
    ASSERT_EQ(upgrade.changes.size(), 1);
    EXPECT_EQ(upgrade.changes[0].before, QString::number(before));  // versions, not the image's path
    EXPECT_EQ(upgrade.changes[0].after, QString::number(version));
    EXPECT_EQ(upgrade.imageSha256, sha);
    EXPECT_EQ(upgrade.imageFile, image);
    EXPECT_EQ(read.entries[1].changeId, "ticket-19");
    EXPECT_TRUE(read.entries[2].changeId.isEmpty());

    // history shows it, and picks one change's lines.
    const CtlRun text = ctl({"history"});
    ASSERT_EQ(text.exitCode, 0);
    const QStringList lines = text.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("firmware: %1 → %2; image %3").arg(before).arg(version).arg(image)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("SHA-256 " + sha));
    EXPECT_EQ(lines[0].split('\t').value(8), id);
    EXPECT_EQ(lines[2].split('\t').value(8), "-");
    const CtlRun one = ctl({"history", "--change-id", "ticket-19", "--json"});
    ASSERT_EQ(one.exitCode, 0);
    ASSERT_EQ(one.json().array().size(), 1);
    EXPECT_EQ(one.json().array()[0].toObject()["change_id"].toString(), "ticket-19");
    EXPECT_EQ(ctl({"history", "--json"}, {{}, {"P7_CHANGE_ID=ticket-19"}}).json().array().size(), 3);

    // A change id that could steer a terminal or a log is refused before anything is sent.
    const int writes = allWrites();
    for (const CtlSetup& setup : {CtlSetup{{}, {"P7_CHANGE_ID=a\x1b[2Jb"}}, CtlSetup{{}, {}}}) {
        const QStringList args = setup.environment.isEmpty()
                                     ? QStringList{"write", MacXB, "ModName=X", "--change-id", QString(201, 'x')}
                                     : QStringList{"write", MacXB, "ModName=X"};
        const CtlRun bad = ctl(args, setup);
        EXPECT_EQ(bad.exitCode, 1) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains("the change id is refused")) << bad.err.toStdString();
    }
    EXPECT_EQ(allWrites(), writes);

    // Asked for another version than the image gives: the module comes back with the image's, and
    // the line says so instead of succeeded.
    const CtlRun other = ctl({"apply", desired(QStringLiteral(R"({"modules": {"%1": {"firmware": {"version": %2,
                                   "file": "%3"}}}})").arg(MacXC).arg(version + 1).arg(image).toUtf8()), "--json"});
    EXPECT_EQ(other.exitCode, 5) << other.out.toStdString();
    EXPECT_TRUE(moduleOf(other, MacXC)["error"].toString().contains(
        QStringLiteral("runs version %1, not %2").arg(version).arg(version + 1)))
        << other.out.toStdString();
    const p7::HistoryEntry last = p7::HistoryFile(historyFile()).read().entries.back();
    EXPECT_EQ(last.operation, "upgrade");
    EXPECT_EQ(last.outcome, "other-version");
    EXPECT_EQ(last.changes.value(0).after, QString::number(version + 1));
}

TEST_F(CtlFleetRuns, AHistoryThatCannotBeWrittenIsALocalFailureNotALostModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("history.jsonl")));
    const QString file = desired(R"({"modules": {"027700000012": {"ModName": "Full-1"}}})");
    const QStringList common{"--config-dir", dir.path(), "--demo", "--wait", "500", "--lang", "en"};
    const CtlRun run = runProgram(QStringLiteral(P7CTL_PATH), common + QStringList{"apply", file, "--json"});
    EXPECT_EQ(run.exitCode, 6) << run.out.toStdString() << run.err.toStdString();
    const QJsonObject m = moduleOf(run, MacXB);
    EXPECT_EQ(m["result"].toString(), "changed");  // it was written, read back and holds the file
    EXPECT_TRUE(m["written"].toBool());
    EXPECT_TRUE(m["history_error"].toString().startsWith("the change history could not be written")) << run.out.toStdString();
    EXPECT_EQ(count(MacXB, "baseWrites"), 1);
    const CtlRun text = runProgram(QStringLiteral(P7CTL_PATH), common + QStringList{"apply", desired(
        R"({"modules": {"027700000012": {"ModName": "Full-2"}}})")});
    EXPECT_EQ(text.exitCode, 6);
    EXPECT_TRUE(text.out.contains("changed")) << text.out.toStdString();
    EXPECT_TRUE(text.err.contains("the change history could not be written")) << text.err.toStdString();
}

}  // namespace

// A fleet file with several bad values names every one, with its entry, before anything is sent:
// in the text as in --json ("errors"), for plan and apply alike.
TEST_F(CtlFleetRuns, EveryBadValueOfAFleetFileIsNamedAndNothingIsSent)
{
    const QString file = desired(QStringLiteral(R"({"shared": {"Parity": 77}, "modules": {"%1": {"DataBits": 9, "ModName": "ok"},
                                                    "%2": {"StaticIP": "0.0.0.0"}, "0277": {}}})")
                                     .arg(MacXB, MacXC)
                                     .toUtf8());
    const QStringList says{"shared: Parity", "modules." + MacXB + ": DataBits", "modules." + MacXC + ".StaticIP",
                           "modules.0277: not a MAC"};
    for (const char* command : {"plan", "apply"}) {
        SCOPED_TRACE(command);
        const int before = allWrites();
        const CtlRun json = ctl({command, file, "--json"});
        EXPECT_EQ(json.exitCode, 1) << json.out.toStdString() << json.err.toStdString();
        const QJsonArray errors = json.json().object()["errors"].toArray();
        EXPECT_EQ(errors.size(), says.size()) << json.out.toStdString();
        for (const QString& s : says)
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const QJsonValue& e) { return e.toString().startsWith(s); }))
                << s.toStdString() << " not in " << json.out.toStdString();
        const CtlRun text = ctl({command, file});
        EXPECT_EQ(text.exitCode, 1);
        const QStringList lines = (text.out + text.err).split('\n', Qt::SkipEmptyParts);
        for (const QString& s : says)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith("  " + s); }))
                << s.toStdString() << " not a line of " << (text.out + text.err).toStdString();
        EXPECT_EQ(allWrites(), before);
    }
}
