// The pieces of p7ctl that need no network: MAC forms, fields by name, JSON and block building.
#include "BlockBuild.h"
#include "CtlContext.h"
#include "RecordFields.h"
#include "XaFields.h"

#include "GbkCodec.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace p7ctl;

TEST(CtlMac, AcceptsEveryUsualForm)
{
    for (const char* text : {"001122aabbcc", "00:11:22:AA:BB:CC", "00-11-22-aa-bb-cc", "00 11 22 AA BB CC",
                             " 0011 22aa bbcc "})
        EXPECT_EQ(normaliseMac(text), "00 11 22 AA BB CC") << text;
    for (const char* text : {"", "0011223344", "00112233445566", "00:11:22:AA:BB:CG", "00.11.22.aa.bb.cc"})
        EXPECT_EQ(normaliseMac(text), "") << text;
}

TEST(CtlFields, ValuesAreCheckedAgainstTheirField)
{
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"WebPort", "65535", true},     {"WebPort", "65536", false},   {"WebPort", "-1", false},
        {"Options", "0x85", true},      {"Options", "256", false},     {"Parity", "5", true},
        {"Parity", "6", false},         {"DataBits", "4", false},      {"StaticIP", "10.0.0.1", true},
        {"StaticIP", "10.0.0", false},  {"StaticIP", "10.0.0.256", false}, {"UserMAC", "02:00:00:00:00:01", true},
        {"UserMAC", "0200", false},     {"ModName", "sixteen-bytes-ok", true}, {"ModName", "seventeen-bytes-no", false},
        {"Username", "abcdef", true},   {"Username", "abcdefg", false}, {"CloudPswd", "12345678", true},
        {"BaudRate", "abc", false}, {"FlowControl", "3", true}, {"FlowControl", "2", false},     {"TcpSvrCount", "0", false},   {"Nonsense", "1", false},
    };
    for (const Case& c : cases) {
        ModuleRecords records;
        const auto error = assignRecordField(records, c.name, c.value);
        EXPECT_EQ(!error.has_value(), c.ok) << c.name << "=" << c.value;
        if (error) {
            EXPECT_TRUE(error->startsWith(c.name)) << error->toStdString();
        }
    }
    ModuleRecords records;
    // Two Chinese characters are four GBK bytes: they count as four, and are kept as GBK.
    ASSERT_FALSE(assignRecordField(records, "ModName", QString::fromUtf8("模块-1")));
    EXPECT_EQ(records.base.ModName, *p7::Utf8ToGbk("模块-1"));
    EXPECT_TRUE(assignRecordField(records, "ModName", QString::fromUtf8("模块模块模块模块模")));
}

TEST(CtlFields, JsonMasksSecretsAndImportKeepsThem)
{
    ModuleRecords records;
    records.base.StaticIP = records.base.GatewayIP = records.base.SubnetMask = "10.0.0.1";
    records.base.UserMAC = "02 00 00 00 00 01";
    records.port = {9600, 8, 1, 1, 1, 1000, 2000, "host", 0, 0, 1, 512, 10, 1, 1, 0};
    records.base.Password = "secret";
    records.base.ModName = *p7::Utf8ToGbk("模块");
    records.cloud = p7::TCloudParam{"ID", "code1234"};
    const QJsonObject json = recordsToJson(records);
    EXPECT_EQ(json.value("base").toObject().value("Password").toString(), SecretMask);
    EXPECT_EQ(json.value("base").toObject().value("ModName").toString(), QString::fromUtf8("模块"));
    EXPECT_EQ(json.value("cloud").toObject().value("CloudPswd").toString(), SecretMask);

    ModuleRecords target;
    target.base.Password = "mine";
    target.cloud = p7::TCloudParam{"old", "mycode"};
    ASSERT_FALSE(assignRecordFields(target, json));
    EXPECT_EQ(target.base.Password, "mine");
    EXPECT_EQ(target.cloud->CloudPswd, "mycode");
    EXPECT_EQ(target.cloud->CloudId, "ID");
    EXPECT_EQ(target.base.ModName, records.base.ModName);
    EXPECT_TRUE(assignRecordFields(target, QJsonObject{{"base", QJsonObject{{"Bogus", 1}}}}));
    EXPECT_TRUE(assignRecordFields(target, QJsonObject{{"port", QJsonObject{{"ModName", "x"}}}}));
}

TEST(CtlXaFields, NamesMapToTheXaPage)
{
    p7::XaPageValues page;
    ASSERT_FALSE(assignXaField(page, "Parity", "even"));
    ASSERT_FALSE(assignXaField(page, "DataBits", "7"));
    ASSERT_FALSE(assignXaField(page, "StopBits", "2"));
    ASSERT_FALSE(assignXaField(page, "Options", "132"));
    ASSERT_FALSE(assignXaField(page, "ModulePort", "20108"));
    ASSERT_FALSE(assignXaField(page, "WorkMode", "3"));
    EXPECT_EQ(page.Parity, 2);
    EXPECT_EQ(page.DataBits, 2);
    EXPECT_EQ(page.StopBits, 1);
    EXPECT_EQ(page.ModuleWork, 3);
    const QJsonObject json = xaBodyToJson(page);
    EXPECT_EQ(json.value("Parity").toString(), "EVEN");
    EXPECT_EQ(json.value("DataBits").toInt(), 7);
    EXPECT_EQ(json.value("StopBits").toInt(), 2);
    EXPECT_EQ(json.value("Options").toInt(), 132);
    EXPECT_EQ(json.value("ModulePort").toInt(), 20108);
    for (auto [name, value] : {std::pair{"Parity", "odd-ish"}, {"DataBits", "9"}, {"WorkMode", "4"},
                               {"BaudRate", "16777216"}, {"DePort", "65536"}, {"DeIP", "1..2"}, {"Foo", "1"}})
        EXPECT_TRUE(assignXaField(page, name, value)) << name;
}

TEST(CtlBlocks, BuiltOnTheReplyAndRefusedWithTheFieldNamed)
{
    ReadResult read;
    read.paramReply.assign(p7::ParamReplyLen, 0);
    for (std::size_t i = 0; i < read.paramReply.size(); ++i)
        read.paramReply[i] = static_cast<std::uint8_t>(i);
    ModuleRecords records;
    records.base.StaticIP = records.base.GatewayIP = records.base.SubnetMask = "10.0.0.1";
    records.base.UserMAC = "02 00 00 00 00 01";
    records.port = {9600, 8, 1, 1, 1, 1000, 2000, "host", 0, 0, 1, 512, 10, 1, 1, 0};
    auto built = buildBlocks(p7::KindXB, read, records, false);
    ASSERT_TRUE(std::holds_alternative<BuiltBlocks>(built)) << std::get<QString>(built).toStdString();
    const BuiltBlocks& blocks = std::get<BuiltBlocks>(built);
    for (std::size_t kept : {0u, 1u, 2u, 8u, 49u, 59u, 66u})
        EXPECT_EQ(blocks.base[kept], read.paramReply[kept]) << kept;
    EXPECT_EQ(blocks.written.port.BaudRate, 9600);
    EXPECT_FALSE(blocks.cloud);

    records.port.DataBits = 9;  // no item of the page's list
    auto refused = buildBlocks(p7::KindXB, read, records, false);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    EXPECT_TRUE(std::get<QString>(refused).startsWith("DataBits")) << std::get<QString>(refused).toStdString();

    records.port.DataBits = 8;
    auto noCloud = buildBlocks(p7::KindXB, read, records, true);
    EXPECT_TRUE(std::holds_alternative<QString>(noCloud));  // --cloud without cloud settings
}
