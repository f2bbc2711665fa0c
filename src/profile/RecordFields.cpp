// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordFields.h"

#include "ProfileTexts.h"
#include "FieldText.h"

#include "ByteFields.h"
#include "GbkCodec.h"
#include "MacText.h"
#include "PageValues.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <variant>

namespace p7::profile {

namespace {

namespace layout = p7::layout;
using p7::TBaseParam;
using p7::TCloudParam;
using p7::TPortParam;

enum class Form { Number, Text, IPv4, Mac };

struct FieldSpec {
    const char* name;
    const char* group;  // "base", "port" or "cloud"
    Form form;
    int min = 0;        // numbers: range; texts: unused
    int max = 0;        // numbers: range; texts: the field's width in bytes
    bool secret = false;
    std::variant<int TBaseParam::*, std::string TBaseParam::*, int TPortParam::*,
                 std::string TPortParam::*, std::string TCloudParam::*>
        member;
    std::span<const int> choices = {};  // numbers: the only values allowed, when given
    const char* models = "XB XC serial-XB";
    const char* meaning = "";
};

constexpr int Word = static_cast<int>(p7::WordMax);
constexpr int Byte = 255;
constexpr int MaxInt = 0x7FFFFFFF;
constexpr const char* XbOnly = "XB serial-XB";
constexpr const char* CloudModels = "XB (with --cloud)";

const std::array<FieldSpec, 30> Fields = {{
    {"AddrType", "base", Form::Number, 0, 1, false, &TBaseParam::AddrType, {}, "XB XC serial-XB",
     "0 DHCP, 1 static address"},
    {"UpnpPort", "base", Form::Number, 0, Word, false, &TBaseParam::UpnpPort, {}, "XB XC serial-XB", "UPnP port"},
    {"WebPort", "base", Form::Number, 0, Word, false, &TBaseParam::WebPort, {}, "XB XC serial-XB",
     "port of the module's web server"},
    {"StaticIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::StaticIP, {}, "XB XC serial-XB",
     "the module's address when AddrType is 1"},
    {"GatewayIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::GatewayIP, {}, "XB XC serial-XB", "gateway"},
    {"SubnetMask", "base", Form::IPv4, 0, 0, false, &TBaseParam::SubnetMask, {}, "XB XC serial-XB", "subnet mask"},
    {"ModName", "base", Form::Text, 0, layout::BaseModNameLen, false, &TBaseParam::ModName, {},
     "XB XC serial-XB", "module name"},
    {"Username", "base", Form::Text, 0, layout::BaseLoginLen, false, &TBaseParam::Username, {},
     "XB XC serial-XB", "login user the module keeps"},
    {"Password", "base", Form::Text, 0, layout::BaseLoginLen, true, &TBaseParam::Password, {},
     "XB XC serial-XB", "login password the module keeps (secret)"},
    {"DevId", "base", Form::Number, 0, Word, false, &TBaseParam::DevId, {}, "XB XC serial-XB", "device ID"},
    {"Options", "base", Form::Number, 0, Byte, false, &TBaseParam::Options, {}, "XB serial-XB; XC 0-3",
     "option bits, added: 1 send the ID on connecting, 2 the ID with data, 4 RS485, 8 RS422, 16 "
     "restart after 30 failed connections, 32 Link pin, 64 connection index, 128 RFC 2217. On XC "
     "the ID type: 0 none, 1 on connecting, 2 with data, 3 both"},
    {"UserMAC", "base", Form::Mac, 0, 0, false, &TBaseParam::UserMAC, {}, "XB XC serial-XB",
     "the MAC the module answers under; FF FF FF FF FF FF: its own"},
    {"BaudRate", "port", Form::Number, 1, MaxInt, false, &TPortParam::BaudRate, {}, "XB XC serial-XB",
     "baud rate of the serial port"},
    {"DataBits", "port", Form::Number, 5, 8, false, &TPortParam::DataBits, {}, "XB XC serial-XB", "data bits"},
    {"Parity", "port", Form::Number, 1, 5, false, &TPortParam::Parity, {}, "XB XC serial-XB",
     "1 NONE, 2 ODD, 3 EVEN, 4 MARK, 5 SPACE"},
    {"StopBits", "port", Form::Number, 1, 2, false, &TPortParam::StopBits, {}, "XB XC serial-XB", "stop bits"},
    {"FlowControl", "port", Form::Number, 1, 5, false, &TPortParam::FlowControl, p7::FlowControlValues,
     "XB XC serial-XB", "1 none, 3 hardware, 5 RS485"},
    {"LocalPort", "port", Form::Number, 0, Word, false, &TPortParam::LocalPort, {}, "XB XC serial-XB",
     "the module's own port"},
    {"RemotePort", "port", Form::Number, 0, Word, false, &TPortParam::RemotePort, {}, "XB XC serial-XB",
     "port of the connection target"},
    {"RemoteAddr", "port", Form::Text, 0, layout::PortRemoteAddrLen, false, &TPortParam::RemoteAddr, {},
     "XB XC serial-XB", "address or host name of the connection target"},
    {"ModbusTCP", "port", Form::Number, 0, 1, false, &TPortParam::ModbusTCP, {}, "XB XC serial-XB",
     "1 Modbus TCP conversion; only with WorkMode 1 or 3"},
    {"BaudSync", "port", Form::Number, 0, 1, false, &TPortParam::BaudSync, {}, "XB XC serial-XB",
     "1 the baud rate follows the network side (RFC 2217)"},
    {"WorkMode", "port", Form::Number, 0, 4, false, &TPortParam::WorkMode, {}, "XB XC serial-XB",
     "0 UDP, 1 TCP Client, 2 UDP Server, 3 TCP Server, 4 HTTPD Client"},
    {"PackLen", "port", Form::Number, 0, MaxInt, false, &TPortParam::PackLen, {}, "XB XC serial-XB",
     "serial packing length in bytes"},
    {"PackTime", "port", Form::Number, 0, Byte, false, &TPortParam::PackTime, {}, "XB XC serial-XB",
     "serial packing time in ms"},
    {"TcpSvrCount", "port", Form::Number, 1, 8, false, &TPortParam::TcpSvrCount, {}, "XB XC serial-XB",
     "connections accepted as TCP server"},
    {"TcpStyle", "port", Form::Number, 1, 3, false, &TPortParam::TcpStyle, {}, "XB XC serial-XB",
     "TCP server: 1 transparent, 2 by ID (dropped without one), 3 by ID (to all without one)"},
    {"CloudEnable", "port", Form::Number, 0, 1, false, &TPortParam::CloudEnable, {}, XbOnly,
     "1 the module connects to the cloud relay"},
    {"CloudId", "cloud", Form::Text, 0, layout::CloudIdLen, false, &TCloudParam::CloudId, {}, CloudModels,
     "cloud device ID, 20 characters"},
    {"CloudPswd", "cloud", Form::Text, 0, layout::CloudPswdLen, true, &TCloudParam::CloudPswd, {}, CloudModels,
     "cloud communication code, 8 characters (secret)"},
}};

const FieldSpec* findField(const QString& name)
{
    for (const FieldSpec& f : Fields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// The field's storage in the records; the cloud record is created when first written.
struct Slot {
    int* number = nullptr;
    std::string* text = nullptr;
};

Slot slotOf(ModuleRecords& r, const FieldSpec& f)
{
    Slot s;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, int TBaseParam::*>)
                s.number = &(r.base.*member);
            else if constexpr (std::is_same_v<M, std::string TBaseParam::*>)
                s.text = &(r.base.*member);
            else if constexpr (std::is_same_v<M, int TPortParam::*>)
                s.number = &(r.port.*member);
            else if constexpr (std::is_same_v<M, std::string TPortParam::*>)
                s.text = &(r.port.*member);
            else {
                if (!r.cloud)
                    r.cloud = TCloudParam{};
                s.text = &(*r.cloud.*member);
            }
        },
        f.member);
    return s;
}

bool isCloud(const FieldSpec& f)
{
    return QLatin1String(f.group) == QLatin1String("cloud");
}

std::optional<Slot> readSlot(const ModuleRecords& r, const FieldSpec& f)
{
    if (isCloud(f) && !r.cloud)
        return std::nullopt;
    return slotOf(const_cast<ModuleRecords&>(r), f);
}

bool sameValue(const Slot& a, const Slot& b)
{
    return a.number ? *a.number == *b.number : *a.text == *b.text;
}

QString fieldError(const FieldSpec& f, const QString& why)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(f.name), why);
}

// The value as it may be shown in an error: a secret never is.
QString shown(const FieldSpec& f, const QString& value)
{
    return f.secret ? QStringLiteral("***") : terminalSafe(value);
}

std::optional<QString> assignNumber(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    bool ok = false;
    // Decimal, as every number the user types: a leading zero does not make it octal.
    const qlonglong n = value.trimmed().toLongLong(&ok, 10);
    if (!ok || n < f.min || n > f.max)
        return fieldError(f, profileText(ProfileText::NotANumber).arg(shown(f, value)).arg(f.min).arg(f.max));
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
    auto gbk = p7::Utf8ToGbk(value.toStdString());
    if (!gbk)
        return fieldError(f, profileText(ProfileText::NotStorable).arg(shown(f, value)));
    if (gbk->size() > static_cast<std::size_t>(f.max))
        return fieldError(f, profileText(ProfileText::TooLong).arg(shown(f, value)).arg(f.max));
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
        return assignText(records, f, value);
    }
    return std::nullopt;
}

QJsonValue fieldToJson(const FieldSpec& f, const Slot& s)
{
    if (f.secret)
        return SecretMask;
    if (s.number)
        return *s.number;
    return QString::fromStdString(p7::GbkToUtf8Lossy(*s.text));
}

QString valuesText(const FieldSpec& f)
{
    switch (f.form) {
    case Form::Number: {
        if (f.choices.empty())
            return QStringLiteral("%1-%2").arg(f.min).arg(f.max);
        QStringList allowed;
        for (int c : f.choices)
            allowed << QString::number(c);
        return allowed.join(QLatin1Char(','));
    }
    case Form::IPv4:
        return QStringLiteral("a.b.c.d");
    case Form::Mac:
        return QStringLiteral("6 hex bytes");
    case Form::Text:
        return QStringLiteral("text, %1 bytes").arg(f.max);
    }
    return {};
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
    for (const FieldSpec& f : Fields)
        if (group == QLatin1String(f.group))
            out << QLatin1String(f.name);
    return out;
}

std::optional<QString> assignRecordField(ModuleRecords& records, const QString& name,
                                         const QString& value)
{
    const FieldSpec* f = findField(name);
    if (!f)
        return QStringLiteral("%1: %2").arg(terminalSafe(name), profileText(ProfileText::NoSuchField));
    return assign(records, *f, value);
}

std::optional<QString> assignRecordFields(ModuleRecords& records, const QJsonObject& json,
                                          QStringList* named)
{
    for (auto group = json.begin(); group != json.end(); ++group) {
        if (group.key() == QLatin1String("kind") || group.key() == QLatin1String("mac"))
            continue;
        if (group.key() != QLatin1String("base") && group.key() != QLatin1String("port") &&
            group.key() != QLatin1String("cloud"))
            return QStringLiteral("%1: %2").arg(terminalSafe(group.key()), profileText(ProfileText::NoSuchGroup));
        if (!group.value().isObject())
            return QStringLiteral("%1: %2").arg(group.key(), profileText(ProfileText::ExpectedObject));
        const QJsonObject fields = group.value().toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldSpec* f = findField(it.key());
            if (!f || group.key() != QLatin1String(f->group))
                return QStringLiteral("%1.%2: %3")
                    .arg(group.key(), terminalSafe(it.key()), profileText(ProfileText::NoSuchField));
            const QJsonValue v = it.value();
            if (f->secret && v.toString() == SecretMask)
                continue;
            QString text;
            if (v.isDouble()) {
                // A JSON number is taken only as the whole number it is, never rounded.
                const double d = v.toDouble();
                if (d != std::floor(d) || std::abs(d) > MaxInt)
                    return fieldError(*f, profileText(ProfileText::ExpectedWholeNumber));
                text = QString::number(static_cast<qlonglong>(d));
            } else if (v.isString()) {
                text = v.toString();
            } else {
                return fieldError(*f, profileText(ProfileText::ExpectedNumberOrText));
            }
            if (auto error = assign(records, *f, text))
                return error;
            if (named && !named->contains(QLatin1String(f->name)))
                named->append(QLatin1String(f->name));
        }
    }
    return std::nullopt;
}

QJsonObject recordsToJson(const ModuleRecords& records)
{
    QJsonObject groups[3];
    const char* names[3] = {"base", "port", "cloud"};
    for (const FieldSpec& f : Fields) {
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

QStringList verifyMismatches(const ModuleRecords& before, const ModuleRecords& asked,
                             const QStringList& named, const ModuleRecords& after)
{
    QStringList out;
    for (const FieldSpec& f : Fields) {
        const bool isNamed = named.contains(QLatin1String(f.name));
        const auto expected = readSlot(isNamed ? asked : before, f);
        const auto actual = readSlot(after, f);
        if (!expected)
            continue;
        if (!actual ? isNamed : !sameValue(*expected, *actual))
            out << QLatin1String(f.name);
    }
    return out;
}

QString recordFieldsHelp()
{
    QString text = QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QStringLiteral("Field"), -12)
                       .arg(QStringLiteral("Block"), -6)
                       .arg(QStringLiteral("Values"), -17)
                       .arg(QStringLiteral("Models"), -22)
                       .arg(QStringLiteral("Meaning"));
    for (const FieldSpec& f : Fields)
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(QLatin1String(f.name), -12)
                    .arg(QLatin1String(f.group), -6)
                    .arg(valuesText(f), -17)
                    .arg(QLatin1String(f.models), -22)
                    .arg(QLatin1String(f.meaning));
    return text;
}

QJsonArray recordFieldsJson()
{
    QJsonArray out;
    for (const FieldSpec& f : Fields)
        out.append(QJsonObject{{"name", QLatin1String(f.name)},
                               {"group", QLatin1String(f.group)},
                               {"values", valuesText(f)},
                               {"models", QLatin1String(f.models)},
                               {"meaning", QLatin1String(f.meaning)},
                               {"secret", f.secret}});
    return out;
}

}  // namespace p7::profile
