// SPDX-License-Identifier: GPL-3.0-or-later
// What a profile or a field value is refused for before anything is sent: a profile's size, a
// key given twice, a half character, nothing to write, a login no command can carry; and how a
// refusal quotes the value it refuses.
#include "DuplicateKeys.h"
#include "FieldText.h"
#include "Profile.h"
#include "RecordFields.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace p7::profile;

namespace {

ProfileError errorOf(const std::variant<Profile, ProfileError>& parsed)
{
    EXPECT_TRUE(std::holds_alternative<ProfileError>(parsed));
    return std::holds_alternative<ProfileError>(parsed) ? std::get<ProfileError>(parsed) : ProfileError{};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

TEST(ProfileRefusals, EachWithItsReason)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        ProfileError::Kind kind;
        QString detail;
    };
    const Case cases[] = {
        {"empty", "{}", ProfileError::NothingToWrite, "names no field"},
        {"kind, MAC and empty groups", R"({"kind": "XB", "mac": "02 00 00 00 00 01", "base": {}, "port": {}})",
         ProfileError::NothingToWrite, "names no field"},
        {"only masked secrets", R"({"base": {"Password": "******"}, "cloud": {"CloudPswd": "******"}})",
         ProfileError::NothingToWrite, "only secrets masked as ******"},
        {"only identity fields", R"({"base": {"StaticIP": "10.0.0.9", "Username": "tech", "Password": "******"}})",
         ProfileError::OnlyIdentity, "(StaticIP, Username)"},
        {"a lone high surrogate", R"({"base": {"ModName": "a\ud800b"}})", ProfileError::BadField,
         "ModName: holds half of a character"},
        {"a lone low surrogate", R"({"port": {"RemoteAddr": "\udc00"}})", ProfileError::BadField,
         "RemoteAddr: holds half of a character"},
        {"a group twice", R"({"port": {"WorkMode": 0}, "port": {"WorkMode": 1}})", ProfileError::DuplicateKey,
         "\"port\" is given twice"},
        {"a field twice", R"({"base": {"ModName": "A", "DevId": 1, "ModName": "B"}})",
         ProfileError::DuplicateKey, "\"base.ModName\" is given twice"},
        {"a field twice, once escaped", R"({"base": {"ModName": "A", "Mod\u004eame": "B"}})",
         ProfileError::DuplicateKey, "\"base.ModName\" is given twice"},
        {"the kind twice", R"({"kind": "XB", "port": {"WorkMode": 1}, "kind": "XC"})", ProfileError::DuplicateKey,
         "\"kind\" is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withIdentity : {false, true}) {
            const auto parsed = parseProfile(c.bytes, {withIdentity});
            // The identity fields are something to write once they are asked for.
            if (c.kind == ProfileError::OnlyIdentity && withIdentity) {
                ASSERT_TRUE(std::holds_alternative<Profile>(parsed));
                EXPECT_EQ(std::get<Profile>(parsed).named, QStringList({"StaticIP", "Username"}));
                continue;
            }
            const ProfileError error = errorOf(parsed);
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_TRUE(error.detail.contains(c.detail)) << error.detail.toStdString();
        }
    }
}

TEST(ProfileRefusals, SizeLimitAtTheEdge)
{
    const QByteArray body = R"({"port": {"WorkMode": 1}})";
    const QByteArray atLimit = body + QByteArray(MaxProfileBytes - body.size(), ' ');
    EXPECT_TRUE(std::holds_alternative<Profile>(parseProfile(atLimit)));
    const ProfileError over = errorOf(parseProfile(atLimit + ' '));
    EXPECT_EQ(over.kind, ProfileError::TooLarge);
    EXPECT_TRUE(over.detail.contains(QString::number(MaxProfileBytes))) << over.detail.toStdString();

    // A file is read no further than the refusal needs; one at the limit whole.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.json");
    ASSERT_TRUE(writeFile(huge, atLimit + QByteArray(4 * MaxProfileBytes, ' ')));
    const auto hugeBytes = loadProfileBytes(huge);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(hugeBytes));
    EXPECT_EQ(std::get<QByteArray>(hugeBytes).size(), MaxProfileBytes + 1);
    EXPECT_EQ(errorOf(parseProfile(std::get<QByteArray>(hugeBytes))).kind, ProfileError::TooLarge);
    const QString fits = dir.filePath("fits.json");
    ASSERT_TRUE(writeFile(fits, atLimit));
    const auto fitsBytes = loadProfileBytes(fits);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(fitsBytes));
    EXPECT_EQ(std::get<QByteArray>(fitsBytes), atLimit);
    EXPECT_TRUE(std::holds_alternative<QString>(loadProfileBytes(dir.filePath("missing.json"))));
}

// Keys at every level, compared as the parser decodes them; strings that only look like keys
// are values.
TEST(DuplicateKeys, FoundAtEveryLevel)
{
    const struct {
        const char* json;
        std::optional<QString> path;
    } cases[] = {
        {R"({"a": 1, "a": 2})", "a"},
        {R"({"a": {"b": 1, "c": {}, "b": 2}})", "a.b"},
        {R"({"a": [[], {"b": 1, "b": 2}]})", "a[1].b"},
        {R"([{"k": 1}, {"k": 1, "k": 2}])", "[1].k"},
        {R"({"a\u0062": 1, "ab": 2})", "ab"},
        {R"({"s": "\\", "s": 1})", "s"},
        {R"({"a": {"b": 1}, "c": {"b": 2}})", std::nullopt},
        {R"({"a": [{"b": 1}, {"b": 2}]})", std::nullopt},
        {R"({"a": "b", "b": "a"})", std::nullopt},
        {R"({"a": "x\", \"a\": 1, {"})", std::nullopt},
        {R"({"a": {}, "b": {"a": 1}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(firstDuplicateKey(c.json), c.path);
    }
}

// The login the module keeps is the one every command must carry: what a command's login field
// drops (a space) is refused, so that no write can lock a module out.
TEST(RecordFieldRefusals, TheStoredLoginHoldsOnlyWhatACommandCarries)
{
    const struct {
        const char* name;
        QString value;
        bool ok;
    } cases[] = {
        {"Username", "tech", true},
        {"Username", "", true},
        {"Username", QString::fromUtf8("用户名"), true},  // six GBK bytes
        {"Password", "pw-123", true},
        {"Username", "ab cd", false},
        {"Username", " admin", false},
        {"Password", "pw ", false},
        {"Password", QString::fromUtf8("密 码"), false},
        {"ModName", "a name", true},  // only the login is sent by the commands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toStdString());
        ModuleRecords records;
        const auto error = assignRecordField(records, c.name, c.value);
        ASSERT_EQ(!error, c.ok) << (error ? error->toStdString() : "");
        if (!error)
            continue;
        EXPECT_TRUE(error->startsWith(QLatin1String(c.name) + ": a login cannot hold a space")) << error->toStdString();
        // The same refusal from a profile; a password is never echoed.
        ModuleRecords fromJson;
        const auto json = assignRecordFields(fromJson, QJsonObject{{"base", QJsonObject{{c.name, c.value}}}});
        ASSERT_TRUE(json);
        EXPECT_EQ(*json, *error);
        if (QLatin1String(c.name) == QLatin1String("Password")) {
            EXPECT_FALSE(error->contains(c.value)) << error->toStdString();
        }
    }
}

// A refusal quotes what it refuses cut to a readable length, however long the value is.
TEST(RecordFieldRefusals, ARefusedValueIsQuotedCut)
{
    const QString huge(100000, QLatin1Char('9'));
    std::vector<std::pair<QString, std::optional<QString>>> refusals;
    for (const char* field : {"WebPort", "StaticIP", "UserMAC", "ModName", "FlowControl"}) {
        ModuleRecords records;
        refusals.push_back({field, assignRecordField(records, field, huge)});
    }
    ModuleRecords records;
    refusals.push_back({"a field name", assignRecordField(records, QString(100000, QLatin1Char('N')), "1")});
    for (const auto& [what, error] : refusals) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(error);
        EXPECT_LT(error->size(), 300) << error->toStdString();
        EXPECT_TRUE(error->contains(QStringLiteral("\u2026"))) << error->toStdString();
    }
}

TEST(QuotedValue, CutAfterFortyCharactersAndMadeSafe)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    const QString ellipsis = QStringLiteral("\u2026");
    const struct {
        QString value;
        QString quoted;
    } cases[] = {
        {"abc", "abc"},
        {QString(40, 'x'), QString(40, 'x')},
        {QString(41, 'x'), QString(40, 'x') + ellipsis},
        {QString(39, 'x') + emoji, QString(39, 'x') + emoji},
        {QString(40, 'x') + emoji, QString(40, 'x') + ellipsis},
        {"a\tb\x1b[31m", "a\\tb\\x1B[31m"},
        {QString(45, '\n'), QString("\\n").repeated(40) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.left(50).toStdString());
        EXPECT_EQ(quotedValue(c.value), c.quoted);
    }
}
