// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordFields.h"

#include "FieldTable.h"
#include "FieldText.h"
#include "ProfileTexts.h"

#include "GbkCodec.h"
#include "MacText.h"
#include "StoredLogin.h"
#include "Unit_ProFun.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>

namespace p7::profile {

using namespace fields;

namespace {

// Moves field values between text or JSON and the module's records, led by the field table: the
// row found for a name gives the slot, form, range and secrecy. Both ways in, one name with its
// value or a whole JSON object, end in assign, which picks the check for the form and stores a
// value only once it has passed. The way out masks secrets, and verifyMismatches compares a
// read-back with what was asked. Errors travel as returned text; an empty optional means success.
constexpr double MaxWholeNumber = 0x7FFFFFFF;

// Both slots must belong to the same field: a decides whether numbers or texts are compared, and b
// is read as that kind untested.
bool sameValue(const Slot& a, const Slot& b)
{
    return a.number ? *a.number == *b.number : *a.text == *b.text;
}

QString fieldError(const FieldSpec& f, const QString& why)
{
    // One arg call fills both places, so a "%1" in why, which may quote the user's text, is not
    // taken for a placeholder.
    return QStringLiteral("%1: %2").arg(QLatin1String(f.name), why);
}

// The value as it may be shown in an error: a secret never is.
QString shown(const FieldSpec& f, const QString& value)
{
    return f.secret ? QStringLiteral("***") : quotedValue(value);
}

std::optional<QString> assignNumber(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    bool ok = false;
    // Decimal, as every number the user types: a leading zero does not make it octal.
    const qlonglong n = value.trimmed().toLongLong(&ok, 10);
    // ok must be tested because a failed parse gives 0, which may lie in the range. The 64-bit n
    // keeps 4294967297 too large; as an int it could wrap to 1.
    if (!ok || n < f.min || n > f.max)
        return fieldError(f, profileText(ProfileText::NotANumber).arg(shown(f, value)).arg(f.min).arg(f.max));
    // Being in range is not enough for a field with choices: with 1, 2 and 4 allowed, 3 ends here.
    // An empty list leaves the range as the only limit.
    if (!f.choices.empty() && std::find(f.choices.begin(), f.choices.end(), n) == f.choices.end()) {
        QStringList allowed;
        for (int c : f.choices)
            allowed << QString::number(c);
        return fieldError(f, profileText(ProfileText::NotOneOf).arg(shown(f, value), allowed.join(", ")));
    }
    *slotOf(records, f).number = static_cast<int>(n);
    return std::nullopt;
}

std::optional<QString> assignMac(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    const auto mac = p7::NormaliseMacText(value.trimmed().toStdString());
    // The bytes serve only the group test on the first one: 01 has the lowest bit set, 02 has not.
    // The record gets the normalised text.
    std::array<std::uint8_t, 6> bytes{};
    if (!mac || !p7::MacTextToBytes(*mac, bytes))
        return fieldError(f, profileText(ProfileText::NotAMac).arg(shown(f, value)));
    // A module cannot answer under a group address; all FF is the "use its own MAC" marker.
    if ((bytes[0] & 0x01) != 0 && !p7::IsOwnMacMarker(*mac))
        return fieldError(f, profileText(ProfileText::GroupMac).arg(shown(f, value)));
    *slotOf(records, f).text = *mac;
    return std::nullopt;
}

std::optional<QString> assignText(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    // Tabs, line breaks and escape sequences would reach every terminal that shows the field.
    if (hasControlCharacters(value))
        return fieldError(f, profileText(ProfileText::ControlCharacters));
    // Qt would turn the half character into "?" on the way to bytes.
    if (hasLoneSurrogate(value))
        return fieldError(f, profileText(ProfileText::LoneSurrogate));
    auto gbk = p7::Utf8ToGbk(value.toStdString());
    if (!gbk)
        return fieldError(f, profileText(ProfileText::NotStorable).arg(shown(f, value)));
    // The limit counts GBK bytes, not characters: at 16 bytes, eight Chinese characters of two
    // bytes each fit and nine do not.
    if (gbk->size() > static_cast<std::size_t>(f.max))
        return fieldError(f, profileText(ProfileText::TooLong).arg(shown(f, value)).arg(f.max));
    // Length and control characters are refused above; what is left is the space.
    if (f.form == Form::Login && !p7::CommandsCarryLogin(*gbk))
        return fieldError(f, profileText(ProfileText::LoginSpace));
    *slotOf(records, f).text = *gbk;
    return std::nullopt;
}

std::optional<QString> assign(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    switch (f.form) {
    case Form::Number:
        return assignNumber(records, f, value);
    case Form::IPv4: {
        const auto address = fourPartAddress(value);
        if (!address)
            return fieldError(f, profileText(ProfileText::NotAnAddress).arg(shown(f, value)));
        *slotOf(records, f).text = address->toStdString();
        return std::nullopt;
    }
    case Form::Mac:
        return assignMac(records, f, value);
    case Form::Text:
    case Form::Login:
        return assignText(records, f, value);
    }
    // A form without a case would end here and count as success with nothing stored, so a new form
    // needs its case above.
    return std::nullopt;
}

QJsonValue fieldToJson(const FieldSpec& f, const Slot& s)
{
    // Tested before the value is looked at, so an empty secret looks the same as a set one.
    if (f.secret)
        return SecretMask;
    if (s.number)
        return *s.number;
    return QString::fromStdString(p7::GbkToUtf8Lossy(*s.text));
}

// A JSON value as the text a field is assigned from; the reason when it is neither a whole number
// nor a text.
std::optional<QString> jsonFieldText(const FieldSpec& f, const QJsonValue& v, QString& text)
{
    if (v.isString()) {
        text = v.toString();
        return std::nullopt;
    }
    if (!v.isDouble())
        return fieldError(f, profileText(ProfileText::ExpectedNumberOrText));
    // A JSON number is taken only as the whole number it is, never rounded.
    const double d = v.toDouble();
    // 80.0 passes as 80, while 80.5 differs from its floor and is refused. The bound also keeps
    // the cast below defined for something like 1e300; the field's own range is checked later.
    if (d != std::floor(d) || std::abs(d) > MaxWholeNumber)
        return fieldError(f, profileText(ProfileText::ExpectedWholeNumber));
    // Printed as an integer, since a double of 1000000 would come out as "1e+06", which
    // assignNumber refuses.
    text = QString::number(static_cast<qlonglong>(d));
    return std::nullopt;
}

}  // namespace

bool isCloudField(const QString& name)
{
    const FieldSpec* f = findField(name);
    return f && isCloud(*f);
}

bool isSecretField(const QString& name)
{
    const FieldSpec* f = findField(name);
    return f && f->secret;
}

QStringList recordFieldNames(const QString& group)
{
    QStringList out;
    for (const FieldSpec& f : fieldTable())
        if (group == QLatin1String(f.group))
            out << QLatin1String(f.name);
    return out;
}

std::optional<QString> assignRecordField(ModuleRecords& records, const QString& name,
                                         const QString& value)
{
    const FieldSpec* f = findField(name);
    if (!f)
        return QStringLiteral("%1: %2").arg(quotedValue(name), profileText(ProfileText::NoSuchField));
    return assign(records, *f, value);
}

// Fields are stored as they are met, so after an error the earlier ones are already in records and
// in named; a caller that needs all or nothing passes copies.
std::optional<QString> assignRecordFields(ModuleRecords& records, const QJsonObject& json,
                                          QStringList* named)
{
    for (auto group = json.begin(); group != json.end(); ++group) {
        if (group.key() == QLatin1String("kind") || group.key() == QLatin1String("mac"))
            continue;
        if (group.key() != QLatin1String("base") && group.key() != QLatin1String("port") &&
            group.key() != QLatin1String("cloud"))
            return QStringLiteral("%1: %2").arg(quotedValue(group.key()), profileText(ProfileText::NoSuchGroup));
        if (!group.value().isObject())
            return QStringLiteral("%1: %2").arg(group.key(), profileText(ProfileText::ExpectedObject));
        const QJsonObject fields = group.value().toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldSpec* f = findField(it.key());
            // A known field under the wrong group is refused as well, such as a cloud field under
            // "base".
            if (!f || group.key() != QLatin1String(f->group))
                return QStringLiteral("%1.%2: %3")
                    .arg(group.key(), quotedValue(it.key()), profileText(ProfileText::NoSuchField));
            // Skipped before it counts as named, so an exported profile can be applied without
            // writing the asterisks as a password.
            if (f->secret && it.value().toString() == SecretMask)
                continue;
            QString text;
            if (auto error = jsonFieldText(*f, it.value(), text))
                return error;
            if (auto error = assign(records, *f, text))
                return error;
            // The table's spelling is stored, because verifyMismatches looks for exactly that. The
            // list may already hold names from an earlier call.
            if (named && !named->contains(QLatin1String(f->name)))
                named->append(QLatin1String(f->name));
        }
    }
    return std::nullopt;
}

QJsonObject recordsToJson(const ModuleRecords& records)
{
    // groups and names run in parallel, and the inserts at the end rely on the same order.
    QJsonObject groups[3];
    const char* names[3] = {"base", "port", "cloud"};
    for (const FieldSpec& f : fieldTable()) {
        auto slot = readSlot(records, f);
        if (!slot)
            continue;
        for (int g = 0; g < 3; ++g)
            if (QLatin1String(f.group) == QLatin1String(names[g]))
                groups[g].insert(QLatin1String(f.name), fieldToJson(f, *slot));
    }
    QJsonObject out;
    out.insert(QStringLiteral("base"), groups[0]);
    out.insert(QStringLiteral("port"), groups[1]);
    if (records.cloud)
        out.insert(QStringLiteral("cloud"), groups[2]);
    return out;
}

std::optional<QString> secretFieldText(const ModuleRecords& records, const QString& name)
{
    const FieldSpec* f = findField(name);
    if (!f || !f->secret)
        return std::nullopt;
    const auto slot = readSlot(records, *f);
    if (!slot || !slot->text)
        return std::nullopt;
    return QString::fromStdString(p7::GbkToUtf8Lossy(*slot->text));
}

QStringList verifyMismatches(const ModuleRecords& before, const ModuleRecords& asked,
                             const QStringList& named, const ModuleRecords& after)
{
    QStringList out;
    for (const FieldSpec& f : fieldTable()) {
        const bool isNamed = named.contains(QLatin1String(f.name));
        // A named field is held against what was asked, any other against its old value, so a side
        // effect of the write shows too. If 80 was to become 502 and 80 is read back, a named
        // field is listed.
        const auto expected = readSlot(isNamed ? asked : before, f);
        const auto actual = readSlot(after, f);
        // Without an expected value, as for cloud fields the module never sent, there is nothing
        // to compare.
        if (!expected)
            continue;
        if (!actual ? isNamed : !sameValue(*expected, *actual))
            out << QLatin1String(f.name);
    }
    return out;
}

QStringList differingFields(const ModuleRecords& a, const ModuleRecords& b)
{
    QStringList out;
    for (const FieldSpec& f : fieldTable()) {
        const auto x = readSlot(a, f);
        const auto y = readSlot(b, f);
        if (!x && !y)
            continue;
        if (!x || !y || !sameValue(*x, *y))
            out << QLatin1String(f.name);
    }
    return out;
}

void copyRecordFields(ModuleRecords& to, const ModuleRecords& from, const QStringList& names)
{
    for (const FieldSpec& f : fieldTable()) {
        if (!names.contains(QLatin1String(f.name)))
            continue;
        const auto source = readSlot(from, f);
        if (!source)
            continue;
        const Slot target = slotOf(to, f);
        if (source->number)
            *target.number = *source->number;
        else
            *target.text = *source->text;
    }
}

}  // namespace p7::profile
