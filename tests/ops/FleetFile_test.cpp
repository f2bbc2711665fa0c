// SPDX-License-Identifier: GPL-3.0-or-later
// The desired-settings file: what each module's entry comes to (the shared part under its own
// values, a profile's fields under both, the firmware inherited or dropped), every mistake
// refused with where it is, and a module compared with its entry as a write would change it.
#include "FleetCompare.h"
#include "FleetFile.h"

#include "Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace p7;

FleetFile parsed(const QByteArray& json, const QString& folder = QDir::tempPath())
{
    auto result = parseFleetFile(json, folder);
    if (const auto* error = std::get_if<FleetFileError>(&result)) {
        ADD_FAILURE() << error->detail.toStdString();
        return {};
    }
    return std::get<FleetFile>(result);
}

QJsonValue fieldOf(const FleetEntry& e, const char* group, const char* name)
{
    return e.fields.value(QLatin1String(group)).toObject().value(QLatin1String(name));
}

TEST(FleetFile, EntriesTakeTheSharedPartUnderTheirOwnValues)
{
    QTemporaryDir dir;
    QFile profile(dir.filePath("line.json"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // An exported profile: its identity is left out, its masked secret too.
    profile.write(R"({"kind": "XB", "base": {"ModName": "from-profile", "StaticIP": "10.0.0.9", "Password": "******",
                      "WebPort": 8080}, "port": {"Parity": 3, "PackTime": 20}})");
    profile.close();
    const FleetFile file = parsed(R"({
        "shared": {"profile": "line.json", "BaudRate": 9600, "port": {"Parity": 2}, "site": "Plant 2",
                   "firmware": {"version": 2007, "file": "fw.bin"}},
        "modules": {
            "02:77:00:00:00:12": {"ModName": "Line-3", "PackTime": 5},
            "027700000010": {"BaudRate": 19200, "firmware": null, "Password": "pw9", "site": " Plant 2 — line 3 "}
        }})",
                                  dir.path());
    ASSERT_EQ(file.entries.size(), 2);
    // In the order of their MACs, whatever the file's.
    const FleetEntry& a = file.entries[0];
    const FleetEntry& b = file.entries[1];
    EXPECT_EQ(a.mac.text(), "02 77 00 00 00 10");
    EXPECT_EQ(fieldOf(a, "port", "BaudRate").toInt(), 19200);  // its own over the shared
    EXPECT_EQ(fieldOf(b, "port", "BaudRate").toInt(), 9600);   // the shared
    EXPECT_EQ(fieldOf(b, "base", "ModName").toString(), "Line-3");  // its own over the profile's
    EXPECT_TRUE(fieldOf(a, "base", "ModName").isUndefined());  // a profile's name stays out, as its address
    EXPECT_EQ(fieldOf(b, "port", "Parity").toInt(), 2);  // the shared part over its profile
    EXPECT_EQ(fieldOf(b, "port", "PackTime").toInt(), 5);
    EXPECT_EQ(fieldOf(a, "port", "PackTime").toInt(), 20);
    EXPECT_TRUE(fieldOf(a, "base", "StaticIP").isUndefined());
    EXPECT_TRUE(fieldOf(b, "base", "Password").isUndefined());
    EXPECT_EQ(a.named, QStringList({"WebPort", "Password", "BaudRate", "Parity", "PackTime"}));
    ASSERT_TRUE(b.firmware.has_value());
    EXPECT_EQ(b.firmware->version, 2007);
    EXPECT_EQ(b.firmware->file, dir.filePath("fw.bin"));  // from the file's folder
    EXPECT_FALSE(a.firmware.has_value());  // null drops the shared one
    // Its site (searched for it), its own over the shared one; a site is no field.
    EXPECT_EQ(a.site, QString::fromUtf8("Plant 2 — line 3"));
    EXPECT_EQ(b.site, "Plant 2");
    // The login a module of the entry keeps: the one it names over the other.
    const auto login = a.login({"admin", "admin"});
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->user, "admin");
    EXPECT_EQ(login->password, "pw9");
    EXPECT_FALSE(b.login({"admin", "admin"}).has_value());
}

TEST(FleetFile, MistakesAreRefusedWithWhereTheyAre)
{
    struct Case {
        const char* name;
        QByteArray json;
        const char* says;
    } cases[] = {
        {"not JSON", R"({"modules": )", "not JSON"},
        {"an array", R"([1, 2])", "expected an object"},
        {"unknown key at the top", R"({"module": {}})", "\"module\""},
        {"no module", R"({"modules": {}})", "no module"},
        {"not a MAC", R"({"modules": {"0277": {}}})", "modules.0277"},
        {"one MAC twice", R"({"modules": {"027700000012": {}, "02-77-00-00-00-12": {}}})", "named twice"},
        {"a key twice", R"({"modules": {"027700000012": {"BaudRate": 1, "BaudRate": 2}}})", "BaudRate"},
        {"no such field", R"({"modules": {"027700000012": {"Baud": 9600}}})", "modules.027700000012.Baud"},
        {"a field in another group", R"({"modules": {"027700000012": {"base": {"BaudRate": 9600}}}})", "BaudRate"},
        {"a value out of range", R"({"shared": {"DataBits": 9}, "modules": {"027700000012": {}}})", "shared: DataBits"},
        {"UserMAC", R"({"modules": {"027700000012": {"UserMAC": "020000000001"}}})", "UserMAC"},
        {"a masked secret", R"({"modules": {"027700000012": {"Password": "******"}}})", "mask"},
        {"a firmware without version", R"({"modules": {"027700000012": {"firmware": {"file": "a"}}}})", "version"},
        {"a firmware digest too short",
         R"({"modules": {"027700000012": {"firmware": {"version": 1, "file": "a", "sha256": "abc"}}}})", "64"},
        {"a firmware key unknown",
         R"({"modules": {"027700000012": {"firmware": {"version": 1, "file": "a", "md5": "x"}}}})", "md5"},
        {"a site that is no name", R"({"modules": {"027700000012": {"site": 3}}})", "modules.027700000012.site"},
        {"a site left empty", R"({"shared": {"site": " "}, "modules": {"027700000012": {}}})", "shared.site"},
        {"a profile that is not there", R"({"modules": {"027700000012": {"profile": "none.json"}}})", "none.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parseFleetFile(c.json, QDir::tempPath());
        ASSERT_TRUE(std::holds_alternative<FleetFileError>(result));
        const QString detail = std::get<FleetFileError>(result).detail;
        EXPECT_TRUE(detail.contains(QLatin1String(c.says))) << detail.toStdString();
    }
}

// A file with several mistakes names every one of them at once, each with where it is; the good
// entries of such a file are no excuse to go on.
TEST(FleetFile, EveryMistakeOfAFileIsNamedNotOnlyTheFirst)
{
    const struct {
        const char* name;
        QByteArray json;
        std::vector<const char*> says;  // each error's start
    } cases[] = {
        {"three bad values of one entry",
         R"({"modules": {"027700000012": {"DataBits": 9, "Baud": 1, "StopBits": 7, "ModName": "ok"}}})",
         {"modules.027700000012: DataBits", "modules.027700000012.Baud:", "modules.027700000012: StopBits"}},
        {"a bad value in the shared part and in two entries",
         R"({"shared": {"Parity": 77}, "modules": {"027700000012": {"DataBits": 9}, "027700000011": {"site": 3}}})",
         {"shared: Parity", "modules.027700000012: DataBits", "modules.027700000011.site"}},
        {"a bad MAC, one MAC twice and a bad value",
         R"({"modules": {"0277": {}, "027700000011": {"DataBits": 9}, "027700000012": {}, "02-77-00-00-00-12": {}}})",
         {"modules.0277: not a MAC", "modules.027700000011: DataBits", "02 77 00 00 00 12 is named twice"}},
        {"an address twice, an address no module holds and a bad firmware",
         R"({"modules": {"027700000010": {"StaticIP": "10.0.0.21"}, "027700000011": {"StaticIP": "10.0.0.21"},
                         "027700000012": {"StaticIP": "0.0.0.0", "firmware": {"file": "a"}}}})",
         {"modules.027700000012.firmware", "StaticIP 10.0.0.21 is given to two modules", "modules.027700000012.StaticIP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parseFleetFile(c.json, QDir::tempPath());
        ASSERT_TRUE(std::holds_alternative<FleetFileError>(result));
        const FleetFileError& error = std::get<FleetFileError>(result);
        EXPECT_EQ(error.details.size(), qsizetype(c.says.size())) << error.detail.toStdString();
        for (const char* says : c.says)
            EXPECT_TRUE(std::any_of(error.details.begin(), error.details.end(),
                                    [&](const QString& d) { return d.startsWith(QString::fromUtf8(says)); }))
                << says << " not in:\n" << error.detail.toStdString();
        EXPECT_EQ(error.detail, error.details.join('\n'));
        EXPECT_FALSE(error.unreadable);
    }
}

// Records as a module fresh from the simulator would send them.
profile::ModuleRecords moduleRecords()
{
    profile::ModuleRecords r;
    r.base.ModName = "Demo XB";
    r.base.Username = "admin";
    r.base.Password = "admin";
    r.base.StaticIP = "127.77.0.12";
    r.base.AddrType = 1;
    r.port.BaudRate = 115200;
    r.port.DataBits = 8;
    r.port.Parity = 1;
    r.port.StopBits = 1;
    r.port.FlowControl = 1;
    r.port.WorkMode = 1;
    r.port.TcpSvrCount = 1;
    r.port.TcpStyle = 1;
    return r;
}

TEST(FleetCompare, OnlyFieldsThatDifferChangeAndSecretsAreNeverShown)
{
    struct Case {
        const char* name;
        QByteArray entry;
        QStringList changed;
    } cases[] = {
        {"already so", R"({"BaudRate": 115200, "ModName": "Demo XB", "Password": "admin"})", {}},
        {"one field", R"({"BaudRate": 9600, "ModName": "Demo XB"})", {"BaudRate"}},
        {"a password that differs", R"({"Password": "pw42"})", {"Password"}},
        {"a cloud field the module sent none of", R"({"CloudId": "X"})", {"CloudId"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FleetFile file = parsed(R"({"modules": {"027700000012": )" + c.entry + "}}");
        ASSERT_EQ(file.entries.size(), 1);
        const FleetDiff diff = compareWithEntry(moduleRecords(), file.entries[0]);
        EXPECT_EQ(diff.changed, c.changed);
        for (const FleetFieldChange& change : diff.changes) {
            EXPECT_NE(change.after.toString(), "pw42");
            EXPECT_NE(change.before.toString(), "admin") << change.name.toStdString();
        }
    }
    const FleetFile file = parsed(R"({"modules": {"027700000012": {"BaudRate": 9600, "CloudId": "X"}}})");
    const FleetDiff diff = compareWithEntry(moduleRecords(), file.entries[0]);
    ASSERT_EQ(diff.changes.size(), 2);
    EXPECT_EQ(diff.changes[0].before.toInt(), 115200);
    EXPECT_EQ(diff.changes[0].after.toInt(), 9600);
    EXPECT_TRUE(diff.changes[1].before.isNull());  // no cloud settings came
    EXPECT_TRUE(diff.withCloud);
    // The module holds what it was asked: nothing differs on the read-back.
    EXPECT_TRUE(fleetMismatches(moduleRecords(), diff, diff.desired).isEmpty());
    profile::ModuleRecords other = diff.desired;
    other.port.BaudRate = 4800;
    other.base.WebPort = 81;
    EXPECT_EQ(fleetMismatches(moduleRecords(), diff, other), QStringList({"WebPort", "BaudRate"}));
}

}  // namespace
