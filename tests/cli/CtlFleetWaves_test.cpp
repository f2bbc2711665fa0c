// SPDX-License-Identifier: GPL-3.0-or-later
// An apply's upgrades against a "p7sim demo" (whose one boot loader serves one transfer at a
// time): in waves (the canary alone first, then the others),
// a canary that fails holding back the rest, numbers the waves cannot take refused; and a box
// fresh from the factory commissioned so that each module's upgrade begins as soon as its own
// write is over, while the next modules on the factory address are still being assigned.
#include "FleetDemoFixture.h"

#include <QRegularExpression>

using namespace ctltest;

namespace {

// The line of standard error that says this of the module, -1 when none does.
int lineOf(const QStringList& lines, const QString& mac, const QString& what)
{
    const QString spaced = QString(mac).replace(QRegularExpression("(..)(?!$)"), "\\1 ");
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(spaced + ": " + what))
            return i;
    return -1;
}

QString firmwareEntry(const QString& file, int version)
{
    return QStringLiteral(R"("firmware": {"version": %1, "file": "%2"})").arg(version).arg(file);
}

// A demo image under another hardware tag: no demo module asks for it.
QString imageNoModuleTakes(const QString& good)
{
    QFile in(good);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes.replace(0, 4, QByteArray::fromHex("deadbeef"));
    const QString path = scratch().filePath("other-tag.bin");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

}  // namespace

TEST_F(CtlFleet, AnApplyUpgradesInWavesAndAFailingCanaryHoldsBackTheOthers)
{
    const QString image = description_["firmwareFile"].toString();
    const int version = description_["firmwareVersion"].toInt();
    const auto twoModules = [&](const QString& file, int asked) {
        return desired(QStringLiteral(R"({"modules": {"%1": {%3}, "%2": {%3}}})")
                           .arg(MacXB, MacXC, firmwareEntry(file, asked))
                           .toUtf8());
    };
    const QStringList macs{MacXB, MacXC};

    const CtlRun good = ctl({"--lang", "en", "--json", "apply", "--parallel", "2", twoModules(image, version)});
    ASSERT_EQ(good.exitCode, 0) << good.out.toStdString() << good.err.toStdString();
    const QStringList lines = good.err.split('\n');
    // Both were ready at once: the canary alone in the first wave, the other after it.
    QStringList waves;
    for (const QString& mac : macs) {
        EXPECT_EQ(results(good)[mac], "changed");
        const int at = lineOf(lines, mac, "upgrade started");
        ASSERT_GE(at, 0) << good.err.toStdString();
        waves << lines[at].section("(wave ", 1).chopped(1);
        EXPECT_EQ(moduleState(mac)["version"].toInt(), version);
    }
    waves.sort();
    EXPECT_EQ(waves, (QStringList{"1", "2"})) << good.err.toStdString();

    const CtlRun bad = ctl({"--lang", "en", "--json", "apply", "--parallel", "2", twoModules(imageNoModuleTakes(image), version + 1)});
    EXPECT_EQ(bad.exitCode, 5) << bad.out.toStdString() << bad.err.toStdString();
    const QStringList badLines = bad.err.split('\n');
    int woken = 0;
    int heldBack = 0;
    for (const QString& mac : macs) {
        EXPECT_EQ(results(bad)[mac], "failed");
        if (lineOf(badLines, mac, "upgrade started") >= 0)
            ++woken;
        EXPECT_EQ(moduleState(mac)["version"].toInt(), version) << "the earlier upgrade stays";
    }
    EXPECT_EQ(woken, 1) << bad.err.toStdString();
    for (const QString& mac : macs)
        heldBack += moduleOf(bad, mac)["error"].toString() == "Upgrade not started: the first module's upgrade (the canary) failed.";
    EXPECT_EQ(heldBack, 1) << bad.out.toStdString();
    EXPECT_TRUE(bad.out.contains("the upgrade failed: ")) << bad.out.toStdString();

    // Numbers the waves cannot take are refused before anything is sent.
    const int before = allWrites();
    for (const QStringList& wrong : {QStringList{"--parallel", "0"}, QStringList{"--parallel", "65"},
                                     QStringList{"--max-failures", "-1"}, QStringList{"--max-failures", "x"}}) {
        const CtlRun refused = ctl(QStringList{"--lang", "en", "apply"} + wrong + QStringList{twoModules(image, version + 1)});
        EXPECT_EQ(refused.exitCode, 1) << wrong.join(' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_TRUE(refused.err.contains(wrong[0] + " takes")) << refused.err.toStdString();
    }
    EXPECT_EQ(allWrites(), before);
}

// Three modules on the factory address, each given its own address and the demo's firmware: they
// leave the shared address one at a time, and each one's upgrade starts as soon as it has been
// read back at its own address, before the last one is over (not once all have been written).
TEST_F(CtlFleet, AnApplyUpgradesEachFreshModuleWhileTheNextIsStillBeingAssigned)
{
    const QString image = description_["firmwareFile"].toString();
    const int version = description_["firmwareVersion"].toInt();
    const QStringList macs{compactMac(p7::demo::Fresh1), compactMac(p7::demo::Fresh2), compactMac(p7::demo::Fresh3)};
    QStringList entries;
    for (int i = 0; i < macs.size(); ++i)
        entries << QStringLiteral(R"("%1": {"AddrType": 1, "StaticIP": "%2", %3})")
                       .arg(macs[i], subnet() + QString::number(61 + i), firmwareEntry(image, version));
    // The demo's boot loader serves one transfer at a time: waves of one, begun as each is ready.
    const CtlRun run = ctl({"--lang", "en", "apply", "--parallel", "1",
                            desired(("{\"modules\": {" + entries.join(", ") + "}}").toUtf8())});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.err.split('\n');
    int lastConfigured = -1;
    for (const QString& mac : macs)
        lastConfigured = std::max(lastConfigured, lineOf(lines, mac, "written and read back"));
    int before = 0;
    for (int i = 0; i < macs.size(); ++i) {
        SCOPED_TRACE(macs[i].toStdString());
        const int configured = lineOf(lines, macs[i], "written and read back at " + subnet() + QString::number(61 + i));
        const int upgrade = lineOf(lines, macs[i], "upgrade started at " + subnet() + QString::number(61 + i));
        ASSERT_GE(configured, 0) << run.err.toStdString();
        ASSERT_GT(upgrade, configured) << run.err.toStdString();
        if (upgrade < lastConfigured)
            ++before;
        EXPECT_EQ(moduleState(macs[i])["answersFrom"].toString(), subnet() + QString::number(61 + i));
        EXPECT_EQ(moduleState(macs[i])["version"].toInt(), version);
    }
    // Only the last one's upgrade has to wait for the last assignment: its own.
    EXPECT_EQ(before, macs.size() - 1) << run.err.toStdString();
}
