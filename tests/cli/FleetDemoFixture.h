// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the fleet tests: a "p7sim demo" of each test's own on loopback, desired files
// written to a scratch folder, and what the simulated modules took, counted from its state file.
#pragma once

#include "CtlProcess.h"
#include "DemoModules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ctltest {

inline QString compactMac(int index)
{
    return p7::demo::MacOf(index).remove(' ');
}
const QString MacXB = compactMac(p7::demo::PlainXB);
const QString MacXC = compactMac(p7::demo::PlainXC);
const QString MacCloud = compactMac(p7::demo::CloudXB);
const QString MacAbsent = "027700000099";

inline QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

class CtlFleet : public ::testing::Test {
protected:
    // A demo of each test's own: the tests change logins and addresses.
    void SetUp() override { startSim({"--restart-ms", "0"}); }
    void TearDown() override
    {
        stopSim();
        qunsetenv("P7_DEMO_FILE");
    }
    // A demo whose modules behave as extra says (--restart-ms: how long a restart keeps them silent).
    static void startSim(const QStringList& extra)
    {
        QFile::remove(statePath());
        qputenv("P7_DEMO_FILE", scratch().filePath("demo.json").toLocal8Bit());
        sim_ = new QProcess;
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(QStringLiteral(P7SIM_PATH), QStringList{"demo"} + extra + QStringList{"--state", statePath()});
        if (sim_->waitForReadyRead(20000))
            description_ = QJsonDocument::fromJson(sim_->readLine()).object();
        ASSERT_FALSE(description_.isEmpty()) << "p7sim demo did not start";
    }
    static void stopSim()
    {
        if (!sim_)
            return;
        sim_->terminate();
        sim_->waitForFinished(5000);
        delete sim_;
        sim_ = nullptr;
        description_ = {};
    }

    static QString statePath() { return scratch().filePath("state.json"); }
    static QString subnet() { return description_["pcAddress"].toString().section('.', 0, 2) + "."; }
    static CtlRun ctl(const QStringList& args, const CtlSetup& setup = {})
    {
        return runCtl(QStringList{"--demo", "--wait", "500"} + args, setup);
    }
    // A desired-settings file with the text given.
    static QString desired(const QByteArray& json)
    {
        static int n = 0;
        const QString path = scratch().filePath(QStringLiteral("desired-%1.json").arg(++n));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    }
    static QJsonObject moduleState(const QString& mac)
    {
        QFile file(statePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QJsonValue& m : QJsonDocument::fromJson(file.readAll()).object()["modules"].toArray())
            if (m["mac"].toString().remove(' ').remove(':').toUpper() == mac)
                return m.toObject();
        return {};
    }
    // Every write datagram a module took: blocks, restarts, end-writes, resets.
    static int writesTo(const QString& mac)
    {
        const QJsonObject c = moduleState(mac)["counts"].toObject();
        int n = 0;
        for (const char* key : {"baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites", "factoryResets"})
            n += c[key].toInt();
        return n;
    }
    static int allWrites()
    {
        int n = 0;
        for (const QString& mac : {MacXB, MacXC, MacCloud})
            n += writesTo(mac);
        return n;
    }
    // The result of each module by its MAC.
    static QMap<QString, QString> results(const CtlRun& run)
    {
        QMap<QString, QString> byMac;
        for (const QJsonValue& v : run.json().object()["modules"].toArray())
            byMac.insert(v["mac"].toString().remove(' '), v["result"].toString());
        return byMac;
    }
    static const QJsonObject moduleOf(const CtlRun& run, const QString& mac)
    {
        for (const QJsonValue& v : run.json().object()["modules"].toArray())
            if (v["mac"].toString().remove(' ') == mac)
                return v.toObject();
        return {};
    }

    static inline QProcess* sim_ = nullptr;
    static inline QJsonObject description_;
};

}  // namespace ctltest
