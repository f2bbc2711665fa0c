// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles as both front ends use them: the window exports its page's module (the reply that
// filled the page plus what the page now holds), p7ctl import reads the file and builds each
// module's blocks on its own reply; the preview lists what that would change.
#include "Profile.h"

#include "GbkCodec.h"
#include "ParamBlocks.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace p7::profile;

namespace {

ModuleRecords moduleRecords(int n, bool cloud)
{
    ModuleRecords r;
    r.base.AddrType = 1;
    r.base.StaticIP = "10.1.0." + std::to_string(n);
    r.base.GatewayIP = "10.1.0.254";
    r.base.SubnetMask = "255.255.255.0";
    r.base.UpnpPort = 1900;
    r.base.WebPort = 80;
    r.base.ModName = "module-" + std::to_string(n);
    r.base.Username = "user" + std::to_string(n);
    r.base.Password = "pass" + std::to_string(n);
    r.base.DevId = 100 + n;
    r.base.Options = n == 1 ? 3 : 0;
    r.base.UserMAC = "02 00 00 00 00 0" + std::to_string(n);
    r.port = {n == 1 ? 9600 : 115200, 8, 1, 1, 1, 4000 + n, 5000 + n, "host" + std::to_string(n), 0, 0,
              n == 1 ? 3 : 1, 512, 10, 4, 1, 0};
    if (cloud)
        r.cloud = p7::TCloudParam{"CLOUD-ID-000000000" + std::to_string(n), "code000" + std::to_string(n)};
    return r;
}

// A module's own reply holding these records, with bytes no field names as the module keeps
// them (a pattern, different per module).
struct Reply {
    p7::Bytes param;
    std::optional<p7::Bytes> cloud;
};

Reply replyOf(int kind, const ModuleRecords& records, std::uint8_t seed)
{
    p7::Bytes pattern(p7::ParamReplyLen);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(seed + 7 * i);
    // The flag bits a builder keeps as the module has them, as these records say.
    std::uint8_t& flags = pattern[p7::BaseBlockLen + p7::layout::PortFlags];
    flags &= ~(p7::layout::PortCloudBit | p7::layout::PortModbusBit);
    if (records.port.CloudEnable)
        flags |= p7::layout::PortCloudBit;
    if (records.port.ModbusTCP)
        flags |= p7::layout::PortModbusBit;
    const std::optional<p7::Bytes> zeroCloud =
        records.cloud ? std::optional<p7::Bytes>(p7::Bytes(p7::CloudReplyLen, 0)) : std::nullopt;
    auto built = buildBlocks(kind, pattern, zeroCloud, records, records.cloud.has_value());
    EXPECT_TRUE(std::holds_alternative<p7::WriteBlocks>(built)) << std::get<QString>(built).toStdString();
    const auto& blocks = std::get<p7::WriteBlocks>(built);
    Reply reply{blocks.base, blocks.cloud};
    reply.param.insert(reply.param.end(), blocks.port.begin(), blocks.port.end());
    return reply;
}

ModuleRecords decoded(const p7::WriteBlocks& blocks, const std::optional<p7::TCloudParam>& cloud)
{
    ModuleRecords r{*p7::DecodeBaseParam(blocks.base), *p7::DecodePortParam(blocks.port), cloud};
    if (blocks.cloud)
        r.cloud = p7::DecodeCloudParam(*blocks.cloud);
    return r;
}

QStringList changedNames(const QList<FieldChange>& changes)
{
    QStringList out;
    for (const FieldChange& c : changes)
        out << c.name;
    return out;
}

}  // namespace

// The window writes what its page holds on top of the reply; p7ctl import, reading that file
// with the same code, puts exactly those values on another module, keeping that module's
// address, MAC, login and every byte no field names.
TEST(ProfileBetweenFrontEnds, WhatTheWindowExportsIsWhatImportWrites)
{
    for (const int kind : {int(p7::KindXB), int(p7::KindXC)}) {
        SCOPED_TRACE(kind);
        const bool xb = kind == p7::KindXB;
        const ModuleRecords sourceRecords = moduleRecords(1, xb);
        const Reply source = replyOf(kind, sourceRecords, 3);

        // The page as the window fills it from the reply, then edited by the user.
        std::variant<ModuleRecords, p7::PageField> shown;
        if (xb) {
            p7::XbPageValues page;
            p7::FillXbPage(page, sourceRecords.base, {sourceRecords.port});
            p7::FillXbPageCloud(page, {*sourceRecords.cloud});
            page.Base.ModName = *p7::Utf8ToGbk("泵站-7");
            page.Port.LocalPort = "6001";
            page.CloudId = "EDITED-CLOUD-ID-0001";
            shown = recordsOfXbPage(page, source.param, source.cloud);
        } else {
            p7::XcPageValues page;
            p7::FillXcPage(page, sourceRecords.base, {sourceRecords.port});
            page.Base.ModName = *p7::Utf8ToGbk("泵站-7");
            page.Port.LocalPort = "6001";
            page.IdType = "2";
            shown = recordsOfXcPage(page, source.param);
        }
        ASSERT_TRUE(std::holds_alternative<ModuleRecords>(shown));
        const ModuleRecords exported = std::get<ModuleRecords>(shown);
        EXPECT_EQ(exported.base.ModName, *p7::Utf8ToGbk("泵站-7"));  // in the file, not written by default
        EXPECT_EQ(exported.port.LocalPort, 6001);
        EXPECT_EQ(exported.port.RemoteAddr, sourceRecords.port.RemoteAddr);  // untouched on the page
        // Saved as the window saves it, read back as p7ctl import reads it.
        QTemporaryDir dir;
        const QString path = dir.filePath("line4.json");
        ASSERT_FALSE(saveProfile(path, moduleJson(kind, "02 00 00 00 00 01", exported)));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray file = saved.readAll();
        EXPECT_FALSE(file.contains("pass1"));  // secrets masked
        EXPECT_FALSE(file.contains("code0001"));

        // p7ctl import's way: the file, then blocks on the target's own reply.
        const auto parsed = parseProfile(file);
        ASSERT_TRUE(std::holds_alternative<Profile>(parsed));
        const Profile profile = std::get<Profile>(parsed);
        EXPECT_EQ(profile.kind, kindName(kind));
        EXPECT_TRUE(fitsKind(profile, kind));
        EXPECT_EQ(profile.withCloud, xb);
        for (const char* identity : {"StaticIP", "UserMAC", "ModName", "Username", "Password", "CloudPswd"})
            EXPECT_FALSE(profile.named.contains(identity)) << identity;

        const ModuleRecords targetRecords = moduleRecords(2, xb);
        const Reply target = replyOf(kind, targetRecords, 90);
        const auto built = profileBlocks(kind, target.param, target.cloud, profile);
        ASSERT_TRUE(std::holds_alternative<p7::WriteBlocks>(built)) << std::get<QString>(built).toStdString();
        const p7::WriteBlocks& blocks = std::get<p7::WriteBlocks>(built);
        const ModuleRecords written = decoded(blocks, std::nullopt);

        ModuleRecords expected = exported;
        expected.base.StaticIP = targetRecords.base.StaticIP;
        expected.base.UserMAC = targetRecords.base.UserMAC;
        expected.base.ModName = targetRecords.base.ModName;  // each module keeps its name
        expected.base.Username = targetRecords.base.Username;
        expected.base.Password = targetRecords.base.Password;
        if (xb)
            expected.cloud->CloudPswd = targetRecords.cloud->CloudPswd;
        EXPECT_TRUE(recordsToJson(written) == recordsToJson(expected))
            << QJsonDocument(recordsToJson(written)).toJson().toStdString();
        EXPECT_EQ(written.base.Password, targetRecords.base.Password);
        if (xb) {
            EXPECT_EQ(written.cloud->CloudPswd, targetRecords.cloud->CloudPswd);
        }
        // A byte no field names goes back as the target sent it.
        EXPECT_EQ(blocks.base[0], target.param[0]);
        EXPECT_EQ(blocks.port.back(), target.param.back());
    }
}

// The preview lists the fields that differ, in the table's order; the identity fields only when
// the user ticks them, and then the blocks carry them.
TEST(ProfilePreview, ListsWhatWouldChangeAndIdentityOnlyWhenAsked)
{
    const ModuleRecords module = moduleRecords(2, true);
    const Reply reply = replyOf(p7::KindXB, module, 5);
    struct Case {
        const char* name;
        QJsonObject json;
        bool withIdentity;
        QStringList changes;
    };
    const QJsonObject sameAsModule = moduleJson(p7::KindXB, "02 00 00 00 00 02", module);
    QJsonObject edited = sameAsModule;
    QJsonObject base = edited["base"].toObject();
    base["ModName"] = "renamed";
    base["StaticIP"] = "10.1.0.77";
    base["Username"] = "newusr";
    base["Password"] = "newpw";
    edited["base"] = base;
    QJsonObject port = edited["port"].toObject();
    port["BaudRate"] = 57600;
    edited["port"] = port;
    const Case cases[] = {
        {"the module's own profile", sameAsModule, false, {}},
        {"the module's own profile with identity", sameAsModule, true, {}},
        {"edited, identity kept (the name too)", edited, false, {"BaudRate"}},
        {"edited, identity ticked", edited, true, {"StaticIP", "ModName", "Username", "Password", "BaudRate"}},
        {"a partial profile", QJsonObject{{"port", QJsonObject{{"WorkMode", 0}, {"LocalPort", 4002}}}}, false,
         {"WorkMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = readProfile(c.json, {c.withIdentity});
        ASSERT_TRUE(std::holds_alternative<Profile>(parsed));
        const Profile& profile = std::get<Profile>(parsed);
        // The window previews on the reply that filled its row.
        const auto replied = recordsOfReply(reply.param, reply.cloud);
        ASSERT_TRUE(replied);
        const QList<FieldChange> changes = profileChanges(*replied, profile);
        EXPECT_EQ(changedNames(changes), c.changes);
        for (const FieldChange& change : changes) {
            EXPECT_EQ(change.identity, isIdentityField(change.name));
            if (change.name == "Password") {
                EXPECT_EQ(change.after.toString(), SecretMask);  // never shown
            }
            if (change.name == "BaudRate") {
                EXPECT_EQ(change.before.toInt(), 115200);
            }
        }
        // What the blocks write is the module with exactly these changes.
        const auto built = profileBlocks(p7::KindXB, reply.param, reply.cloud, profile);
        ASSERT_TRUE(std::holds_alternative<p7::WriteBlocks>(built)) << std::get<QString>(built).toStdString();
        const ModuleRecords written = decoded(std::get<p7::WriteBlocks>(built), module.cloud);
        EXPECT_EQ(written.base.StaticIP, c.changes.contains("StaticIP") ? "10.1.0.77" : module.base.StaticIP);
        EXPECT_EQ(written.base.Password, c.changes.contains("Password") ? "newpw" : module.base.Password);
        EXPECT_EQ(written.base.Username, c.changes.contains("Username") ? "newusr" : module.base.Username);
    }
}

// A file that is no profile is refused before any module is touched, saying what is wrong; one
// that cannot go onto a module as asked is refused for that module.
TEST(ProfileChecks, RefusedWithTheReason)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        ProfileError::Kind kind;
        const char* detail;
    };
    const Case cases[] = {
        {"no JSON", "{\"base\": ", ProfileError::NotJson, "byte"},
        {"an array", "[]", ProfileError::NotObject, ""},
        {"kind no text", "{\"kind\": 5}", ProfileError::BadKind, ""},
        {"an XA profile", "{\"kind\": \"XA\"}", ProfileError::BadKind, "XA"},
        {"an unknown field", "{\"port\": {\"Bogus\": 1}}", ProfileError::BadField, "port.Bogus"},
        {"a value out of range", "{\"port\": {\"DataBits\": 9}}", ProfileError::BadField, "DataBits"},
        {"an address that is none", "{\"base\": {\"GatewayIP\": \"10.1\"}}", ProfileError::BadField, "GatewayIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseProfile(c.bytes);
        ASSERT_TRUE(std::holds_alternative<ProfileError>(parsed));
        EXPECT_EQ(std::get<ProfileError>(parsed).kind, c.kind);
        EXPECT_TRUE(std::get<ProfileError>(parsed).detail.contains(QLatin1String(c.detail)))
            << std::get<ProfileError>(parsed).detail.toStdString();
    }
    // A value that is wrong is refused also where the module keeps its own: the file is no
    // profile a module could take.
    for (const char* bad : {R"({"base": {"StaticIP": "nowhere"}})", R"({"base": {"Password": "t00longpw"}})"})
        for (const bool withIdentity : {false, true})
            EXPECT_TRUE(std::holds_alternative<ProfileError>(parseProfile(bad, {withIdentity}))) << bad;

    // Per module: the kind, and what that module cannot take.
    const Profile xb = std::get<Profile>(parseProfile("{\"kind\": \"XB\", \"port\": {\"CloudEnable\": 1}}"));
    EXPECT_FALSE(fitsKind(xb, p7::KindXC));
    const Profile any = std::get<Profile>(parseProfile("{\"port\": {\"CloudEnable\": 1}}"));
    EXPECT_TRUE(fitsKind(any, p7::KindXC));
    EXPECT_FALSE(fitsKind(any, p7::KindNone));
    const ModuleRecords xc = moduleRecords(3, false);
    const Reply xcReply = replyOf(p7::KindXC, xc, 11);
    const auto refused = profileBlocks(p7::KindXC, xcReply.param, std::nullopt, any);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    EXPECT_TRUE(std::get<QString>(refused).startsWith("CloudEnable")) << std::get<QString>(refused).toStdString();
    const auto shortReply = profileBlocks(p7::KindXB, p7::Bytes(20), std::nullopt, any);
    EXPECT_TRUE(std::holds_alternative<QString>(shortReply));
}
