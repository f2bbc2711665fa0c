// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet beyond the router, in the lab: modules that only a unicast search reaches are planned,
// written and read back at their own addresses, found by a site the desired-settings file names
// or by --range; a new address beyond the router is searched for there; their upgrade stays
// refused with its reason, before anything is sent.
#include "CtlProcess.h"
#include "LabFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

const QString MacFar = "02 09 00 00 00 41";    // XB at 10.77.9.41
const QString MacFarXC = "02 09 00 00 00 42";  // XC at 10.77.9.42
const QString Site = QString::fromUtf8("Plant 2 — line 3");

class CtlFleetLab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        m9 = new labtest::SimHost(
            "m9",
            labtest::config({labtest::module("10.77.9.41", MacFar, "XB", {{"name", "Far XB"}}),
                             labtest::module("10.77.9.42", MacFarXC, "XC", {{"name", "Far XC"}})}),
            {"--add-addresses"});
        ASSERT_TRUE(m9->started()) << m9->errors().toStdString();
    }
    static void TearDownTestSuite() { delete m9; }

    CtlRun ctl(const QStringList& args)
    {
        return runProgram(QStringLiteral(P7CTL_PATH),
                          QStringList{"--config-dir", dir_.path(), "--lang", "en", "--wait", "800"} + args);
    }
    QString desired(const QByteArray& json)
    {
        const QString path = dir_.filePath(QStringLiteral("desired-%1.json").arg(++files_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    }
    static QJsonObject moduleOf(const CtlRun& run, const QString& mac)
    {
        for (const QJsonValue& v : run.json().object()["modules"].toArray())
            if (v["mac"].toString() == mac)
                return v.toObject();
        return {};
    }
    static int counted(const QString& mac, const char* what)
    {
        return m9->module(mac).value("counts").toObject().value(what).toInt();
    }

    QTemporaryDir dir_;
    int files_ = 0;
    static inline labtest::SimHost* m9 = nullptr;
};

TEST_F(CtlFleetLab, ASiteTheFileNamesAndARangeReachModulesBeyondTheRouter)
{
    ASSERT_EQ(ctl({"site", "add", Site, "10.77.9.40-41"}).exitCode, 0);
    // The XB by the site its entry names, the XC by --range.
    const QString file = desired(QStringLiteral(R"({"modules": {
        "020900000041": {"site": "%1", "ModName": "Line-3 far", "BaudRate": 9600},
        "020900000042": {"ModName": "Line-3 XC"}}})")
                                     .arg(Site)
                                     .toUtf8());
    const CtlRun plan = ctl({"--json", "plan", file, "--range", "10.77.9.42"});
    EXPECT_EQ(plan.exitCode, 10) << plan.out.toStdString() << plan.err.toStdString();
    EXPECT_EQ(moduleOf(plan, MacFar)["result"].toString(), "pending") << plan.out.toStdString();
    EXPECT_EQ(moduleOf(plan, MacFar)["ip"].toString(), "10.77.9.41");
    EXPECT_EQ(moduleOf(plan, MacFarXC)["result"].toString(), "pending") << plan.out.toStdString();
    EXPECT_EQ(counted(MacFar, "baseWrites"), 0);

    // Without the range the XC is out of reach: not found, as a search would say.
    const CtlRun partly = ctl({"--json", "plan", file});
    EXPECT_EQ(partly.exitCode, 2) << partly.out.toStdString();
    EXPECT_EQ(moduleOf(partly, MacFar)["result"].toString(), "pending");
    EXPECT_EQ(moduleOf(partly, MacFarXC)["found"].toBool(), false);

    const CtlRun apply = ctl({"--json", "apply", file, "--range", "10.77.9.42"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out.toStdString() << apply.err.toStdString();
    EXPECT_EQ(moduleOf(apply, MacFar)["result"].toString(), "changed");
    EXPECT_EQ(moduleOf(apply, MacFarXC)["result"].toString(), "changed");
    EXPECT_EQ(counted(MacFar, "baseWrites"), 1);
    EXPECT_EQ(counted(MacFarXC, "baseWrites"), 1);
    // Every datagram went to the modules' own addresses, from the PC across the router.
    for (const QJsonValue& h : m9->state().value("heard").toArray())
        EXPECT_EQ(h.toObject().value("from").toString(), "10.77.1.1");

    // Verified there: again, nothing to change, nothing written.
    const CtlRun again = ctl({"--json", "plan", file, "--range", "10.77.9.42"});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_EQ(moduleOf(again, MacFar)["result"].toString(), "unchanged");
    EXPECT_EQ(moduleOf(again, MacFarXC)["result"].toString(), "unchanged");

    // survey takes them too.
    const CtlRun survey = ctl({"--json", "survey", MacFar, "--site", Site});
    ASSERT_EQ(survey.exitCode, 0) << survey.out.toStdString() << survey.err.toStdString();
    ASSERT_EQ(survey.json().array().size(), 1);
    const QJsonObject read = survey.json().array()[0].toObject();
    EXPECT_EQ(read["base"].toObject()["ModName"].toString(), "Line-3 far");
    EXPECT_EQ(read["port"].toObject()["BaudRate"].toInt(), 9600);
}

TEST_F(CtlFleetLab, ANewAddressBeyondTheRouterIsFoundAgainThere)
{
    const QString file = desired(R"({"modules": {"020900000042": {"StaticIP": "10.77.9.52", "ModName": "Moved"}}})");
    const CtlRun apply = ctl({"--json", "apply", file, "--range", "10.77.9.42"});
    ASSERT_EQ(apply.exitCode, 0) << apply.out.toStdString() << apply.err.toStdString();
    EXPECT_EQ(moduleOf(apply, MacFarXC)["result"].toString(), "changed");
    EXPECT_EQ(moduleOf(apply, MacFarXC)["ip"].toString(), "10.77.9.52");
    EXPECT_EQ(m9->module(MacFarXC).value("answersFrom").toString(), "10.77.9.52");
    const CtlRun again = ctl({"--json", "plan", file, "--range", "10.77.9.52"});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
}

TEST_F(CtlFleetLab, AnUpgradeBeyondTheRouterIsRefusedBeforeAnythingIsSent)
{
    QFile image(dir_.filePath("fw.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.write(QByteArray(600, 'x')) == 600);
    image.close();
    const int writes = counted(MacFar, "baseWrites");
    const QString file = desired(QStringLiteral(R"({"modules": {"020900000041": {"ModName": "Never",
        "firmware": {"version": 2099, "file": "%1"}}}})")
                                     .arg(image.fileName())
                                     .toUtf8());
    for (const char* command : {"plan", "apply"}) {
        SCOPED_TRACE(command);
        const CtlRun run = ctl({"--json", command, file, "--range", "10.77.9.41"});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(moduleOf(run, MacFar)["error"].toString().contains("which no router passes")) << run.out.toStdString();
    }
    EXPECT_EQ(counted(MacFar, "baseWrites"), writes);
}

TEST_F(CtlFleetLab, ASurveyNobodyAnswersSaysSoAndExitsTwo)
{
    // No module on the PC's own networks here, and none asked beyond the router.
    for (const QStringList& args : {QStringList{"survey"}, QStringList{"--json", "survey"}}) {
        const CtlRun run = ctl(args);
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains("No module answered the search.")) << run.out.toStdString();
    }
    // A range nobody answers at either.
    const CtlRun range = ctl({"survey", "--range", "10.77.9.60-61"});
    EXPECT_EQ(range.exitCode, 2) << range.err.toStdString();
}

}  // namespace
