// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl against a "p7sim demo --twin" of the test's own, on loopback: a table of hostile writes,
// assign arguments, plans and desired-settings files, each refused with its reason and nothing
// written (counted at the simulated modules; those refused before the search send nothing at
// all); a MAC that two modules answer under refuses a write in text and JSON and says a restart
// reached both; and --verify after a new password reads back with it.
#include "CtlProcess.h"
#include "DemoModules.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

QString compactMac(int index)
{
    return p7::demo::MacOf(index).remove(' ');
}
const QString MacCloud = compactMac(p7::demo::CloudXB);  // the module the writes go to
const QString MacXC = compactMac(p7::demo::PlainXC);
const QString MacTwin = compactMac(p7::demo::PlainXB);   // two modules answer under it

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

class CtlAddress : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(statePath());
        qputenv("P7_DEMO_FILE", scratch().filePath("demo.json").toLocal8Bit());
        sim_ = new QProcess;
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(QStringLiteral(P7SIM_PATH), {"demo", "--twin", "--restart-ms", "100", "--state", statePath()});
        if (sim_->waitForReadyRead(20000))
            description_ = QJsonDocument::fromJson(sim_->readLine()).object();
        ASSERT_FALSE(description_.isEmpty()) << "p7sim demo did not start";
    }
    void TearDown() override
    {
        sim_->terminate();
        sim_->waitForFinished(5000);
        delete sim_;
        qunsetenv("P7_DEMO_FILE");
    }

    static QString statePath() { return scratch().filePath("state.json"); }
    QString subnet() const { return description_["pcAddress"].toString().section('.', 0, 2) + "."; }
    static CtlRun ctl(const QStringList& args) { return runCtl(QStringList{"--demo", "--wait", "500"} + args); }
    static QString file(const QString& name, const QByteArray& content)
    {
        const QString path = scratch().filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QJsonArray modules()
    {
        QFile f(statePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object()["modules"].toArray();
    }
    // What reached the modules, summed over all of them: searches answered, reads, and every
    // datagram that writes (blocks, restarts, end-writes, resets).
    struct Sent {
        int searches = 0;
        int reads = 0;
        int writes = 0;
    };
    static Sent sent(const QString& onlyMac = {})
    {
        Sent s;
        for (const QJsonValue& m : modules()) {
            if (!onlyMac.isEmpty() && m["mac"].toString().remove(' ') != onlyMac)
                continue;
            const QJsonObject c = m["counts"].toObject();
            s.searches += m["searches"].toInt();
            s.reads += c["reads"].toInt();
            for (const char* key : {"baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites", "factoryResets"})
                s.writes += c[key].toInt();
        }
        return s;
    }
    // The restarts of each module under mac, by the address it answers from.
    static QMap<QString, int> restartsUnder(const QString& mac)
    {
        QMap<QString, int> out;
        for (const QJsonValue& m : modules())
            if (m["mac"].toString().remove(' ') == mac)
                out.insert(m["answersFrom"].toString(), m["counts"]["restarts"].toInt());
        return out;
    }

    QProcess* sim_ = nullptr;
    QJsonObject description_;
};

}  // namespace

TEST_F(CtlAddress, HostileAddressesAreRefusedWithTheirReasonAndNothingIsWritten)
{
    const QString s = subnet();
    const auto planFile = [&](const QString& rows) {
        static int n = 0;
        return file(QStringLiteral("plan-row-%1.csv").arg(++n), ("mac,ip,name,mask,gateway\n" + rows).toUtf8());
    };
    const auto fleetFile = [&](const QString& json) {
        static int n = 0;
        return file(QStringLiteral("fleet-%1.json").arg(++n), json.toUtf8());
    };
    struct Case {
        QStringList args;
        int exit;
        QString reason;
        bool beforeSearch;  // refused before anything at all is sent
    };
    const Case cases[] = {
        {{"write", MacCloud, "StaticIP=0.0.0.0"}, 1, "0.0.0.0 is no module's address", true},
        {{"write", MacCloud, "StaticIP=255.255.255.255"}, 1, "255.255.255.255 is a reserved address", true},
        {{"write", MacCloud, "StaticIP=224.0.0.9"}, 1, "224.0.0.9 is a multicast address", true},
        {{"write", MacCloud, "StaticIP=10.0.0.5"}, 1, "10.0.0.5 is outside loopback", true},
        {{"write", MacCloud, "SubnetMask=255.0.255.0"}, 1, "255.0.255.0 is not a subnet mask", true},
        {{"write", MacCloud, "StaticIP=" + s + "255"}, 1, s + "255 is the broadcast address of " + s + "0/24", false},
        {{"write", MacCloud, "StaticIP=" + s + "0"}, 1, s + "0 is the network address of " + s + "0/24", false},
        {{"write", MacCloud, "GatewayIP=" + s + "10"}, 1, "the gateway " + s + "10 is the module's own address", false},
        {{"write", MacCloud, "GatewayIP=127.78.0.1"}, 1, "the gateway 127.78.0.1 is not in " + s + "0/24", false},
        {{"write", MacCloud, "StaticIP=" + s + "11"}, 1, "module 02 77 00 00 00 11 already has it", false},
        {{"write", MacCloud, "StaticIP=" + s + "1"}, 1, "it is this computer's address", false},
        {{"assign", "--first", s + "0", MacCloud}, 1, s + "0 is no host address of " + s + "0/24", true},
        {{"assign", "--first", "10.0.0.5", MacCloud}, 1, "10.0.0.5 is outside loopback", true},
        {{"assign", "--first", s + "30", "--gateway", s + "255", MacCloud}, 1,
         "the gateway " + s + "255 is the broadcast address of " + s + "0/24", true},
        {{"assign", "--plan", planFile(MacCloud + "," + s + "0.0.0.0\n")}, 1, "is not an address", true},
        {{"assign", "--plan", planFile(MacCloud + ",0.0.0.0\n")}, 1, "0.0.0.0 is no module's address", true},
        {{"assign", "--plan", planFile(MacCloud + "," + s + "255,,255.255.255.0,\n")}, 5,
         s + "255 is the broadcast address of " + s + "0/24", false},
        {{"assign", "--plan", planFile(MacCloud + "," + s + "40,,255.255.255.0," + s + "40\n")}, 5,
         "the gateway " + s + "40 is the module's own address", false},
        {{"assign", "--plan", planFile(MacCloud + ",10.0.0.40\n")}, 5, "10.0.0.40 is outside loopback", false},
        {{"assign", "--plan", planFile(MacCloud + "," + s + "11\n")}, 5, "module 02 77 00 00 00 11 already has it", false},
        {{"plan", fleetFile(QStringLiteral(R"({"shared": {"StaticIP": "%1"}, "modules": {"%2": {}, "%3": {}}})")
                                .arg(s + "40", MacCloud, MacXC))},
         1, "the shared part would give every module the same address", true},
        {{"apply", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%3"}, "%2": {"StaticIP": "%3"}}})")
                                 .arg(MacCloud, MacXC, s + "40"))},
         1, "StaticIP " + s + "40 is given to two modules", true},
        {{"apply", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "0.0.0.0"}}})").arg(MacCloud))}, 1,
         "0.0.0.0 is no module's address", true},
        {{"apply", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2", "SubnetMask": "255.255.255.0"}}})")
                                 .arg(MacCloud, s + "255"))},
         1, s + "255 is the broadcast address of " + s + "0/24", true},
        {{"plan", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "10.0.0.40"}}})").arg(MacCloud))}, 1,
         "10.0.0.40 is outside loopback", true},
        {{"apply", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2"}}})").arg(MacCloud, s + "11"))}, 1,
         "module 02 77 00 00 00 11 already has it", false},
        {{"apply", fleetFile(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2"}}})").arg(MacCloud, s + "1"))}, 1,
         "it is this computer's address", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Sent before = sent();
        for (bool json : {false, true}) {
            const CtlRun run = ctl(json ? c.args + QStringList{"--json"} : c.args);
            EXPECT_EQ(run.exitCode, c.exit) << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE((run.out + run.err).contains(c.reason)) << run.out.toStdString() << run.err.toStdString();
        }
        const Sent after = sent();
        EXPECT_EQ(after.writes, before.writes);
        if (c.beforeSearch) {
            EXPECT_EQ(after.searches, before.searches);
            EXPECT_EQ(after.reads, before.reads);
        }
    }
}

TEST_F(CtlAddress, APlanRowWithoutAMaskKeepsTheModulesOwnAndTheDryRunSaysSo)
{
    const QString plan = file("keep.csv", (MacCloud + "," + subnet() + "44\n").toUtf8());
    const CtlRun dry = ctl({"assign", "--plan", plan, "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.out.toStdString() << dry.err.toStdString();
    const QJsonObject row = dry.json().array().first().toObject();
    EXPECT_EQ(row["new_ip"].toString(), subnet() + "44");
    EXPECT_TRUE(row["mask"].isNull());
    EXPECT_TRUE(row["gateway"].isNull());
    const CtlRun text = ctl({"assign", "--plan", plan, "--dry-run"});
    EXPECT_TRUE(text.out.contains("mask kept\tgateway kept")) << text.out.toStdString();
    const CtlRun given = ctl({"assign", "--plan", plan, "--mask", "255.255.0.0", "--dry-run"});
    EXPECT_TRUE(given.out.contains("mask 255.255.0.0\tgateway kept")) << given.out.toStdString();
    // A row the assign would skip (firmware too old) is said with its status; the dry run is no failure.
    const QString withOld = file("old.csv", (MacCloud + "," + subnet() + "44\n" + compactMac(p7::demo::OldFirmware) + "," +
                                             subnet() + "45\n").toUtf8());
    const CtlRun skips = ctl({"assign", "--plan", withOld, "--dry-run", "--json"});
    EXPECT_EQ(skips.exitCode, 0) << skips.out.toStdString() << skips.err.toStdString();
    QStringList outcomes;
    for (const QJsonValue& v : skips.json().array())
        outcomes << v["outcome"].toString();
    EXPECT_TRUE(outcomes.contains("planned") && outcomes.size() == 2) << skips.out.toStdString();
    EXPECT_EQ(sent().writes, 0);
}

TEST_F(CtlAddress, AWriteToAMacTwoModulesShareIsRefusedAndARestartSaysItReachedBoth)
{
    for (bool json : {false, true}) {
        const CtlRun run = ctl(json ? QStringList{"write", MacTwin, "ModName=Copy", "--json"}
                                    : QStringList{"write", MacTwin, "ModName=Copy"});
        EXPECT_EQ(run.exitCode, 5) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((json ? run.out : run.err).contains("answer under one MAC")) << run.out.toStdString();
        if (json) {
            EXPECT_EQ(run.json().object()["shared_mac"].toArray().size(), 2);
            EXPECT_FALSE(run.json().object()["written"].toBool(true));
        }
    }
    // assign holds them to the same: one address would go to both.
    const CtlRun assign = ctl({"assign", "--first", subnet() + "30", MacTwin});
    EXPECT_EQ(assign.exitCode, 5) << assign.out.toStdString() << assign.err.toStdString();
    EXPECT_TRUE(assign.out.contains("2 modules answer under this MAC")) << assign.out.toStdString();
    EXPECT_EQ(sent(MacTwin).writes, 0);
    EXPECT_EQ(sent(MacTwin).reads, 0);

    const CtlRun text = ctl({"restart", MacTwin});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("It reached every module under")) << text.out.toStdString();
    QProcess::execute("sleep", {"0.3"});  // both take their restart time
    const CtlRun json = ctl({"restart", MacTwin, "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.out.toStdString();
    const QJsonArray shared = json.json().object()["shared_mac"].toArray();
    EXPECT_EQ(shared.size(), 2);
    const QMap<QString, int> restarts = restartsUnder(MacTwin);
    ASSERT_EQ(restarts.size(), 2);
    for (int n : restarts)
        EXPECT_EQ(n, 2);
}

TEST_F(CtlAddress, VerifyAfterANewPasswordReadsBackWithIt)
{
    const CtlRun run = ctl({"write", MacCloud, "Password=pw9", "--verify"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("verified")) << run.out.toStdString();
    // The module takes the new one from now on, and no longer the old.
    EXPECT_EQ(ctl({"--password", "pw9", "read", MacCloud}).exitCode, 0);
    EXPECT_EQ(ctl({"read", MacCloud}).exitCode, 3);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
