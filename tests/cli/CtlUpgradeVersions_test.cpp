// SPDX-License-Identifier: GPL-3.0-or-later
// "p7ctl upgrade" against a "p7sim demo": each module is searched before its upgrade and again
// after it, and its history line, its JSON and a line on standard error name the version it ran
// and the one it runs now; a module that is not found again keeps its verdict and says so.
#include "ChangeHistory.h"
#include "FleetDemoFixture.h"

#include <QJsonDocument>

using namespace ctltest;

namespace {

class CtlUpgradeVersions : public CtlFleet {
protected:
    CtlRun upgrade(const QStringList& modules, const QStringList& extra = {}) const
    {
        return runProgram(QStringLiteral(P7CTL_PATH), QStringList{"--config-dir", config_.path(), "--demo", "--wait", "500"} +
                                                          extra + QStringList{"upgrade"} + modules);
    }
    static QStringList named(const QList<int>& modules)
    {
        QStringList args;
        for (const int m : modules)
            args << "--ip" << ipOf(m) << "--mac" << compactMac(m);
        return args;
    }
    static QString ipOf(int index) { return subnet() + QString::number(p7::demo::HostOf(index)); }
    std::vector<p7::HistoryEntry> upgradeLines() const
    {
        std::vector<p7::HistoryEntry> lines;
        for (const p7::HistoryEntry& e : p7::HistoryFile(config_.filePath("history.jsonl")).read().entries)
            if (e.operation == p7::historyop::Upgrade)
                lines.push_back(e);
        return lines;
    }
    static int imageVersion() { return description_["firmwareVersion"].toInt(); }

    QTemporaryDir config_;
};

// Found again after its restart: "2005 → 2007" in the history, the version now beside the verdict
// (standard error in both languages, version_after in the JSON), the verdicts and the exit
// status as before.
TEST_F(CtlUpgradeVersions, EachModuleSaysTheVersionItRanAndTheOneItRunsNow)
{
    const int before = p7::demo::Modules[p7::demo::PlainXB].version;
    ASSERT_NE(before, imageVersion());
    const CtlRun single = upgrade(named({p7::demo::PlainXB}), {"--lang", "en"});
    EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(single.out.trimmed(), "succeeded");
    EXPECT_TRUE(single.err.contains(p7::demo::MacOf(p7::demo::PlainXB) + ": now version " + QString::number(imageVersion())))
        << single.err.toStdString();
    ASSERT_EQ(upgradeLines().size(), 1u);
    EXPECT_EQ(upgradeLines()[0].outcome, "succeeded");
    ASSERT_EQ(upgradeLines()[0].changes.size(), 1);
    EXPECT_EQ(upgradeLines()[0].changes[0].before, QString::number(before));
    EXPECT_EQ(upgradeLines()[0].changes[0].after, QString::number(imageVersion()));

    const CtlRun json = upgrade(named({p7::demo::PlainXB}), {"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(json.json().object()["verdict"].toString(), "succeeded");
    EXPECT_EQ(json.json().object()["version_after"].toInt(), imageVersion()) << json.out.toStdString();

    // Several: one JSON line each, and in Chinese a line each on standard error.
    const QList<int> two{p7::demo::PlainXB, p7::demo::PlainXC};
    const CtlRun lines = upgrade(named(two), {"--json", "--lang", "zh"});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    const QStringList out = lines.out.trimmed().split('\n');
    ASSERT_EQ(out.size(), 2) << lines.out.toStdString();
    for (const QString& line : out) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(o["verdict"].toString(), "succeeded") << line.toStdString();
        EXPECT_EQ(o["version_after"].toInt(), imageVersion()) << line.toStdString();
    }
    const CtlRun zh = upgrade(named(two), {"--lang", "zh"});
    EXPECT_EQ(zh.exitCode, 0) << zh.err.toStdString();
    EXPECT_EQ(zh.out.trimmed().split('\n').size(), 2) << zh.out.toStdString();
    for (const int m : two)
        EXPECT_TRUE(zh.err.contains(p7::demo::MacOf(m) + QString::fromUtf8("：现为版本 ") + QString::number(imageVersion())))
            << zh.err.toStdString();
    // A module's first line starts from the demo's version, every later one from the image's.
    const std::vector<p7::HistoryEntry> all = upgradeLines();
    ASSERT_EQ(all.size(), 6u);
    QStringList seen;
    for (const p7::HistoryEntry& e : all) {
        const QString mac = QString(e.mac).remove(' ');
        const int first = mac == MacXB ? before : p7::demo::Modules[p7::demo::PlainXC].version;
        EXPECT_EQ(e.changes[0].before, QString::number(seen.contains(mac) ? imageVersion() : first)) << e.mac.toStdString();
        EXPECT_EQ(e.changes[0].after, QString::number(imageVersion())) << e.mac.toStdString();
        seen << mac;
    }
}

// A module named under an address it does not have: its boot loader takes the image, but it comes
// back at its own address, so it is not found again where it was upgraded (nor found there
// before). The upgrade's verdict and exit status stand; the history and the output say the
// versions are not known.
TEST_F(CtlUpgradeVersions, AModuleNotFoundAgainAtItsAddressKeepsItsVerdictAndNoVersion)
{
    const QString elsewhere = subnet() + "50";
    const CtlRun text = upgrade({"--ip", elsewhere, "--mac", MacXB}, {"--lang", "en"});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out.trimmed(), "succeeded");
    EXPECT_TRUE(text.err.contains(p7::demo::MacOf(p7::demo::PlainXB) + ": not found again after the upgrade"))
        << text.err.toStdString();
    ASSERT_EQ(upgradeLines().size(), 1u);
    EXPECT_EQ(upgradeLines()[0].outcome, "succeeded");
    EXPECT_EQ(upgradeLines()[0].address, elsewhere);
    EXPECT_EQ(upgradeLines()[0].changes[0].before, "not known");
    EXPECT_EQ(upgradeLines()[0].changes[0].after, "not known");
    EXPECT_EQ(moduleState(MacXB)["version"].toInt(), imageVersion());

    const CtlRun json = upgrade({"--ip", elsewhere, "--mac", MacXC}, {"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = json.json().object();
    EXPECT_EQ(o["verdict"].toString(), "succeeded");
    ASSERT_TRUE(o.contains("version_after")) << json.out.toStdString();
    EXPECT_TRUE(o["version_after"].isNull());
}

}  // namespace
