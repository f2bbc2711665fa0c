// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl --demo against a "p7sim demo" of the test's own (its description in the test's folder):
// search, read, write, restart, reset, the login a module rejects, the serial module and an
// upgrade, all on loopback; and the one line that says how to start a demo when none runs, or
// why a description cannot be trusted.
#include "BoundSockets.h"
#include "CtlProcess.h"
#include "DemoModules.h"
#include "ModuleLogins.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

// The demo's modules by the MAC p7ctl is given, in its compact form.
QString compactMac(int index)
{
    return p7::demo::MacOf(index).remove(' ');
}
const QString MacCloud = compactMac(p7::demo::CloudXB);
const QString MacXC = compactMac(p7::demo::PlainXC);
const QString MacXB = compactMac(p7::demo::PlainXB);
const QString MacLocked = compactMac(p7::demo::Locked);

QString demoFile()
{
    static QTemporaryDir dir;
    return dir.filePath("demo.json");
}

void writeDescription(const QJsonObject& o, QFile::Permissions permissions)
{
    QFile file(demoFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(o).toJson());
    file.close();
    file.setPermissions(permissions);
}

TEST(CtlWithoutDemo, SaysInOneLineHowToStartOneOrWhyTheDescriptionIsRefused)
{
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    // A running process that is no demo: its number was given to another program since.
    const double notADemo = static_cast<double>(QCoreApplication::applicationPid());
    const QJsonObject fine{{"pid", notADemo}, {"pcAddress", "127.77.9.1"}, {"broadcastAddress", "127.77.9.255"}};
    QJsonObject offLoopback = fine;
    offLoopback["broadcastAddress"] = "255.255.255.255";
    struct Case {
        const char* name;
        std::optional<QJsonObject> file;
        QFile::Permissions permissions;
        const char* says;
    } cases[] = {
        {"no file", std::nullopt, own, "p7config --demo"},
        {"stale", fine, own, "p7config --demo"},
        {"off loopback", offLoopback, own, "is not a loopback address"},
        {"writable by others", fine, own | QFile::WriteOther, "writable by others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(demoFile());
        if (c.file)
            writeDescription(*c.file, c.permissions);
        const CtlRun run = runCtl({"--demo", "search"}, {{}, {"P7_DEMO_FILE=" + demoFile()}});
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
    }
    QFile::remove(demoFile());
    const CtlRun run = runCtl({"--demo", "search"}, {{}, {"P7_DEMO_FILE=" + demoFile()}});
    EXPECT_TRUE(run.err.contains("bash scripts/run.sh --demo")) << run.err.toStdString();
}

class CtlDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("P7_DEMO_FILE", demoFile().toLocal8Bit());
        sim_ = new QProcess;
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each step reads a module back at once, so its restarts take no time here.
        sim_->start(QStringLiteral(P7SIM_PATH), {"demo", "--restart-ms", "0"});
        if (sim_->waitForReadyRead(20000))
            description_ = QJsonDocument::fromJson(sim_->readLine()).object();
    }
    static void TearDownTestSuite()
    {
        sim_->terminate();
        sim_->waitForFinished(5000);
        delete sim_;
        sim_ = nullptr;
        qunsetenv("P7_DEMO_FILE");
    }
    void SetUp() override { ASSERT_FALSE(description_.isEmpty()) << "p7sim demo did not start"; }

    static QString subnet() { return description_["pcAddress"].toString().section('.', 0, 2) + "."; }
    static QString ipOf(int index) { return subnet() + QString::number(p7::demo::HostOf(index)); }
    static CtlRun ctl(const QStringList& args, const CtlSetup& setup = {})
    {
        return runCtl(QStringList{"--demo"} + args, setup);
    }

    static inline QProcess* sim_ = nullptr;
    static inline QJsonObject description_;
};

TEST_F(CtlDemo, SearchListsTheDemoModulesOnItsOwnAddresses)
{
    const CtlRun run = ctl({"search", "--json", "--wait", "500"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray found = run.json().array();
    ASSERT_EQ(found.size(), p7::demo::ModuleCount);
    QStringList kinds;
    for (const QJsonValue& v : found) {
        const QJsonObject o = v.toObject();
        EXPECT_TRUE(o["ip"].toString().startsWith(subnet())) << o["ip"].toString().toStdString();
        EXPECT_EQ(o["local_ip"].toString(), description_["pcAddress"].toString());
        kinds << o["kind"].toString();
    }
    kinds.sort();
    // One firmware too old; three fresh XB on one address.
    EXPECT_EQ(kinds, QStringList({"XB", "XB", "XB", "XB", "XB", "XC", "XC", "none"}));

    // Every socket of the simulation is on loopback.
    const auto sockets = sockettest::boundUdpSockets(sim_->processId());
    EXPECT_GE(sockets.size(), 4u);
    EXPECT_EQ(sockettest::notOnLoopback(sockets), QStringList());
}

TEST_F(CtlDemo, ReadsWritesRestartsAndResetsAModule)
{
    const CtlRun cloud = ctl({"read", MacCloud, "--json"});
    ASSERT_EQ(cloud.exitCode, 0) << cloud.err.toStdString();
    EXPECT_EQ(cloud.json().object()["cloud"].toObject()["CloudId"].toString(), QLatin1String(p7::demo::CloudId));

    const CtlRun written = ctl({"write", MacXC, "ModName=Pump-7", "--verify"});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    auto name = [&] { return ctl({"read", MacXC, "--json"}).json().object()["base"].toObject()["ModName"].toString(); };
    EXPECT_EQ(name(), "Pump-7");
    EXPECT_EQ(ctl({"restart", MacXC}).exitCode, 0);
    EXPECT_EQ(ctl({"reset", MacXC}).exitCode, 0);
    EXPECT_EQ(name(), p7::demo::NameOf(p7::demo::PlainXC));  // the factory settings it started with
}

// A factory reset forgets the login kept for the module: its login is the factory one again, so
// the next search with --check-login reads it and marks it so (it was refused before).
TEST_F(CtlDemo, AFactoryResetForgetsTheModulesKeptLogin)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QStringList inConfig{"--config-dir", config.path()};
    const auto mac = *p7::MacAddress::parse(MacXB.toStdString());
    // The mark of the module, searched again when a busy machine kept its answer from coming in time.
    auto markOf = [&]() -> QJsonValue {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const CtlRun run = ctl(inConfig + QStringList{"search", "--check-login", "--json", "--wait", "1000"});
            for (const QJsonValue& v : run.json().array())
                if (v.toObject()["mac"].toString().remove(' ') == MacXB && v.toObject().contains("factory_login"))
                    return v.toObject()["factory_login"];
        }
        return QJsonValue::Undefined;
    };
    // The module is given a login of its own, and that login is kept for it.
    ASSERT_EQ(ctl({"write", MacXB, "Username=tech", "Password=k3y"}).exitCode, 0);
    {
        p7::TModuleLogins logins = p7::TModuleLogins::InFolders({config.path().toStdString(), config.path().toStdString()});
        logins.set(mac, {"tech", "k3y"});
        ASSERT_TRUE(logins.save());
    }
    EXPECT_EQ(markOf(), QJsonValue(false));

    const CtlRun reset = ctl(inConfig + QStringList{"reset", MacXB});
    ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    p7::TModuleLogins after = p7::TModuleLogins::InFolders({config.path().toStdString(), config.path().toStdString()});
    ASSERT_TRUE(after.load());
    EXPECT_FALSE(after.find(mac));
    EXPECT_EQ(markOf(), QJsonValue(true));
}

TEST_F(CtlDemo, OneModuleWantsItsOwnPassword)
{
    const CtlRun refused = ctl({"read", MacLocked});
    EXPECT_EQ(refused.exitCode, 3) << refused.err.toStdString();
    const CtlRun read = ctl({"read", MacLocked, "--json"}, {{}, {"P7_PASSWORD=" + p7::demo::PasswordOf(p7::demo::Locked)}});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
}

TEST_F(CtlDemo, TheSerialModuleIsOnTheDemosPty)
{
    const QString pty = description_["serialPort"].toString();
    EXPECT_TRUE(ctl({"serial", "list"}).out.split('\n').contains(pty));
    const CtlRun run = ctl({"serial", "read", "--model", "XB", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.json().object()["base"].toObject()["ModName"].toString(), QLatin1String(p7::demo::SerialModuleName));
}

TEST_F(CtlDemo, UpgradesAModuleWithTheDemosImageAgainAndAgain)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const CtlRun run = ctl({"upgrade", "--ip", ipOf(p7::demo::PlainXB), "--mac", MacXB});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), "succeeded");
    }
    // Outside the demo's scope nothing is woken.
    const CtlRun outside = ctl({"upgrade", "--ip", "192.168.0.7", "--mac", MacXB});
    EXPECT_NE(outside.exitCode, 0);
}

// Several MACs or --all: one search, the engine's batch, one result per module (a named MAC
// that did not answer among them) and the worst status as the exit status.
TEST_F(CtlDemo, RestartsAndImportsSeveralModulesWithOneResultEach)
{
    auto outcomes = [](const CtlRun& run) {
        QMap<QString, QString> byMac;
        for (const QJsonValue& v : run.json().array())
            byMac.insert(v["mac"].toString().remove(' '), v["outcome"].toString());
        return byMac;
    };
    const QString MacOld = compactMac(p7::demo::OldFirmware), MacAbsent = "027700000099";
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QMap<QString, QString> outcomes;
    };
    QMap<QString, QString> all{{MacCloud, "done"},    {MacXC, "done"},
                               {MacXB, "done"},       {MacOld, "skipped"},
                               {MacLocked, "login-rejected"}};
    for (int fresh : {p7::demo::Fresh1, p7::demo::Fresh2, p7::demo::Fresh3})
        all.insert(compactMac(fresh), "done");  // one address, each module its own result
    // A restart reaches even the firmware too old to configure; a read does not.
    QMap<QString, QString> restartAll = all;
    restartAll[MacOld] = "done";
    const Case cases[] = {
        {"two restarts and one absent", {"restart", MacXB, p7::demo::MacOf(p7::demo::CloudXB).replace(' ', ':'), MacAbsent}, 2,
         {{MacXB, "done"}, {MacCloud, "done"}, {MacAbsent, "not-found"}}},
        {"restart all", {"restart", "--all"}, 3, restartAll},
        {"reset two", {"reset", MacXC, MacCloud}, 0, {{MacXC, "done"}, {MacCloud, "done"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun run = ctl(c.args + QStringList{"--json"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(outcomes(run), c.outcomes) << run.out.toStdString();
    }
    for (const QJsonValue& v : ctl({"restart", "--all", "--json"}).json().array()) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o["ip"].toString().startsWith(subnet()), true) << o["ip"].toString().toStdString();
        EXPECT_EQ(o.contains("error"), o["outcome"] != "done");
    }
    // Text: one line per module, its MAC first.
    const CtlRun text = ctl({"restart", MacXB, MacXC});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out.trimmed().split('\n').size(), 2) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(p7::demo::MacOf(p7::demo::PlainXB) + "\t" + subnet())) << text.out.toStdString();
    // Neither MACs nor --all, or both: nothing is sent.
    EXPECT_EQ(ctl({"restart"}).exitCode, 1);
    EXPECT_EQ(ctl({"reset", MacXB, "--all"}).exitCode, 1);

    // A profile exported from one XB, edited by hand, onto several modules: the XB ones take it
    // and keep their own address and name; the XC one is skipped for its kind.
    QTemporaryDir dir;
    const QString file = dir.filePath("xb.json");
    ASSERT_EQ(ctl({"export", MacXB, file}).exitCode, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject profile = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject base = profile["base"].toObject();
    base["DevId"] = 4444;
    base["ModName"] = "Line 4";
    profile["base"] = base;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(profile).toJson());
    f.close();
    auto readBase = [&](const QString& mac) { return ctl({"read", mac, "--json"}).json().object()["base"].toObject(); };
    const QString cloudIp = readBase(MacCloud)["StaticIP"].toString();

    const CtlRun imported = ctl({"import", MacXB, MacCloud, MacXC, file, "--json"});
    EXPECT_EQ(imported.exitCode, 1) << imported.out.toStdString();
    EXPECT_EQ(outcomes(imported), (QMap<QString, QString>{{MacXB, "done"}, {MacCloud, "done"}, {MacXC, "skipped"}}));
    for (const QJsonValue& v : imported.json().array()) {
        if (v["outcome"] == "done") {
            EXPECT_TRUE(v["written"].toArray().contains("DevId"));
            EXPECT_FALSE(v["written"].toArray().contains("ModName"));
        } else {
            EXPECT_TRUE(v["error"].toString().contains("XC")) << v["error"].toString().toStdString();
        }
    }
    for (const QString& mac : {MacXB, MacCloud})
        EXPECT_EQ(readBase(mac)["DevId"].toInt(), 4444);
    EXPECT_EQ(readBase(MacCloud)["ModName"].toString(), p7::demo::NameOf(p7::demo::CloudXB));
    // One address or one MAC onto several modules is refused before anything is sent.
    const CtlRun identity = ctl({"import", MacXB, MacCloud, file, "--with-identity"});
    EXPECT_EQ(identity.exitCode, 1);
    EXPECT_TRUE(identity.err.contains("StaticIP, UserMAC")) << identity.err.toStdString();
    EXPECT_EQ(readBase(MacCloud)["StaticIP"].toString(), cloudIp);
    EXPECT_EQ(ctl({"read", MacCloud, "--json"}).json().object()["cloud"].toObject()["CloudId"].toString(),
              QLatin1String(p7::demo::CloudId));

    // A profile of no kind, on every module.
    const QString packing = dir.filePath("packing.json");
    QFile p(packing);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(R"({"port": {"PackTime": 25}})");
    p.close();
    const CtlRun everyModule = ctl({"import", "--all", packing, "--json"});
    EXPECT_EQ(everyModule.exitCode, 5) << everyModule.out.toStdString();
    EXPECT_EQ(outcomes(everyModule), all);
    for (const QString& mac : {MacCloud, MacXC, MacXB})
        EXPECT_EQ(ctl({"read", mac, "--json"}).json().object()["port"].toObject()["PackTime"].toInt(), 25);
    EXPECT_EQ(ctl({"import", MacXB, MacXC, packing, "--verify"}).exitCode, 1);
}

// Several modules, each with its own result as it ends: a MAC that no module has times out
// without stopping the next while the failures stay within the budget; one after another with
// --parallel 1; the exit status is the first failure's. Lists and repeated options name the same
// modules; the JSON is one object per line. A first module (the canary) that fails starts no
// other: each says it was not started.
TEST_F(CtlDemo, UpgradesSeveralModulesOneAfterAnotherWithOneResultEach)
{
    const QString nobody = "0277000000AA";
    const CtlRun text = ctl({"--lang", "en", "--wait", "1500", "upgrade", "--parallel", "1", "--ip", ipOf(p7::demo::PlainXC), "--mac",
                             MacXC, "--ip", subnet() + "20," + ipOf(p7::demo::PlainXB), "--mac", nobody + "," + MacXB});
    EXPECT_EQ(text.exitCode, 4) << text.err.toStdString();
    EXPECT_EQ(text.out.trimmed().split('\n'),
              (QStringList{ipOf(p7::demo::PlainXC) + " " + p7::demo::MacOf(p7::demo::PlainXC) + " succeeded",
                           subnet() + "20 02 77 00 00 00 AA timed out",
                           ipOf(p7::demo::PlainXB) + " " + p7::demo::MacOf(p7::demo::PlainXB) + " succeeded"}));
    EXPECT_TRUE(text.err.contains(subnet() + "20: ")) << text.err.toStdString();
    // Each module's progress as it goes, on its own lines, wave by wave.
    EXPECT_TRUE(text.err.contains("Wave 3: " + ipOf(p7::demo::PlainXB))) << text.err.toStdString();
    for (const QString& ip : {ipOf(p7::demo::PlainXC), ipOf(p7::demo::PlainXB)})
        EXPECT_TRUE(text.err.contains(QRegularExpression(QRegularExpression::escape(ip) + ": Upgrade progress\\.\\.\\.[1-9][0-9]?%")))
            << text.err.toStdString();

    const CtlRun json = ctl({"--json", "--wait", "1500", "upgrade", "--ip", ipOf(p7::demo::PlainXB), "--mac", MacXB,
                             "--ip", subnet() + "20", "--mac", nobody});
    EXPECT_EQ(json.exitCode, 4) << json.err.toStdString();
    const QStringList lines = json.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << json.out.toStdString();
    const struct {
        const char* verdict;
        int exit;
    } expected[] = {{"succeeded", 0}, {"timed out", 4}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(o["verdict"].toString(), expected[i].verdict) << lines[i].toStdString();
        EXPECT_EQ(o["exit"].toInt(), expected[i].exit);
        EXPECT_EQ(o["ip"].toString(), (i == 0 ? ipOf(p7::demo::PlainXB) : subnet() + "20"));
        EXPECT_EQ(o["wave"].toInt(), i + 1);
    }

    const CtlRun canary = ctl({"--wait", "1500", "upgrade", "--ip", subnet() + "20", "--mac", nobody, "--ip",
                               ipOf(p7::demo::PlainXB), "--mac", MacXB});
    EXPECT_EQ(canary.exitCode, 5) << canary.err.toStdString();
    EXPECT_EQ(canary.out.trimmed().split('\n'),
              (QStringList{subnet() + "20 02 77 00 00 00 AA timed out",
                           ipOf(p7::demo::PlainXB) + " " + p7::demo::MacOf(p7::demo::PlainXB) + " not started"}));
    EXPECT_TRUE(canary.err.contains("the canary")) << canary.err.toStdString();

    // The demo's one boot loader takes one transfer at a time: waves of four there upgrade one
    // module each, and every module succeeds.
    const CtlRun oneLoader = ctl({"--json", "--wait", "1500", "upgrade", "--parallel", "4", "--ip", ipOf(p7::demo::PlainXC),
                                  "--mac", MacXC, "--ip", ipOf(p7::demo::PlainXB), "--mac", MacXB, "--ip",
                                  ipOf(p7::demo::CloudXB), "--mac", MacCloud});
    EXPECT_EQ(oneLoader.exitCode, 0) << oneLoader.out.toStdString() << oneLoader.err.toStdString();
    QList<int> waves;
    for (const QString& line : oneLoader.out.trimmed().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(o["verdict"].toString(), "succeeded") << line.toStdString();
        waves << o["wave"].toInt();
    }
    std::sort(waves.begin(), waves.end());
    EXPECT_EQ(waves, (QList<int>{1, 2, 3}));

    // Numbers the waves cannot take are refused before any module is woken.
    for (const QStringList& bad : {QStringList{"--parallel", "0"}, QStringList{"--parallel", "x"},
                                   QStringList{"--max-failures", "-1"}}) {
        const CtlRun refused = ctl(QStringList{"upgrade"} + bad + QStringList{"--ip", ipOf(p7::demo::PlainXC), "--mac",
                                                                            MacXC, "--ip", ipOf(p7::demo::PlainXB), "--mac", MacXB});
        EXPECT_EQ(refused.exitCode, 1) << bad.join(' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }

    // A pair short of an address is refused before any module is woken.
    const CtlRun unpaired = ctl({"upgrade", "--ip", ipOf(p7::demo::PlainXC), "--mac", MacXC + "," + MacXB});
    EXPECT_EQ(unpaired.exitCode, 1);
    EXPECT_TRUE(unpaired.out.isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
