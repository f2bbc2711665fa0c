// SPDX-License-Identifier: GPL-3.0-or-later
// Where a module is, is where it answers from: an apply whose modules end on one address (a
// module that takes another address than it was given) fails every module there, naming both,
// and counts none of them changed. Against a "p7sim demo" with that fault.
#include "FleetDemoFixture.h"

using namespace ctltest;

namespace {

class CtlFleetCollide : public CtlFleet {
protected:
    void SetUp() override {}
};

QString spacedMac(const QString& compact)
{
    QString out;
    for (int i = 0; i < compact.size(); i += 2)
        out += (i ? " " : "") + compact.mid(i, 2);
    return out;
}

}  // namespace

TEST_F(CtlFleetCollide, TwoEntriesThatEndOnOneAddressAreAFailureOfBoth)
{
    // The plain XB is given .96 but takes .95, where the cloud XB is given to go.
    startSim({"--restart-ms", "0", "--wrong-host", MacXB + "=95"});
    const QString shared = subnet() + "95";
    const QString file = desired(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2"}, "%3": {"StaticIP": "%4"}}})")
                                     .arg(MacCloud, shared, MacXB, subnet() + "96")
                                     .toUtf8());
    const QString why = QStringLiteral("two modules answer from %1: %2, %3").arg(shared, spacedMac(MacCloud), spacedMac(MacXB));

    const CtlRun apply = ctl({"apply", file, "--json"});
    EXPECT_NE(apply.exitCode, 0) << apply.out.toStdString();
    // Both went where the simulator says: one address, two modules.
    EXPECT_EQ(moduleState(MacCloud)["answersFrom"].toString(), shared);
    EXPECT_EQ(moduleState(MacXB)["answersFrom"].toString(), shared);
    for (const QString& mac : {MacCloud, MacXB}) {
        SCOPED_TRACE(mac.toStdString());
        const QJsonObject m = moduleOf(apply, mac);
        EXPECT_EQ(m["result"].toString(), "failed") << apply.out.toStdString();
        EXPECT_TRUE(m["written"].toBool());
        EXPECT_EQ(m["error"].toString(), why) << apply.out.toStdString();
    }
    EXPECT_EQ(apply.json().object()["changed"].toInt(), 0) << apply.out.toStdString();
    EXPECT_EQ(apply.json().object()["failed"].toInt(), 2);
}

TEST_F(CtlFleetCollide, AModuleThatEndsWhereAnotherModuleAnswersFailsNamingBoth)
{
    // Given .96, it takes the address of the plain XC, which the file does not name.
    startSim({"--restart-ms", "0", "--wrong-host", MacXB + "=11"});
    const QString taken = subnet() + "11";
    const QString file = desired(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "%2"}}})").arg(MacXB, subnet() + "96").toUtf8());

    const CtlRun apply = ctl({"apply", file});
    EXPECT_NE(apply.exitCode, 0) << apply.out.toStdString();
    EXPECT_EQ(moduleState(MacXB)["answersFrom"].toString(), taken);
    EXPECT_TRUE(apply.out.contains(QStringLiteral("two modules answer from %1: %2, %3")
                                       .arg(taken, spacedMac(MacXC), spacedMac(MacXB))))
        << apply.out.toStdString() << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains("0 changed, 0 unchanged, 1 failed.")) << apply.err.toStdString();
}
