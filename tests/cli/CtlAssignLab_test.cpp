// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl assign in the network lab: a box of modules on one factory address gets a range, an
// address a LAN host answers for is skipped, each module is found again at its own new address
// (none swapped), and a module that refuses the default login in that batch succeeds with the
// login kept for it.
#include "CtlProcess.h"
#include "LabFixture.h"

#include "ModuleLogins.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ctltest::CtlRun;
using ctltest::runCtl;

const QString Fresh[] = {"02 66 00 00 00 01", "02 66 00 00 00 02", "02 66 00 00 00 03", "02 66 00 00 00 04"};
constexpr int Locked = 3;  // its password is 1234
const QString Factory = "10.77.2.50";

}  // namespace

TEST(CtlAssignLab, FreshModulesGetARangeAndAreFoundThere)
{
    QString why;
    ASSERT_TRUE(labtest::inLab(why)) << why.toStdString();
    QJsonArray modules;
    for (int i = 0; i < 4; ++i) {
        QJsonObject m = labtest::module(Factory, Fresh[i], i == 1 ? "XC" : "XB", {{"restartMs", 400}});
        if (i == Locked)
            m.insert("password", "1234");
        modules.append(m);
    }
    labtest::SimHost host("m2", QJsonObject{{"modules", modules}}, {"--add-addresses"});
    ASSERT_TRUE(host.started()) << host.errors().toStdString();
    QTemporaryDir config;
    const QStringList common{"--config-dir", config.path(), "--lang", "en", "--wait", "800", "--json"};

    // 10.77.2.20 is a host of the lab (it answers for its address): skipped. The module on
    // another login than the default refuses; the others are done.
    const CtlRun first = runCtl(common + QStringList{"assign", "--first", "10.77.2.19", "--shared",
                                                     "--restart-wait", "600"});
    EXPECT_EQ(first.exitCode, 3) << first.err.toStdString() << first.out.toStdString();
    const QJsonArray results = first.json().array();
    ASSERT_EQ(results.size(), 4) << first.out.toStdString();
    const char* expected[][3] = {{"10.77.2.19", "done", ""},
                                 {"10.77.2.21", "done", ""},
                                 {"10.77.2.22", "done", ""},
                                 {"10.77.2.23", "login-rejected", ""}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = results[i].toObject();
        EXPECT_EQ(r.value("mac").toString(), Fresh[i]);
        EXPECT_EQ(r.value("old_ip").toString(), Factory);
        EXPECT_EQ(r.value("new_ip").toString(), expected[i][0]);
        EXPECT_EQ(r.value("outcome").toString(), expected[i][1]);
        // The module the plan named is the one that went there: none swapped.
        EXPECT_EQ(host.module(Fresh[i]).value("answersFrom").toString(), i == Locked ? Factory : expected[i][0]);
    }

    // Its own login, kept as the window keeps it: the module alone now, and it is done.
    p7::TConfigDirs dirs{config.path().toStdString(), config.path().toStdString()};
    p7::TModuleLogins logins = p7::TModuleLogins::InFolders(dirs);
    logins.set(*p7::MacAddress::parse(Fresh[Locked].toStdString()), {"admin", "1234"});
    ASSERT_TRUE(logins.save());
    const CtlRun second = runCtl(common + QStringList{"assign", "--first", "10.77.2.19", Fresh[Locked],
                                                      "--restart-wait", "600"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString() << second.out.toStdString();
    ASSERT_EQ(second.json().array().size(), 1);
    EXPECT_EQ(second.json().array()[0].toObject().value("new_ip").toString(), "10.77.2.23");
    EXPECT_EQ(host.module(Fresh[Locked]).value("answersFrom").toString(), "10.77.2.23");

    // Nobody shares an address any more; the text table keeps its columns, marks last.
    const CtlRun search = runCtl({"--config-dir", config.path(), "--lang", "en", "--wait", "800", "search"});
    ASSERT_EQ(search.exitCode, 0);
    int listed = 0;
    for (const QString& line : search.out.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_EQ(line.count('\t'), 7) << line.toStdString();
        if (line.contains("02 66 00 00 00")) {
            ++listed;
            EXPECT_FALSE(line.contains("shared-ip")) << line.toStdString();
        }
    }
    EXPECT_EQ(listed, 4) << search.out.toStdString();

    // A desired-settings file is held to the same rule: an address a LAN host answers for is
    // refused before anything is written.
    QFile desired(config.filePath("desired.json"));
    ASSERT_TRUE(desired.open(QIODevice::WriteOnly));
    desired.write(QStringLiteral(R"({"modules": {"%1": {"StaticIP": "10.77.2.20"}}})").arg(Fresh[0]).toUtf8());
    desired.close();
    const int writesBefore = host.module(Fresh[0]).value("counts").toObject().value("baseWrites").toInt();
    const CtlRun apply = runCtl({"--config-dir", config.path(), "--lang", "en", "--wait", "800", "apply", desired.fileName()});
    EXPECT_EQ(apply.exitCode, 1) << apply.out.toStdString() << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains("10.77.2.20: a host on the LAN answers for it")) << apply.err.toStdString();
    EXPECT_EQ(host.module(Fresh[0]).value("counts").toObject().value("baseWrites").toInt(), writesBefore);
}
