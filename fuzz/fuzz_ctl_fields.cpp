// SPDX-License-Identifier: GPL-3.0-or-later
// What p7ctl takes from its user: FIELD=VALUE values on the command line and the JSON of an
// import profile. Round trips: a decimal number typed is the number written; a text accepted is
// stored as typed; records exported as JSON and imported again are the same records. A refusal
// quotes the value cut short; a login accepted is one every command carries; a profile accepted
// writes something and names no key twice.
//
// Input: the first byte picks a field, the text after it up to a zero byte is its value; the
// whole input is also tried as an import profile.
#include "FuzzCheck.h"

#include "DuplicateKeys.h"
#include "GbkCodec.h"
#include "Profile.h"
#include "RecordFields.h"
#include "StoredLogin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cctype>
#include <cmath>
#include <string>

using namespace p7::profile;

namespace {

const QStringList& fieldNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (auto group : {QStringLiteral("base"), QStringLiteral("port"), QStringLiteral("cloud")}) {
            ModuleRecords r;
            r.cloud = p7::TCloudParam{};
            all += recordsToJson(r).value(group).toObject().keys();
        }
        return all;
    }();
    return names;
}

// Records as a module's read gives them, every value in range: what an import is applied to.
ModuleRecords moduleRecords()
{
    ModuleRecords r;
    r.base = {1, 1900, 80, "192.168.0.7", "192.168.0.1", "255.255.255.0", "Line-3", "admin", "admin",
              0, 0x84, "FF FF FF FF FF FF"};
    r.port = {115200, 8, 1, 1, 1, 5555, 5555, "192.168.0.131", 0, 1, 1, 200, 10, 8, 1, 0};
    return r;
}

bool isSecret(const QString& name)
{
    return name == QLatin1String("Password") || name == QLatin1String("CloudPswd");
}

// Digits only, after blanks are trimmed: the number a user means is the decimal one.
std::optional<long long> decimalTyped(const std::string& text)
{
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos || e - b > 15)
        return std::nullopt;
    long long n = 0;
    for (std::size_t i = b; i <= e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

void checkValue(const QString& name, const std::string& utf8)
{
    const QString value = QString::fromStdString(utf8);
    {
        ModuleRecords records = moduleRecords();
        const std::optional<QString> error = assignRecordField(records, name, value);
        const QJsonObject json = recordsToJson(records);
        if (error) {
            FUZZ_CHECK(error->startsWith(name));
            // The longest text with a value escaped to six times its cut length.
            FUZZ_CHECK(error->size() < 600);
            // A secret never shows in an error: the same value behind a marker no message holds
            // is refused again, and the marker is not echoed.
            if (isSecret(name)) {
                ModuleRecords other = moduleRecords();
                const auto again = assignRecordField(other, name, QStringLiteral("Zq9#") + value);
                FUZZ_CHECK(!again || !again->contains(QStringLiteral("Zq9#")));
            }
            return;
        }
        if (name == QLatin1String("Username") || name == QLatin1String("Password"))
            FUZZ_CHECK(p7::CommandsCarryLogin(name == QLatin1String("Username") ? records.base.Username
                                                                                 : records.base.Password));
        QString group;
        for (auto g : {QStringLiteral("base"), QStringLiteral("port"), QStringLiteral("cloud")})
            if (json.value(g).toObject().contains(name))
                group = g;
        FUZZ_CHECK(!group.isEmpty());
        const QJsonValue stored = json.value(group).toObject().value(name);
        if (stored.isDouble()) {
            const auto typed = decimalTyped(utf8);
            if (typed)
                FUZZ_CHECK(stored.toDouble() == static_cast<double>(*typed));
            // What was written reads back as itself.
            ModuleRecords again = moduleRecords();
            FUZZ_CHECK(!assignRecordField(again, name, QString::number(stored.toInt())));
            FUZZ_CHECK(recordsToJson(again).value(group).toObject().value(name) == stored);
        } else if (!isSecret(name) && stored.isString()) {
            const QString text = stored.toString();
            ModuleRecords again = moduleRecords();
            FUZZ_CHECK(!assignRecordField(again, name, text));
            FUZZ_CHECK(recordsToJson(again).value(group).toObject().value(name).toString() == text);
        }
    }
}

// An import profile: what is accepted, exported again and imported into fresh records, gives the
// same records (the secrets, which export masks, aside).
void checkProfile(const QByteArray& bytes)
{
    const auto parsed = parseProfile(bytes, {true});
    if (const Profile* profile = std::get_if<Profile>(&parsed)) {
        FUZZ_CHECK(!profile->named.isEmpty());
        FUZZ_CHECK(bytes.size() <= MaxProfileBytes);
        FUZZ_CHECK(!firstDuplicateKey(bytes));
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (!doc.isObject())
        return;
    ModuleRecords records = moduleRecords();
    const bool refused = assignRecordFields(records, doc.object()).has_value();
    // A number with a fraction is a typing error, not the nearest whole number.
    {
        bool fraction = false;
        for (const QJsonValue group : doc.object())
            for (const QJsonValue v : group.toObject())
                fraction = fraction || (v.isDouble() && v.toDouble() != std::floor(v.toDouble()));
        FUZZ_CHECK(!fraction || refused);
    }
    if (refused)
        return;
    const QJsonObject exported = recordsToJson(records);
    ModuleRecords again = moduleRecords();
    FUZZ_CHECK(!assignRecordFields(again, exported));
    FUZZ_CHECK(recordsToJson(again) == exported);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = p7fuzz::asText(p7fuzz::Input(data, size));
    if (!bytes.empty()) {
        const QStringList& names = fieldNames();
        const QString& name = names[static_cast<unsigned char>(bytes[0]) % names.size()];
        const std::string_view value = bytes.substr(1);
        checkValue(name, std::string(value.substr(0, std::min(value.find('\0'), value.size()))));
    }
    checkProfile(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
