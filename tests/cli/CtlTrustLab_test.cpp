// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl against scripted faulty and hostile modules in the network lab: nothing is reported done
// that was not, no half-written configuration is committed, and an answer is only ever its own
// module's.
#include "CtlProcess.h"
#include "LabFixture.h"

#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

const QString Login = "s3cret";

QString mac(int n)
{
    return QStringLiteral("02 00 00 00 01 %1").arg(n, 2, 10, QLatin1Char('0'));
}

QJsonObject module(int n, const QString& ip, std::initializer_list<std::pair<QString, QJsonValue>> extra = {})
{
    QJsonObject o = labtest::module(ip, mac(n), "XB", extra);
    o.insert("name", QStringLiteral("T%1").arg(n));
    o.insert("user", "admin");
    o.insert("password", Login);
    return o;
}

QJsonObject counts(const labtest::SimHost& host, int n)
{
    return host.module(mac(n)).value("counts").toObject();
}

p7::TBaseParam baseOf(const labtest::SimHost& host, int n)
{
    const p7::Bytes base = labtest::hexBytes(host.module(mac(n)).value("base").toString());
    return p7::DecodeBaseParam(base).value_or(p7::TBaseParam{});
}

class CtlTrustLab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        QJsonArray modules{
            // A module, and another party that answers reads for it first, from its own address.
            module(1, "10.77.1.31"),
            module(2, "10.77.1.32", {{"fault", "impostor"}, {"impersonate", mac(1)}}),
            // A module whose answers come from a second address of its host.
            module(3, "10.77.1.33", {{"fault", "other-address"}, {"answerFromIp", "10.77.1.34"}}),
            // One that refuses its port block, one that also sends every acknowledgement twice.
            module(5, "10.77.1.35", {{"fault", "refuse-port"}}),
            // Two that do nothing but acknowledge it: naming another command, from another port.
            module(8, "10.77.1.38", {{"fault", "wrong-code-ack"}}),
            module(9, "10.77.1.39", {{"fault", "wrong-port-ack"}}),
        };
        // A box of five on one address, the third mute.
        for (int n = 11; n <= 15; ++n)
            modules.append(module(n, "10.77.1.40", n == 13 ? std::initializer_list<std::pair<QString, QJsonValue>>{{"fault", "mute"}}
                                                           : std::initializer_list<std::pair<QString, QJsonValue>>{}));
        // Two modules under one MAC.
        modules.append(module(21, "10.77.1.41"));
        modules.append(module(21, "10.77.1.42"));
        host = new labtest::SimHost("m1", QJsonObject{{"modules", modules}});
        ASSERT_TRUE(host->started()) << host->errors().toStdString();
        dup = new labtest::SimHost("m2", QJsonObject{{"modules", QJsonArray{[] {
            QJsonObject o = labtest::module("10.77.2.36", mac(7), "XB",
                                            {{"fault", "late-duplicate-ack"}, {"duplicateMs", 550}});
            o.insert("user", "admin");
            o.insert("password", Login);
            return o;
        }()}}});
        ASSERT_TRUE(dup->started()) << dup->errors().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete host;
        delete dup;
    }
    static CtlRun ctl(const QStringList& args)
    {
        return runCtl(QStringList{"--password", Login, "--lang", "en", "--wait", "800"} + args);
    }
    static inline labtest::SimHost* host = nullptr;
    static inline labtest::SimHost* dup = nullptr;
};

TEST_F(CtlTrustLab, AReadReplyCountsOnlyFromTheModulesOwnAddress)
{
    // The impostor answers the broadcast read first, with the target's MAC and its own address,
    // gateway and password: the write is built on the real module's reply all the same.
    const p7::TBaseParam before = baseOf(*host, 1);
    const CtlRun write = ctl({"write", mac(1), "ModName=Genuine"});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    ASSERT_TRUE(labtest::waitFor([&] { return baseOf(*host, 1).ModName == "Genuine"; }));
    const p7::TBaseParam after = baseOf(*host, 1);
    EXPECT_EQ(after.StaticIP, before.StaticIP);
    EXPECT_EQ(after.GatewayIP, before.GatewayIP);
    EXPECT_EQ(after.Password, before.Password);

    // A module whose answers come from another address than its search reply showed: said so,
    // by a read and by a command alike, never as done nor as plain silence.
    for (const QStringList& args : {QStringList{"read", mac(3)}, QStringList{"restart", mac(3)}}) {
        for (const bool json : {false, true}) {
            const CtlRun run = ctl(json ? QStringList{"--json"} + args : args);
            EXPECT_EQ(run.exitCode, 5) << args.join(' ').toStdString();
            const QString said = json ? run.json().object().value("error").toString() : run.err;
            EXPECT_TRUE(said.contains("10.77.1.34")) << said.toStdString();
        }
    }
}

TEST_F(CtlTrustLab, ModulesOnOneAddressEachGetTheirOwnOutcome)
{
    const CtlRun run = ctl({"--json", "restart", mac(11), mac(12), mac(13), mac(14), mac(15)});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    QMap<QString, QString> outcome;
    for (const QJsonValue& v : run.json().array())
        outcome[v.toObject().value("mac").toString()] = v.toObject().value("outcome").toString();
    EXPECT_EQ(outcome.value(mac(11)), "done");
    EXPECT_EQ(outcome.value(mac(12)), "done");
    EXPECT_EQ(outcome.value(mac(13)), "no-answer");  // the mute one
    EXPECT_EQ(outcome.value(mac(14)), "done");
    EXPECT_EQ(outcome.value(mac(15)), "done");
    for (int n : {11, 12, 14, 15})
        EXPECT_EQ(host->module(mac(n)).value("restarts").toInt(), 1) << n;
}

TEST_F(CtlTrustLab, ARefusedBlockStopsTheWriteBeforeItsRestart)
{
    const struct {
        const labtest::SimHost* host;
        int n;
    } cases[] = {{host, 5}, {dup, 7}};  // refuses its port block; sends every ACK twice
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        for (const bool json : {false, true}) {
            const CtlRun run = ctl(json ? QStringList{"--json", "write", mac(c.n), "RemotePort=9000"}
                                        : QStringList{"write", mac(c.n), "RemotePort=9000"});
            EXPECT_EQ(run.exitCode, 5) << run.out.toStdString() << run.err.toStdString();
            const QString said = json ? run.json().object().value("error").toString() : run.err;
            if (c.n == 5) {
                EXPECT_TRUE(said.contains("took: the base block")) << said.toStdString();
                EXPECT_TRUE(said.contains("restart did not happen")) << said.toStdString();
            }
        }
        labtest::waitFor(300);
        EXPECT_EQ(c.host->module(mac(c.n)).value("restarts").toInt(), 0);
        EXPECT_EQ(counts(*c.host, c.n).value("restarts").toInt(), 0);
    }
}

TEST_F(CtlTrustLab, AnAcknowledgementWithAnotherCodeOrFromAnotherPortIsNoVerdict)
{
    for (const int n : {8, 9}) {
        SCOPED_TRACE(n);
        for (const QStringList& args : {QStringList{"restart", mac(n)}, QStringList{"write", mac(n), "RemotePort=9000"}}) {
            const CtlRun run = ctl(args);
            EXPECT_NE(run.exitCode, 0) << args.join(' ').toStdString() << run.out.toStdString();
            EXPECT_FALSE(run.out.contains("Written") || run.out.contains("done")) << run.out.toStdString();
        }
        // It acknowledged what it never did, and nothing said it was done.
        EXPECT_GE(counts(*host, n).value("restarts").toInt(), 1);
        EXPECT_EQ(host->module(mac(n)).value("restarts").toInt(), 0);
    }
}

TEST_F(CtlTrustLab, TwoModulesUnderOneMacAreSaidToShareIt)
{
    const CtlRun run = ctl({"restart", mac(21)});
    EXPECT_TRUE(run.err.contains("10.77.1.41") && run.err.contains("10.77.1.42")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("reaches all of them")) << run.err.toStdString();
}

TEST_F(CtlTrustLab, AllWithNoModuleAnsweringIsNotDone)
{
    // From m9, behind the router, a broadcast reaches nobody: --all finds no module.
    const QString m9 = qEnvironmentVariable("P7_LAB_PREFIX") + "-m9";
    for (const QString& command : {QStringLiteral("restart"), QStringLiteral("reset")}) {
        const CtlRun run = runProgram("ip", {"netns", "exec", m9, P7CTL_PATH, "--config-dir", ctlConfigDir(), "--lang",
                                             "en", "--wait", "300", command, "--all"});
        EXPECT_EQ(run.exitCode, 2) << command.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("No module answered")) << run.err.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QString why;
    if (!labtest::inLab(why)) {
        std::fprintf(stderr, "cli_trust_lab_tests: %s\n", qPrintable(why));
        return 77;  // never broadcast outside the lab
    }
    return RUN_ALL_TESTS();
}
