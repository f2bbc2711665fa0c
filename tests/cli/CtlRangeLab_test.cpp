// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl beyond the PC's own networks, in the lab: m9 stands behind a router that passes no
// broadcast. A range or a site finds the modules there, a read and a write reach them by their
// own address, their firmware upgrade is refused with its reason, and a module that answers by
// broadcast is not found (said once, with that likely reason).
#include "CtlProcess.h"
#include "LabFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

const QString MacFar = "02 09 00 00 00 21";     // XB at 10.77.9.21
const QString MacFarXC = "02 09 00 00 00 22";   // XC at 10.77.9.22
const QString MacLoud = "02 09 00 00 00 23";    // answers by broadcast: never heard across the router

class CtlRangeLab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        m9 = new labtest::SimHost(
            "m9", labtest::config({labtest::module("10.77.9.21", MacFar, "XB", {{"name", "Far XB"}}),
                                   labtest::module("10.77.9.22", MacFarXC, "XC", {{"name", "Far XC"}}),
                                   labtest::module("10.77.9.23", MacLoud, "XB", {{"answer", "broadcast"}})}));
        ASSERT_TRUE(m9->started()) << m9->errors().toStdString();
    }
    static void TearDownTestSuite() { delete m9; }

    // In a settings folder of the test's own: the sites are written there.
    CtlRun ctl(const QStringList& args)
    {
        return runProgram(QStringLiteral(P7CTL_PATH), QStringList{"--config-dir", dir_.path(), "--lang", "en"} + args);
    }

    QTemporaryDir dir_;
    static inline labtest::SimHost* m9 = nullptr;
};

TEST_F(CtlRangeLab, ARangeFindsTheModulesBehindTheRouter)
{
    const CtlRun run = ctl({"--json", "search", "--range", "10.77.9.20-25"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QMap<QString, QJsonObject> byMac;
    for (const QJsonValue& v : run.json().array())
        byMac.insert(v.toObject().value("mac").toString(), v.toObject());
    ASSERT_TRUE(byMac.contains(MacFar)) << run.out.toStdString();
    ASSERT_TRUE(byMac.contains(MacFarXC)) << run.out.toStdString();
    EXPECT_FALSE(byMac.contains(MacLoud));
    EXPECT_EQ(byMac[MacFar].value("ip").toString(), "10.77.9.21");
    EXPECT_EQ(byMac[MacFar].value("reached_at").toString(), "10.77.9.21");
    EXPECT_EQ(byMac[MacFar].value("local_ip").toString(), "10.77.1.1");  // the binding the route leaves by
    EXPECT_EQ(byMac[MacFarXC].value("kind").toString(), "XC");
    // The modules of the PC's own networks answer the broadcast beside it, as always.
    for (const QJsonObject& o : byMac)
        if (!o.value("ip").toString().startsWith("10.77.9."))
            EXPECT_FALSE(o.contains("reached_at"));
    // One request per address of the range.
    EXPECT_GE(m9->module(MacFar).value("searches").toInt(), 1);

    // The text form ends with the site column, after the marks: "-" for a range given alone.
    const CtlRun text = ctl({"search", "--range", "10.77.9.21"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList line = text.out.split('\n').filter("10.77.9.21").value(0).split('\t');
    ASSERT_EQ(line.size(), 9) << text.out.toStdString();
    EXPECT_EQ(line[7], "-");  // no mark
    EXPECT_EQ(line[8], "-");
    EXPECT_TRUE(text.err.contains("Searching 1 addresses by unicast, 100 a second")) << text.err.toStdString();
}

TEST_F(CtlRangeLab, AReadAndAWriteReachTheModuleByItsOwnAddress)
{
    const CtlRun read = ctl({"--json", "read", MacFar, "--range", "10.77.9.0/24", "--rate", "500"});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.json().object().value("mac").toString(), MacFar);
    EXPECT_EQ(read.json().object().value("base").toObject().value("ModName").toString(), "Far XB");

    const CtlRun write = ctl({"write", MacFarXC, "ModName=Renamed", "--verify", "--range", "10.77.9.22"});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_TRUE(labtest::waitFor(
        [&] { return m9->module(MacFarXC).value("counts").toObject().value("baseWrites").toInt() == 1; }));
    // Every datagram of it went to the module's own address: the sim heard it there, from the PC.
    const QJsonArray heard = m9->state().value("heard").toArray();
    ASSERT_FALSE(heard.isEmpty());
    for (const QJsonValue& h : heard)
        EXPECT_EQ(h.toObject().value("from").toString(), "10.77.1.1");
}

TEST_F(CtlRangeLab, ASiteIsKeptAndSearchedByName)
{
    const CtlRun add = ctl({"site", "add", "Plant 9 — line 1", "10.77.9.21,10.77.9.22", "10.77.9.30-40"});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    EXPECT_EQ(add.out.trimmed(), "Site \"Plant 9 — line 1\" added: 10.77.9.21, 10.77.9.22, 10.77.9.30-40");
    const CtlRun list = ctl({"--json", "site", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray sites = list.json().array();
    ASSERT_EQ(sites.size(), 1);
    EXPECT_EQ(sites[0].toObject().value("name").toString(), "Plant 9 — line 1");
    EXPECT_TRUE(sites[0].toObject().value("ticked").toBool());
    EXPECT_EQ(sites[0].toObject().value("ranges").toArray().size(), 3);

    const CtlRun run = ctl({"--json", "search", "--site", "plant 9 — LINE 1"});  // names match without case
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    int far = 0;
    for (const QJsonValue& v : run.json().array())
        if (v.toObject().value("reached_at").toString().startsWith("10.77.9.")) {
            EXPECT_EQ(v.toObject().value("site").toString(), "Plant 9 — line 1");
            ++far;
        }
    EXPECT_EQ(far, 2);

    EXPECT_EQ(ctl({"site", "remove", "Plant 9 — line 1"}).exitCode, 0);
    const CtlRun gone = ctl({"search", "--site", "Plant 9 — line 1"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains("There is no site \"Plant 9 — line 1\"")) << gone.err.toStdString();
}

TEST_F(CtlRangeLab, TheUpgradeOfAModuleBeyondTheRouterIsRefusedBeforeTheWake)
{
    QTemporaryDir dir;
    QFile image(dir.filePath("fw.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.write(QByteArray(600, 'x')) == 600);
    image.close();
    const CtlRun run = ctl({"upgrade", "--ip", "10.77.9.21", "--mac", MacFar, "--file", image.fileName()});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("asks for its image by broadcast, which no router passes")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("\"p7ctl upgrade\" on a machine there")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Image ")) << "the image was read: " << run.err.toStdString();
}

TEST_F(CtlRangeLab, AModuleThatAnswersByBroadcastIsNotHeardAndTheReasonIsSaid)
{
    const CtlRun run = ctl({"search", "--range", "10.77.9.23"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("10.77.9.23"));
    EXPECT_EQ(run.err.count("No module answered the address search"), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("by broadcast cannot be reached across a router"));
    // The module did get the request: only its answer could not come back.
    EXPECT_TRUE(labtest::waitFor([&] { return m9->module(MacLoud).value("searches").toInt() >= 1; }));
}

TEST_F(CtlRangeLab, EntriesAreCheckedBeforeAnythingIsSent)
{
    const struct {
        QStringList args;
        int exitCode;
        QString says;
    } cases[] = {
        {{"search", "--range", "10.77.9.300", "--range", "10.77.9.21"}, 0, "10.77.9.300: not an IPv4 address"},
        {{"search", "--range", "10.77.1.0/24"}, 0, "addresses on this PC's own network are covered by the broadcast"},
        {{"search", "--range", "10.77.1.1"}, 0, "10.77.1.1: this is the PC's own address"},
        {{"search", "--range", "127.0.0.1"}, 0, "127.0.0.1: 127.0.0.0/8 is this PC itself"},
        {{"search", "--range", "10.77.8.0/21"}, 1, "Search 2046 addresses one by one? At this pace it takes about 23 s. Add --yes"},
        {{"search", "--range", "10.77.9.0/24", "--rate", "0"}, 1, "--rate: \"0\" is not a number"},
        {{"search", "--site", "Nowhere"}, 1, "There is no site \"Nowhere\""},
        {{"site", "add", "Bad", "10.77.9.20-10"}, 1, "Site not saved: 10.77.9.20-10: the range ends before it starts"},
        {{"site", "add", "", "10.77.9.1"}, 1, "Site not saved: the name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
}

}  // namespace
