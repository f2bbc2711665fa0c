// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl backup, apply of a backup, the backups kept of each module read, and replace, against a
// p7sim demo of each test's own on loopback: what the simulated modules hold and took is read
// from the simulator's state file.
#include "FleetDemoFixture.h"

#include "ChangeHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace ctltest {

namespace {

const QString MacFresh = compactMac(p7::demo::Fresh1);

QString spaced(const QString& compact)
{
    QString out;
    for (int i = 0; i < compact.size(); i += 2)
        out += (i ? " " : "") + compact.mid(i, 2);
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CtlBackup : public CtlFleet {
protected:
    static QString backupPath()
    {
        static int n = 0;
        return scratch().filePath(QStringLiteral("backup-%1.json").arg(++n));
    }
    // What the module holds, as the simulator keeps it: its base and port blocks.
    static QString heldBlocks(const QString& mac)
    {
        const QJsonObject m = moduleState(mac);
        return m["base"].toString() + "/" + m["port"].toString();
    }
};

}  // namespace

TEST_F(CtlBackup, TheDemoRoundTripsAndNoSecretIsEverInTheClear)
{
    const QString file = backupPath();
    const CtlRun backup = ctl({"backup", file});
    // The module that refuses the login and the one too old to read are named; the rest is kept.
    EXPECT_NE(backup.exitCode, 0);
    const QByteArray bytes = fileBytes(file);
    const QJsonObject modules = QJsonDocument::fromJson(bytes).object()["modules"].toObject();
    for (const QString& mac : {MacXB, MacXC, MacCloud, MacFresh}) {
        const QJsonObject entry = modules[spaced(mac)].toObject();
        ASSERT_FALSE(entry.isEmpty()) << mac.toStdString() << backup.err.toStdString();
        // A module alone at its address keeps it; those of a box sharing one are left where
        // they are (each cannot be given it back), and the entry names the address they share.
        if (mac == MacFresh)
            EXPECT_TRUE(!entry["base"].toObject().contains("StaticIP") && entry["read"]["sharedAddress"].isString());
        else
            EXPECT_TRUE(entry["base"]["StaticIP"].isString());
        EXPECT_TRUE(entry["base"]["ModName"].isString());
        EXPECT_FALSE(entry["base"].toObject().contains("UserMAC"));
        EXPECT_TRUE(entry["base"]["Password"]["protected"].isString());
    }
    EXPECT_TRUE(modules[spaced(MacCloud)]["cloud"]["CloudPswd"]["protected"].isString());
    for (const char* secret : {p7::demo::CloudCode, "******"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Every field comes back as the module holds it: the plan finds nothing, the apply sends nothing.
    const int before = allWrites();
    const CtlRun plan = ctl({"plan", file});
    EXPECT_EQ(plan.exitCode, 0) << plan.out.toStdString() << plan.err.toStdString();
    const CtlRun apply = ctl({"--json", "apply", file});
    EXPECT_EQ(apply.exitCode, 0) << apply.err.toStdString();
    for (const QString& mac : {MacXB, MacXC, MacCloud})
        EXPECT_EQ(results(apply)[mac], "unchanged") << mac.toStdString();
    EXPECT_EQ(allWrites(), before);

    // A password of the module's own is sealed as well.
    ASSERT_EQ(ctl({"write", MacXB, "Password=pw77"}).exitCode, 0);
    const QString own = backupPath();
    ASSERT_EQ(ctl({"--password", "pw77", "backup", MacXB, own}).exitCode, 0);
    EXPECT_FALSE(fileBytes(own).contains("pw77"));
    EXPECT_EQ(ctl({"--password", "pw77", "plan", own}).exitCode, 0);

    // A protected secret opens only with the key that sealed it.
    const CtlRun foreign = runCtl({"--config-dir", scratch().filePath("elsewhere"), "--demo", "plan", file});
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_TRUE(foreign.err.contains("Password")) << foreign.err.toStdString();
}

TEST_F(CtlBackup, AModuleResetToTheFactoryAndRestoredHoldsWhatItHeld)
{
    ASSERT_EQ(ctl({"write", MacXB, "ModName=Line-3", "BaudRate=19200", "Password=pw77"}).exitCode, 0);
    const QString file = backupPath();
    ASSERT_EQ(ctl({"--password", "pw77", "backup", MacXB, file}).exitCode, 0);
    const QString held = heldBlocks(MacXB);
    ASSERT_EQ(ctl({"--password", "pw77", "reset", MacXB}).exitCode, 0);
    ASSERT_NE(heldBlocks(MacXB), held) << "the reset changed nothing";
    const int before = writesTo(MacXB);
    const CtlRun apply = ctl({"--json", "apply", file});
    ASSERT_EQ(apply.exitCode, 0) << apply.err.toStdString();
    EXPECT_EQ(results(apply)[MacXB], "changed");
    EXPECT_GT(writesTo(MacXB), before);
    EXPECT_EQ(heldBlocks(MacXB), held);
    // Its own password again: read with it, it holds every field of the backup.
    const CtlRun plan = ctl({"--password", "pw77", "plan", file});
    EXPECT_EQ(plan.exitCode, 0) << plan.out.toStdString() << plan.err.toStdString();
}

TEST_F(CtlBackup, EveryReadLeavesADatedBackupThatListsNewestFirst)
{
    EXPECT_EQ(ctl({"backup", "--list", MacAbsent}).exitCode, 2);
    ASSERT_EQ(ctl({"read", MacXB}).exitCode, 0);
    ASSERT_EQ(ctl({"write", MacXB, "ModName=Line-9"}).exitCode, 0);
    ASSERT_EQ(ctl({"read", MacXB}).exitCode, 0);
    const CtlRun list = ctl({"--json", "backup", "--list", MacXB});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray kept = list.json().array();
    ASSERT_GE(kept.size(), 2);
    EXPECT_GT(kept[0]["read_at"].toString(), kept[1]["read_at"].toString());
    const QByteArray newest = fileBytes(kept[0]["file"].toString());
    EXPECT_TRUE(newest.contains("Line-9"));
    EXPECT_TRUE(newest.contains("\"protected\""));
    EXPECT_FALSE(newest.contains("******"));

    // A read that finds the same settings dates the newest backup anew instead of adding one.
    ASSERT_EQ(ctl({"read", MacXB}).exitCode, 0);
    const QJsonArray again = ctl({"--json", "backup", "--list", MacXB}).json().array();
    EXPECT_EQ(again.size(), kept.size());
    EXPECT_GT(again[0]["read_at"].toString(), kept[0]["read_at"].toString());
    EXPECT_EQ(again[1]["file"], kept[1]["file"]);
}

TEST_F(CtlBackup, AFailedModuleIsReplacedByAFreshOneOnlyOnceItsAddressIsFree)
{
    ASSERT_EQ(ctl({"write", MacXB, "ModName=Line-3", "BaudRate=19200"}).exitCode, 0);
    ASSERT_EQ(ctl({"read", MacXB}).exitCode, 0);  // its backup is kept
    const QString oldAddress = moduleState(MacXB)["ip"].toString();

    // The old module still answers at its address: refused, and it says who answers there.
    const CtlRun refused = ctl({"replace", MacXB, MacFresh, "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(oldAddress)) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(spaced(MacXB))) << refused.err.toStdString();
    EXPECT_EQ(writesTo(MacFresh), 0);

    // The old one dies on the line; a fresh one from the shelf takes its place.
    const QString oldSubnet = subnet();
    stopSim();
    startSim({"--restart-ms", "0", "--silent", MacXB});
    QStringList from;
    if (subnet() != oldSubnet) {
        // Another demo took the old subnet meanwhile: the backup is moved to this one.
        const CtlRun list = ctl({"--json", "backup", "--list", MacXB});
        QByteArray bytes = fileBytes(list.json().array().at(0)["file"].toString());
        bytes.replace(oldSubnet.toLatin1(), subnet().toLatin1());
        from = {"--from", desired(bytes)};
    }
    const QString address = subnet() + oldAddress.section('.', 3);
    const CtlRun preview = ctl(QStringList{"replace", MacXB, MacFresh} + from);
    EXPECT_EQ(preview.exitCode, 10) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains("ModName: \"Fresh 1\" → \"Line-3\"")) << preview.out.toStdString();
    EXPECT_TRUE(preview.out.contains("BaudRate: 115200 → 19200"));
    EXPECT_TRUE(preview.out.contains("StaticIP: ")) << preview.out.toStdString();
    EXPECT_EQ(writesTo(MacFresh), 0) << "the preview sent something";

    const CtlRun replace = ctl(QStringList{"replace", MacXB, MacFresh, "--yes"} + from);
    ASSERT_EQ(replace.exitCode, 0) << replace.err.toStdString();
    const QJsonObject fresh = moduleState(MacFresh);
    EXPECT_EQ(fresh["answersFrom"].toString(), address);
    const CtlRun plan = ctl({"--json", "survey", MacFresh});
    ASSERT_EQ(plan.exitCode, 0);
    EXPECT_EQ(plan.json().array().at(0)["name"].toString(), "Line-3");
    EXPECT_EQ(plan.json().array().at(0)["port"]["BaudRate"].toInt(), 19200);
    EXPECT_EQ(plan.json().array().at(0)["ip"].toString(), address);

    const p7::HistoryRead history = p7::HistoryFile(ctlConfigDir() + "/history.jsonl").read();
    ASSERT_FALSE(history.entries.isEmpty());
    const p7::HistoryEntry& last = history.entries.back();
    EXPECT_EQ(last.operation, "replace");
    EXPECT_EQ(last.detail, "replaced " + spaced(MacXB) + " by " + spaced(MacFresh));
    EXPECT_EQ(last.address, address);
}

TEST_F(CtlBackup, AReplacementOfAnotherFirmwareSaysSoAndLoadsTheImageOnlyWithItsDigest)
{
    // A module of the line that is gone (no one answers at .99), backed up on firmware 2007.
    const QString file = backupPath();
    ASSERT_EQ(ctl({"backup", MacXB, file}).exitCode, 0);
    const QString image = description_["firmwareFile"].toString();
    const int version = description_["firmwareVersion"].toInt();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sha = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    QJsonObject entry = QJsonDocument::fromJson(fileBytes(file)).object()["modules"][spaced(MacXB)].toObject();
    QJsonObject base = entry["base"].toObject();
    base["StaticIP"] = subnet() + "99";
    base["ModName"] = "Line-9";
    entry["base"] = base;
    QJsonObject read = entry["read"].toObject();
    read["version"] = version;
    entry["read"] = read;
    const QString from = desired(QJsonDocument(QJsonObject{{"modules", QJsonObject{{spaced(MacAbsent), entry}}}}).toJson());

    const CtlRun preview = ctl({"replace", MacAbsent, MacFresh, "--from", from});
    EXPECT_EQ(preview.exitCode, 10);
    EXPECT_TRUE(preview.err.contains(QString::number(version))) << preview.err.toStdString();
    EXPECT_TRUE(preview.err.contains("--image")) << preview.err.toStdString();

    const CtlRun wrong = ctl({"replace", MacAbsent, MacFresh, "--from", from, "--yes", "--image", image, "--sha256", QString(64, 'a')});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.err.toStdString();
    EXPECT_EQ(writesTo(MacFresh), 0) << "an image of another digest let the replace write";

    const CtlRun replace = ctl({"replace", MacAbsent, MacFresh, "--from", from, "--yes", "--image", image, "--sha256", sha});
    ASSERT_EQ(replace.exitCode, 0) << replace.err.toStdString();
    EXPECT_EQ(moduleState(MacFresh)["version"].toInt(), version);
    EXPECT_EQ(moduleState(MacFresh)["answersFrom"].toString(), subnet() + "99");
}

}  // namespace ctltest
