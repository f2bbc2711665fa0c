// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl assign against a "p7sim demo" of the test's own, on loopback: the modules get their
// addresses by MAC unless --order given says otherwise; a plan with MACs named acts on them alone
// (rows for others not selected, a named MAC without a row left alone); and the results, fed back
// as a plan, change nothing (counted at the simulated modules).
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
const QString Fresh1 = compactMac(p7::demo::Fresh1);
const QString Fresh2 = compactMac(p7::demo::Fresh2);
const QString Fresh3 = compactMac(p7::demo::Fresh3);

class CtlAssignPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(statePath());
        qputenv("P7_DEMO_FILE", dir_.filePath("demo.json").toLocal8Bit());
        sim_ = new QProcess;
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(QStringLiteral(P7SIM_PATH), {"demo", "--restart-ms", "100", "--state", statePath()});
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

    QString statePath() const { return dir_.filePath("state.json"); }
    QString subnet() const { return description_["pcAddress"].toString().section('.', 0, 2) + "."; }
    static CtlRun ctl(const QStringList& args)
    {
        return runCtl(QStringList{"--demo", "--wait", "500", "--lang", "en"} + args);
    }
    QString file(const QString& name, const QString& content) const
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
        return path;
    }
    // Every datagram that wrote to a module (blocks, restarts, end-writes), summed.
    int writes() const
    {
        QFile f(statePath());
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        int n = 0;
        for (const QJsonValue& m : QJsonDocument::fromJson(f.readAll()).object()["modules"].toArray()) {
            const QJsonObject c = m["counts"].toObject();
            for (const char* key : {"baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites"})
                n += c[key].toInt();
        }
        return n;
    }
    // "MAC outcome new_ip" of each result, in the output's order.
    static QStringList rows(const CtlRun& run)
    {
        QStringList out;
        for (const QJsonValue& v : run.json().array())
            out << v["mac"].toString().remove(' ') + " " + v["outcome"].toString() + " " + v["new_ip"].toString();
        return out;
    }

    QTemporaryDir dir_;
    QProcess* sim_ = nullptr;
    QJsonObject description_;
};

}  // namespace

TEST_F(CtlAssignPlan, AddressesGoByMacUnlessTheOrderIsGiven)
{
    const QString s = subnet();
    struct Case {
        QStringList args;
        QStringList rows;
    } cases[] = {
        {{Fresh3, Fresh1, Fresh2}, {Fresh1 + " planned " + s + "150", Fresh2 + " planned " + s + "151",
                                    Fresh3 + " planned " + s + "152"}},
        {{Fresh3, Fresh1, Fresh2, "--order", "mac"},
         {Fresh1 + " planned " + s + "150", Fresh2 + " planned " + s + "151", Fresh3 + " planned " + s + "152"}},
        {{Fresh3, Fresh1, Fresh2, "--order", "given"},
         {Fresh3 + " planned " + s + "150", Fresh1 + " planned " + s + "151", Fresh2 + " planned " + s + "152"}},
        {{"--shared"}, {Fresh1 + " planned " + s + "150", Fresh2 + " planned " + s + "151",
                        Fresh3 + " planned " + s + "152"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun run = ctl(QStringList{"assign", "--first", s + "150", "--dry-run", "--json"} + c.args);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(rows(run), c.rows) << run.out.toStdString();
    }
    const CtlRun bad = ctl({"assign", "--first", s + "150", Fresh1, "--order", "name"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("--order: \"name\" is neither mac nor given")) << bad.err.toStdString();
    // Said where a technician looks.
    const CtlRun help = ctl({"assign", "--help"});
    EXPECT_TRUE(help.out.contains("--order")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("list's order")) << help.out.toStdString();
    EXPECT_EQ(writes(), 0);
}

TEST_F(CtlAssignPlan, APlanWithMacsNamedActsOnThemAlone)
{
    const QString s = subnet();
    const QString plan = file("plan.csv", "mac,ip,name\n" + Fresh3 + "," + s + "163,Valve\n" + Fresh1 + "," + s +
                                              "161,Pump\n");
    struct Case {
        QStringList macs;
        QStringList rows;
    } cases[] = {
        {{}, {Fresh1 + " planned " + s + "161", Fresh3 + " planned " + s + "163"}},
        {{"--order", "given"}, {Fresh3 + " planned " + s + "163", Fresh1 + " planned " + s + "161"}},
        {{Fresh1, Fresh2}, {Fresh1 + " planned " + s + "161", Fresh2 + " left-alone ", Fresh3 + " not-selected " + s + "163"}},
        {{Fresh2}, {Fresh2 + " left-alone ", Fresh3 + " not-selected " + s + "163", Fresh1 + " not-selected " + s + "161"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macs.join(' ').toStdString());
        const CtlRun run = ctl(QStringList{"assign", "--plan", plan, "--dry-run", "--json"} + c.macs);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(rows(run), c.rows) << run.out.toStdString();
    }
    // Nothing to give the one named: nothing is sent, and it says why.
    const CtlRun none = ctl({"assign", "--plan", plan, Fresh2});
    EXPECT_EQ(none.exitCode, 2) << none.out.toStdString();
    EXPECT_TRUE(none.out.contains("left-alone\tFresh 2\tnot in the plan: left alone")) << none.out.toStdString();
    EXPECT_EQ(writes(), 0);
}

TEST_F(CtlAssignPlan, TheResultsFedBackAsAPlanChangeNothing)
{
    const QString s = subnet();
    const QString plan = file("plan.csv", "mac,ip,name\n" + Fresh1 + "," + s + "171,Pump\n" + Fresh2 + "," + s + "172\n");
    const CtlRun run = ctl({"assign", "--plan", plan, "--restart-wait", "300", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // Each result names the module as it is now: the plan's new name, or the one it kept.
    QString again = "mac,ip,name\n";
    QStringList names;
    for (const QJsonValue& v : run.json().array()) {
        names << v["name"].toString();
        again += v["mac"].toString() + "," + v["new_ip"].toString() + "," + v["name"].toString() + "\n";
    }
    EXPECT_EQ(names, (QStringList{"Pump", "Fresh 2"})) << run.out.toStdString();
    const int written = writes();
    EXPECT_GT(written, 0);

    const QString back = file("back.csv", again);
    const CtlRun dry = ctl({"assign", "--plan", back, "--dry-run", "--json"});
    EXPECT_EQ(dry.exitCode, 0) << dry.out.toStdString();
    EXPECT_EQ(rows(dry), (QStringList{Fresh1 + " unchanged " + s + "171", Fresh2 + " unchanged " + s + "172"}));
    const CtlRun second = ctl({"assign", "--plan", back});
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    // The text lines name each module too.
    EXPECT_TRUE(second.out.contains(p7::demo::MacOf(p7::demo::Fresh1) + "\t" + s + "171\t" + s + "171\tunchanged\tPump\t"))
        << second.out.toStdString();
    EXPECT_TRUE(second.err.contains("Nothing to change")) << second.err.toStdString();
    EXPECT_EQ(writes(), written);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
