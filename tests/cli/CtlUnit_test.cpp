// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of p7ctl that need no network: MAC forms, fields by name, JSON, block building, the
// refusals before anything is sent, the verify comparison and text made safe for a terminal.
#include "BlockBuild.h"
#include "CtlContext.h"
#include "CtlOutput.h"
#include "RecordFields.h"
#include "XaFields.h"

#include "GbkCodec.h"
#include "ParamLayout.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace p7ctl;

namespace {

// These tests call the pieces of p7ctl directly on values in memory and check what comes back.
// Typed text goes through the assign functions into a ModuleRecords or XA page, which is then
// turned into JSON, built into blocks, checked for what cannot be written, or compared with a
// read-back. Refusals come back as text, either in an optional that is empty on success or as the
// QString side of a variant, and many tests check that the text starts with the field's name. The
// tests share no state: each builds its own records, often from sampleRecords(), whose cloud part
// stays unset.
ModuleRecords sampleRecords()
{
    ModuleRecords records;
    records.base.StaticIP = records.base.GatewayIP = records.base.SubnetMask = "10.0.0.1";
    records.base.UserMAC = "02 00 00 00 00 01";
    records.port = {9600, 8, 1, 1, 1, 1000, 2000, "host", 0, 0, 1, 512, 10, 1, 1, 0};
    return records;
}

}  // namespace

TEST(CtlMac, AcceptsEveryUsualForm)
{
    // Case and separators do not matter, and separators need not fall between bytes, as the last
    // form shows. Twelve hex digits come out as upper-case pairs with single spaces.
    for (const char* text : {"001122aabbcc", "00:11:22:AA:BB:CC", "00-11-22-aa-bb-cc", "00 11 22 AA BB CC",
                             " 0011 22aa bbcc "})
        EXPECT_EQ(normaliseMac(text), "00 11 22 AA BB CC") << text;
    // An empty result is the only sign of refusal. The rows are no digits, ten digits, fourteen
    // digits, a letter that is not hex, and a dot, which is not an accepted separator.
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
    // Most rows sit at a limit: 65535 and 65536 for a port, 5 and 6 for Parity, six and seven
    // characters for Username. Accepted values need not form one run: FlowControl takes 3 but
    // refuses 2. ModName is measured in bytes, 16 accepted here and 18 refused.
    const Case cases[] = {
        {"WebPort", "65535", true},     {"WebPort", "65536", false},   {"WebPort", "-1", false},
        {"Options", "133", true},       {"Options", "256", false},     {"Parity", "5", true},
        {"Parity", "6", false},         {"DataBits", "4", false},      {"StaticIP", "10.0.0.1", true},
        {"StaticIP", "10.0.0", false},  {"StaticIP", "10.0.0.256", false}, {"UserMAC", "02:00:00:00:00:01", true},
        {"UserMAC", "0200", false},     {"ModName", "sixteen-bytes-ok", true}, {"ModName", "seventeen-bytes-no", false},
        {"Username", "abcdef", true},   {"Username", "abcdefg", false}, {"CloudPswd", "12345678", true},
        {"BaudRate", "abc", false}, {"FlowControl", "3", true}, {"FlowControl", "2", false},     {"TcpSvrCount", "0", false},   {"Nonsense", "1", false},
    };
    for (const Case& c : cases) {
        // Fresh records for each row, so a value accepted earlier cannot influence a later one.
        ModuleRecords records;
        // The optional holds the refusal, so an empty one means the value was taken.
        const auto error = assignRecordField(records, c.name, c.value);
        EXPECT_EQ(!error.has_value(), c.ok) << c.name << "=" << c.value;
        if (error) {
            EXPECT_TRUE(error->startsWith(c.name)) << error->toStdString();
        }
    }
    ModuleRecords records;
    // Two Chinese characters are four GBK bytes: they count as four, and are kept as GBK.
    ASSERT_FALSE(assignRecordField(records, "ModName", QString::fromUtf8("模块-1")));
    // The stored name is 6 bytes, 4 for the two Chinese characters and 2 for "-1"; the same text
    // in UTF-8 would be 8. The next name has only nine characters but needs 18 GBK bytes, so it is
    // refused where a count of characters would let it pass.
    EXPECT_EQ(records.base.ModName, *p7::Utf8ToGbk("模块-1"));
    EXPECT_TRUE(assignRecordField(records, "ModName", QString::fromUtf8("模块模块模块模块模")));
}

// Each row a value that was taken as something else than typed, or taken at all, before.
TEST(CtlFields, WhatIsTypedIsWhatIsStoredOrItIsRefused)
{
    struct Case {
        const char* name;
        QString value;
        std::optional<QString> stored;  // empty: refused
    };
    // The all-FF address also has the group bit set in its first byte, so it must be let through
    // apart from the rule that refuses 01 and 03. U+202E is a formatting character that reverses
    // text direction, not a classic control code, so the check has to reach beyond those.
    const Case cases[] = {
        {"WebPort", "0100", "100"},                        // decimal, not octal 64
        {"BaudRate", "0115200", "115200"},                 // not octal 39552
        {"Options", "0x85", std::nullopt},                 // no hexadecimal either
        {"StaticIP", "192.168.1.", std::nullopt},          // three parts, not 192.168.1.0
        {"StaticIP", "010.1.2.3", "10.1.2.3"},
        {"GatewayIP", " 10.1.2.3 ", "10.1.2.3"},
        {"UserMAC", "01:00:5E:00:00:01", std::nullopt},    // multicast
        {"UserMAC", "03 11 22 33 44 55", std::nullopt},    // group bit set
        {"UserMAC", "ff:ff:ff:ff:ff:ff", "FF FF FF FF FF FF"},  // "use its own MAC"
        {"ModName", "a\tb", std::nullopt},                 // control characters
        {"ModName", "line\nbreak", std::nullopt},
        {"RemoteAddr", "x\x1b[31m", std::nullopt},
        {"ModName", QString::fromUtf8("a\u202Eb"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toStdString());
        ModuleRecords records = sampleRecords();
        const auto error = assignRecordField(records, c.name, c.value);
        // This must stop the test on a mismatch, because the refusal branch below dereferences
        // error.
        ASSERT_EQ(!error, c.stored.has_value()) << (error ? error->toStdString() : "");
        // The row does not say which record holds the field. Looking up a missing key gives an
        // empty string, so joining the base and port lookups yields the value from whichever has
        // it. Going through QVariant turns a number such as 100 into "100".
        if (c.stored)
            EXPECT_EQ(recordsToJson(records).value(QStringLiteral("base")).toObject().value(c.name).toVariant().toString() +
                          recordsToJson(records).value(QStringLiteral("port")).toObject().value(c.name).toVariant().toString(),
                      *c.stored);
        else
            EXPECT_FALSE(hasControlCharacters(*error)) << error->toStdString();
    }
}

TEST(CtlFields, ASecretIsNeverEchoed)
{
    // The values are refused for different reasons, so each message has to keep the secret out:
    // nine characters where CloudPswd takes eight, for example, or a tab inside the code.
    const std::pair<const char*, QString> cases[] = {{"Password", "s3cretpw"}, {"CloudPswd", "123456789"},
                                                     {"Password", QString::fromUtf8("密码密码")},
                                                     {"CloudPswd", "a\tb"}};
    for (const auto& [name, value] : cases) {
        ModuleRecords records;
        const auto error = assignRecordField(records, name, value);
        ASSERT_TRUE(error) << name;
        EXPECT_TRUE(error->startsWith(name));
        EXPECT_FALSE(error->contains(value)) << error->toStdString();
    }
    ModuleRecords records;
    // The same promise holds when the value arrives inside a JSON object instead of as a single
    // field.
    const auto error =
        assignRecordFields(records, QJsonObject{{"base", QJsonObject{{"Password", "longpassword"}}}});
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->contains("longpassword")) << error->toStdString();
}

// FIELD=VALUE arguments: two values for one field are refused, not "the last one wins"; what is
// no assignment is quoted cut; a value is never echoed.
TEST(CtlAssignments, RefusedBeforeAnythingIsSent)
{
    const struct {
        QStringList args;
        const char* refusal;  // null: accepted
    } cases[] = {
        {{"ModName=A", "DevId=1"}, nullptr},
        {{"ModName=A", "modname=B"}, nullptr},  // another name, refused later as no such field
        {{"ModName=A", "ModName=B"}, "\"ModName\" is given twice"},
        {{"Password=s3cret1", "DevId=1", "Password=s3cret2"}, "\"Password\" is given twice"},
        {{"ModName=A", "ModName=A"}, "\"ModName\" is given twice"},
        {{QString(100000, QLatin1Char('x'))}, "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026\" is not FIELD=VALUE"},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters, since one row carries an argument of 100000.
        SCOPED_TRACE(c.args.join(' ').left(60).toStdString());
        const auto split = splitAssignments(c.args);
        if (!c.refusal) {
            ASSERT_TRUE(std::holds_alternative<Assignments>(split));
            // One entry per argument shows that nothing was merged or dropped on the way.
            EXPECT_EQ(std::get<Assignments>(split).size(), c.args.size());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<QString>(split));
        const QString error = std::get<QString>(split);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
        // Both passwords in the repeated-Password row begin with this text, so one check covers
        // the first and the second value.
        EXPECT_FALSE(error.contains("s3cret")) << error.toStdString();
    }
}

TEST(CtlFields, JsonMasksSecretsAndImportKeepsThem)
{
    ModuleRecords records = sampleRecords();
    records.base.Password = "secret";
    records.base.ModName = *p7::Utf8ToGbk("模块");
    records.cloud = p7::TCloudParam{"ID", "code1234"};
    // The export holds the mask in place of both secrets, and the name converted back from GBK.
    // The same object is imported below, as a user would with a saved file.
    const QJsonObject json = recordsToJson(records);
    EXPECT_EQ(json.value("base").toObject().value("Password").toString(), SecretMask);
    EXPECT_EQ(json.value("base").toObject().value("ModName").toString(), QString::fromUtf8("模块"));
    EXPECT_EQ(json.value("cloud").toObject().value("CloudPswd").toString(), SecretMask);

    // The target has secrets of its own, so an import that stored the mask as a value would show
    // up as a changed password.
    ModuleRecords target;
    target.base.Password = "mine";
    target.cloud = p7::TCloudParam{"old", "mycode"};
    QStringList named;
    // A masked value means "leave what is there". Such a field is also kept out of the named list,
    // so it does not count as something the user asked to change, while CloudId is both stored and
    // listed.
    ASSERT_FALSE(assignRecordFields(target, json, &named));
    EXPECT_EQ(target.base.Password, "mine");
    EXPECT_EQ(target.cloud->CloudPswd, "mycode");
    EXPECT_EQ(target.cloud->CloudId, "ID");
    EXPECT_EQ(target.base.ModName, records.base.ModName);
    EXPECT_TRUE(named.contains("CloudId"));
    EXPECT_FALSE(named.contains("CloudPswd"));
    EXPECT_FALSE(named.contains("Password"));
    // Four refusals: an unknown field, a field placed under the wrong record, a section that is
    // not accepted, and a fraction, which must not be cut down to 7.
    for (const QJsonObject& bad : {QJsonObject{{"base", QJsonObject{{"Bogus", 1}}}},
                                   QJsonObject{{"port", QJsonObject{{"ModName", "x"}}}},
                                   QJsonObject{{"body", QJsonObject{{"DeIP", "1.2.3.4"}}}},
                                   QJsonObject{{"port", QJsonObject{{"DataBits", 7.5}}}}})
        EXPECT_TRUE(assignRecordFields(target, bad));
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
    ASSERT_FALSE(assignXaField(page, "DeIP", "010.0.0.9"));
    // The page holds codes, not the typed numbers: 7 data bits are stored as 2 and 2 stop bits as
    // 1. WorkMode lands in ModuleWork. xaBodyToJson has to undo the same mapping, so 7 goes in, 2
    // is kept and 7 comes out.
    EXPECT_EQ(page.Parity, 2);
    EXPECT_EQ(page.DataBits, 2);
    EXPECT_EQ(page.StopBits, 1);
    EXPECT_EQ(page.ModuleWork, 3);
    EXPECT_EQ(page.DeIP, "10.0.0.9");
    const QJsonObject json = xaBodyToJson(page);
    EXPECT_EQ(json.value("Parity").toString(), "EVEN");
    EXPECT_EQ(json.value("DataBits").toInt(), 7);
    EXPECT_EQ(json.value("StopBits").toInt(), 2);
    EXPECT_EQ(json.value("Options").toInt(), 132);
    EXPECT_EQ(json.value("ModulePort").toInt(), 20108);
    // Only the first element spells out std::pair; it fixes the list's type for the others. 65536
    // is one more than 16 bits can hold and 16777216 one more than 24 bits.
    for (auto [name, value] : {std::pair{"Parity", "odd-ish"}, {"DataBits", "9"}, {"WorkMode", "4"},
                               {"BaudRate", "16777216"}, {"DePort", "65536"}, {"DeIP", "1..2"},
                               {"DeIP", "192.168.1."}, {"Foo", "1"}})
        EXPECT_TRUE(assignXaField(page, name, value)) << name;
}

TEST(CtlBlocks, BuiltOnTheReplyAndRefusedWithTheFieldNamed)
{
    // Filling each byte with its own offset makes a byte taken from the reply recognisable: offset
    // 49 of the base block must read 49, where a block started from zeros would give 0.
    p7::Bytes reply(p7::ParamReplyLen, 0);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(i);
    ModuleRecords records = sampleRecords();
    auto built = buildBlocks(p7::KindXB, reply, std::nullopt, records, false);
    // The message is evaluated only if the assertion fails, which is when the variant does hold
    // the QString.
    ASSERT_TRUE(std::holds_alternative<BuiltBlocks>(built)) << std::get<QString>(built).toStdString();
    const BuiltBlocks& blocks = std::get<BuiltBlocks>(built);
    for (std::size_t kept : {0u, 1u, 2u, 8u, 49u, 59u, 66u})
        EXPECT_EQ(blocks.base[kept], reply[kept]) << kept;
    // The port settings come from the records, not from the reply's pattern.
    EXPECT_EQ(p7::DecodePortParam(blocks.port)->BaudRate, 9600);
    EXPECT_FALSE(blocks.cloud);

    // A value no item shows comes from the reply itself and goes back as it came.
    reply[p7::BaseBlockLen + p7::layout::PortDataBits] = 9;
    // Reply and records must both hold 9. The reply has the port block behind the base block,
    // hence the added BaseBlockLen, while the built port block is indexed from its own start. The
    // 9 stays in place for the cases below.
    records.port.DataBits = 9;
    auto kept = buildBlocks(p7::KindXB, reply, std::nullopt, records, false);
    ASSERT_TRUE(std::holds_alternative<BuiltBlocks>(kept));
    EXPECT_EQ(std::get<BuiltBlocks>(kept).port[p7::layout::PortDataBits], 9);

    // A login the module keeps but no command could carry (set over the serial line) is
    // refused with the reason, even when nobody named it.
    ModuleRecords locked = records;
    // Set directly on the record, so that buildBlocks itself has to catch it.
    locked.base.Username = "a b";
    auto refused = buildBlocks(p7::KindXB, reply, std::nullopt, locked, false);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    EXPECT_TRUE(std::get<QString>(refused).startsWith("Username: a login cannot hold a space"))
        << std::get<QString>(refused).toStdString();

    // The XC ID type is named as the field the user knows.
    records.base.Options = 0x84;
    // 0x84 is 132, far above the 3 that the next test gives as the limit for Options on XC.
    auto xc = buildBlocks(p7::KindXC, reply, std::nullopt, records, false);
    ASSERT_TRUE(std::holds_alternative<QString>(xc));
    EXPECT_TRUE(std::get<QString>(xc).startsWith("Options")) << std::get<QString>(xc).toStdString();
}

// Named fields that the module or the way cannot write as asked are refused, not dropped.
TEST(CtlBlocks, WhatCannotBeWrittenAsAskedIsRefused)
{
    struct Case {
        const char* name;
        int kind;
        WritePath path;
        std::function<void(ModuleRecords&)> ask;
        QStringList named;
        bool withCloud;
        bool cloudRead;
        const char* refusedField;  // empty: allowed
    };
    const auto none = [](ModuleRecords&) {};
    // Without a cloud read there is no old value to fill a gap, so --cloud then needs both CloudId
    // and CloudPswd named. On XC a named cloud field is reported ahead of --cloud itself.
    // CloudEnable on XC is refused only when its value changes, so naming it as it stands passes.
    const Case cases[] = {
        {"cloud field without --cloud", p7::KindXB, WritePath::Network, none, {"CloudId"}, false, true, "CloudId"},
        {"cloud field on XC", p7::KindXC, WritePath::Network, none, {"CloudId"}, true, true, "CloudId"},
        {"--cloud on XC", p7::KindXC, WritePath::Network, none, {"ModName"}, true, false, "--cloud"},
        {"cloud field over the serial line", p7::KindXB, WritePath::Serial, none, {"CloudPswd"}, false, false,
         "CloudPswd"},
        {"cloud field with --cloud", p7::KindXB, WritePath::Network, none, {"CloudId"}, true, true, ""},
        {"--cloud with no cloud read and the code unknown", p7::KindXB, WritePath::Network, none, {"CloudId"}, true,
         false, "--cloud"},
        {"--cloud with no cloud read, both given", p7::KindXB, WritePath::Network, none,
         {"CloudId", "CloudPswd"}, true, false, ""},
        {"CloudEnable changed on XC", p7::KindXC, WritePath::Network, [](auto& r) { r.port.CloudEnable = 1; },
         {"CloudEnable"}, false, false, "CloudEnable"},
        {"CloudEnable as it is on XC", p7::KindXC, WritePath::Network, none, {"CloudEnable"}, false, false, ""},
        {"Options above 3 on XC", p7::KindXC, WritePath::Network, [](auto& r) { r.base.Options = 4; }, {"Options"},
         false, false, "Options"},
        {"Modbus switched on in UDP mode", p7::KindXB, WritePath::Network,
         [](auto& r) { r.port.ModbusTCP = 1; r.port.WorkMode = 0; }, {"ModbusTCP", "WorkMode"}, false, false,
         "ModbusTCP"},
        {"Modbus switched on in TCP Server mode", p7::KindXB, WritePath::Network,
         [](auto& r) { r.port.ModbusTCP = 1; r.port.WorkMode = 3; }, {"ModbusTCP", "WorkMode"}, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cloud part is unset even in rows where cloudRead is true, so the outcome there
        // follows from the flag.
        const ModuleRecords before = sampleRecords();
        ModuleRecords asked = before;
        c.ask(asked);
        const auto refusal = refuseUnwritable(c.kind, c.path, before, asked, c.named, c.withCloud, c.cloudRead);
        if (*c.refusedField) {
            ASSERT_TRUE(refusal);
            EXPECT_TRUE(refusal->startsWith(c.refusedField)) << refusal->toStdString();
        } else {
            EXPECT_FALSE(refusal) << refusal->toStdString();
        }
    }
}

// --verify: the named fields against what was asked, the others against what the module had.
TEST(CtlVerify, ComparesWithWhatWasAskedNotWithWhatWasSent)
{
    struct Case {
        const char* name;
        std::function<void(ModuleRecords&)> readBack;
        QStringList mismatches;
    };
    // In the merged row, "abc" written over the old twenty characters leaves the last seventeen
    // standing, giving "abc45678901234567890". With no cloud read back only CloudId is reported,
    // since CloudPswd was not named.
    const Case cases[] = {
        {"as asked", [](auto&) {}, {}},
        {"a named field merged with an old tail", [](auto& r) { r.cloud->CloudId = "abc45678901234567890"; },
         {"CloudId"}},
        {"a named field dropped", [](auto& r) { r.base.ModName = "Old"; }, {"ModName"}},
        {"an unnamed field changed", [](auto& r) { r.port.FlowControl = 1; }, {"FlowControl"}},
        {"no cloud read back", [](auto& r) { r.cloud.reset(); }, {"CloudId"}},
    };
    ModuleRecords before = sampleRecords();
    before.base.ModName = "Old";
    // 2 is assigned directly, as assignRecordField would refuse it; here it only has to differ
    // from the 1 read back in one row.
    before.port.FlowControl = 2;
    before.cloud = p7::TCloudParam{"12345678901234567890", "code"};
    ModuleRecords asked = before;
    asked.base.ModName = "New";
    asked.cloud->CloudId = "abc";
    const QStringList named = {"ModName", "CloudId"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a perfect write, then each row spoils one thing. The dropped ModName equals
        // the old name, yet it must be reported, because a named field is held against what was
        // asked.
        ModuleRecords after = asked;
        c.readBack(after);
        EXPECT_EQ(verifyMismatches(before, asked, named, after), c.mismatches);
    }
}

TEST(CtlOutput, TextFromTheNetworkCannotSteerTheTerminal)
{
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"tab\there", "tab\\there"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {QString::fromUtf8("\u009b31m"), "\\x9B31m"},
        {QString::fromUtf8("abc\u202Edef"), "abc\\u202Edef"},
        {"back\\slash", "back\\\\slash"},
        {QString::fromUtf8("模块"), QString::fromUtf8("模块")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalSafe(c.text), c.shown) << c.text.toStdString();
        // A changed text means a control character was found, except in the backslash row, where
        // the text changes although it holds none.
        EXPECT_EQ(hasControlCharacters(c.text), c.text != c.shown && !c.text.contains('\\')) << c.text.toStdString();
    }
}
